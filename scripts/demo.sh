#!/usr/bin/env bash
# Installs what is needed, builds meravi, and converts the bundled sample
# plot samples/sample.plt into build/sample.dxf.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMERAVI_TESTS=OFF -DMERAVI_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target meravi
./build/meravi samples/sample.plt -o build/sample.dxf
echo "wrote build/sample.dxf"
