#!/usr/bin/env bash
# Builds Ostrevan (release) and runs it in a window on a sample object, or on the arguments given.
# The program runs in the caller's folder, so relative paths in the arguments mean what the
# caller meant, and "save obj." and screenshots land there too.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
(
    cd "$repo"
    source scripts/packages.sh
    scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"
    cmake --preset release -DOSTREVAN_TESTS=OFF -DOSTREVAN_BENCH=OFF >/dev/null
    cmake --build build/release --target ostrevan
)
if [ $# -eq 0 ]; then set -- "$repo/samples/teapot.3ds"; fi
exec "$repo/build/release/ostrevan" "$@"
