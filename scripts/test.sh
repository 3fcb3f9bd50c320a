#!/usr/bin/env bash
# Builds Ostrevan with its tests and benchmarks (release) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake --preset release -DOSTREVAN_TESTS=ON -DOSTREVAN_BENCH=ON >/dev/null
cmake --build build/release
ctest --test-dir build/release --output-on-failure -j "$(nproc)"
