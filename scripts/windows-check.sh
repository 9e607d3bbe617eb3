#!/usr/bin/env bash
# The Windows-only code, checked on Linux: cross-compiles every *_win.cpp of the project with MinGW-w64
# (Debian's g++-mingw-w64-x86-64; no Qt for Windows exists here, so these units use no Qt), compiles the
# program's resource script, and links them into a small Windows test program (tests/platform/windows/check_win.cpp).
#
#   scripts/windows-check.sh            compile and link; then run the program under wine when wine is installed
#                                       (scripts/test.sh runs this, and so CI)
#   scripts/windows-check.sh --compile  compile and link only (fails when a Windows-only file does not compile)
#
# Output in $CORVANE_BUILD_DIR/windows (default build/windows). The wine run uses its own prefix there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
out=$build/windows
mode=${1:-run}

"$root/scripts/install-deps.sh"
cxx=x86_64-w64-mingw32-g++-posix
windres=x86_64-w64-mingw32-windres
command -v "$cxx" >/dev/null || { echo "windows-check: $cxx is missing (g++-mingw-w64-x86-64)" >&2; exit 1; }
mkdir -p "$out/obj"

version=$(sed -n 's/^set(CORVANE_PRODUCT_VERSION "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "windows-check: no CORVANE_PRODUCT_VERSION in CMakeLists.txt" >&2; exit 1; }
cxxflags=(-std=c++20 -O1 -Wall -Wextra -I "$root" -DUNICODE -D_UNICODE)
# CI (CORVANE_WERROR=ON) fails on a warning here as in the main build.
case "${CORVANE_WERROR:-OFF}" in ON | on | 1 | TRUE | true) cxxflags+=(-Werror) ;; esac

# Every Windows-only unit of the project, plus the plain helpers they build on, and the check program itself.
mapfile -t win_units < <(cd "$root" && find platform host plugins app engine -name '*_win.cpp' | sort)
shared_units=(platform/win/text.cpp platform/win/window_metrics.cpp platform/app_version.cpp platform/charset.cpp)
check_unit=tests/platform/windows/check_win.cpp
units=("${win_units[@]}" "${shared_units[@]}" "$check_unit")
objects=()
for unit in "${units[@]}"; do objects+=("$out/obj/$(echo "$unit" | tr '/' '_').o"); done

# The units compile side by side (CORVANE_JOBS at a time, as scripts/build.sh), through ccache when it is
# there, so that running the check again after a change recompiles only what changed. A unit that does not
# compile leaves a note in $out/failed; every one of them is reported before the check fails.
launcher=()
command -v ccache >/dev/null && launcher=(ccache)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
compile_unit() {
  local unit=$1 obj=$2
  local extra=()
  [ "$unit" = platform/app_version.cpp ] && extra=(-DCORVANE_PRODUCT_VERSION="\"$version\"")
  if "${launcher[@]}" "$cxx" "${cxxflags[@]}" "${extra[@]}" -c "$root/$unit" -o "$obj"; then
    echo "compiled $unit"
  else
    echo "windows-check: $unit does not compile for Windows" >&2
    echo "$unit" >>"$out/failed"
  fi
}
rm -f "$out/failed"
jobs=${CORVANE_JOBS:-$(nproc)}
for i in "${!units[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  compile_unit "${units[$i]}" "${objects[$i]}" &
done
wait
[ ! -e "$out/failed" ] || exit 1

# The program's resources (icon "IDI_ICON1", version information, manifest), from the same template as the
# Windows build.
cmake -DCORVANE_PRODUCT_VERSION="$version" -DCORVANE_RESOURCE_OUTPUT_DIR="$out" \
  -P "$root/host/resources/resources.cmake" >/dev/null
"$windres" -I "$root/host/resources" "$out/corvane-pos.rc" -O coff -o "$out/obj/resources.o"

exe=$out/corvane-wincheck.exe
"$cxx" "${cxxflags[@]}" "${objects[@]}" "$out/obj/resources.o" -o "$exe" \
  -static -lwinspool -lcrypt32 -ldwmapi -lversion -lole32 -lshell32 -ladvapi32 -lgdi32 -luser32
echo "linked $exe (${#win_units[@]} Windows-only units)"

[ "$mode" = --compile ] && exit 0

wine=$(command -v wine64 || command -v wine || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
  echo "SKIPPED: the Windows check program was built but not run (wine64 is not installed)"
  exit 0
fi
export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run=("$wine" "$exe" uno "ñandú" "dos tres")
# Windows need a display under wine; a private X server when none is there.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then run=(xvfb-run -a "${run[@]}"); fi
echo "running the Windows check program under $wine"
status=0
"${run[@]}" 2> "$out/wine.log" || status=$?
# Leave no wine server behind.
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver || true)
[ -n "$server" ] && "$server" -k 2>/dev/null || true
[ "$status" = 0 ] || { echo "windows-check: the Windows check program failed (wine log: $out/wine.log)" >&2; exit 1; }
