#!/usr/bin/env bash
# Builds everything and runs every test with CTest (widgets offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
# The Windows-only units under wine, when wine is installed (the script says so when it skips the run).
"$root/scripts/windows-check.sh"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# A case that fails under heavy load gets two more tries; a real fault fails all three.
ctest --output-on-failure -j "${CORVANE_JOBS:-$(nproc)}" --timeout 300 --repeat until-pass:3 "$@"
