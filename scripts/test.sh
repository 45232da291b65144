#!/bin/bash
# Installs what the project needs, builds everything and runs every test, with the
# Firebird server of the server tests started here and stopped at the end.
#   scripts/test.sh [preset]     preset: debug (default), asan-ubsan or tsan
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
./scripts/install-deps.sh
./scripts/check-includes.sh
./scripts/check-environment.sh
./scripts/check-format.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
pwfile=$(mktemp)
trap './scripts/fb-server.sh stop; rm -f "$pwfile"' EXIT
./scripts/fb-server.sh start "$pwfile"
eval "$(./scripts/fb-server.sh env)"
ZOK_TEST_FB_SERVER_PASSWORD=$(cat "$pwfile")
export ZOK_TEST_FB_SERVER_PASSWORD
ctest --preset "$preset" -j"$(nproc)" --timeout 300
