#!/usr/bin/env bash
# Installs what is needed, builds meravi, installs it (into /usr/local, or
# PREFIX), so that `meravi` runs by its name, and converts the bundled
# sample plot samples/sample.plt into build/sample.dxf.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
prefix=${PREFIX:-/usr/local}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMERAVI_TESTS=OFF -DMERAVI_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build build -j"$(nproc)" --target meravi meravi_man
sudo=""
if [ ! -w "$prefix" ] && [ "$(id -u)" != 0 ]; then sudo=sudo; fi
$sudo cmake --install build >/dev/null
echo "installed $prefix/bin/meravi"
"$prefix/bin/meravi" samples/sample.plt -o build/sample.dxf
echo "wrote build/sample.dxf"
