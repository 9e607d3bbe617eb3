#!/usr/bin/env bash
# Builds the terminal and starts it on the embedded local cloud (demo data is seeded on first start;
# the demo cashier's password is printed once).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
cd "$build/bin"
exec ./corvane-pos "$@"
