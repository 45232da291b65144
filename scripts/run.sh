#!/bin/sh
# Installs what the program needs, builds it and starts ZOKMAG (embedded database
# in the program folder by default).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
exec ./build/release/bin/ZOKMAG "$@"
