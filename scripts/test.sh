#!/usr/bin/env bash
# Builds everything and runs every test with CTest (widgets offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "${CORVANE_JOBS:-$(nproc)}" --timeout 300 "$@"
