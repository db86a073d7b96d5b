#!/bin/sh
# Installs the Debian packages the build needs; quick when all are there.
set -e
PKGS="g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
libpugixml-dev libfreetype-dev fonts-liberation2 libpng-dev zlib1g-dev libsdl2-dev python3 \
clang libclang-rt-14-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "deps: installing$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q $missing
