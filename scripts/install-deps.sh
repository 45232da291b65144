#!/bin/sh
# Installs every Debian package the project needs to build, run, test and benchmark.
# Run as root on a Debian 12 machine.
set -eu
export DEBIAN_FRONTEND=noninteractive
PKGS="build-essential cmake ninja-build pkg-config git
 qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-translations-l10n
 firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
 libcurl4-openssl-dev libzip-dev libcups2-dev cups cups-client cups-bsd poppler-utils
 libgtest-dev libgmock-dev googletest libbenchmark-dev
 python3 python3-pyftpdlib openssl ca-certificates fonts-dejavu-core fonts-liberation
 clang libclang-rt-14-dev clang-format"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
