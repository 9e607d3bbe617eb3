#!/usr/bin/env bash
# Configures and builds everything into ./build (or $CORVANE_BUILD_DIR).
# CORVANE_WERROR=ON turns compiler warnings into errors (CI sets it); unset, the build keeps going on a warning.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
# ccache: paths relative to the checkout so that other checkouts (CI's clone, work trees) share hits, and the
# sloppiness that lets it cache units compiled against a precompiled header.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DCORVANE_WERROR=${CORVANE_WERROR:-OFF} >/dev/null
cmake --build "$build" -j "${CORVANE_JOBS:-$(nproc)}"
