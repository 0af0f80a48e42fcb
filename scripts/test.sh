#!/usr/bin/env bash
# Installs what is needed, builds Meravi with its tests and runs every one,
# then builds again under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the tests there too.  Each build is told to build the tests (a
# build folder the demo configured may say otherwise), and a run that
# finds no tests fails.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERAVI_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --no-tests=error --output-on-failure -j"$jobs")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMERAVI_SANITIZE=ON -DMERAVI_TESTS=ON -DMERAVI_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --no-tests=error --output-on-failure -j"$jobs")
