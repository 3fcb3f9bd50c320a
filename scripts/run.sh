#!/usr/bin/env bash
# Builds Ostrevan (release) and runs it in a window on a sample object, or on the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"
cmake --preset release -DOSTREVAN_TESTS=OFF -DOSTREVAN_BENCH=OFF >/dev/null
cmake --build build/release --target ostrevan
if [ $# -eq 0 ]; then set -- samples/teapot.3ds; fi
exec build/release/ostrevan "$@"
