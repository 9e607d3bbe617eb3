#!/usr/bin/env bash
# The Windows-only code, checked on Linux: cross-compiles every *_win.cpp of the project with MinGW-w64
# (Debian's g++-mingw-w64-x86-64; no Qt for Windows exists here, so these units use no Qt), compiles the
# program's resource script, and links them into a small Windows test program (tests/platform/windows/check_win.cpp).
#
#   scripts/windows-check.sh            compile and link; then run the program under wine when wine is installed
#   scripts/windows-check.sh --compile  compile and link only (CI's step: fails when a Windows-only file does
#                                       not compile)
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

# Every Windows-only unit of the project, plus the plain helpers they build on.
mapfile -t win_units < <(cd "$root" && find platform host plugins app engine -name '*_win.cpp' | sort)
shared_units=(platform/win/text.cpp platform/win/window_metrics.cpp platform/app_version.cpp platform/charset.cpp)
objects=()
failed=0
for unit in "${win_units[@]}" "${shared_units[@]}"; do
  obj="$out/obj/$(echo "$unit" | tr '/' '_').o"
  extra=()
  [ "$unit" = platform/app_version.cpp ] && extra=(-DCORVANE_PRODUCT_VERSION="\"$version\"")
  if "$cxx" "${cxxflags[@]}" "${extra[@]}" -c "$root/$unit" -o "$obj"; then
    echo "compiled $unit"
    objects+=("$obj")
  else
    echo "windows-check: $unit does not compile for Windows" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1

# The program's resources (icon "IDI_ICON1", version information, manifest), from the same template as the
# Windows build.
cmake -DCORVANE_PRODUCT_VERSION="$version" -DCORVANE_RESOURCE_OUTPUT_DIR="$out" \
  -P "$root/host/resources/resources.cmake" >/dev/null
"$windres" -I "$root/host/resources" "$out/corvane-pos.rc" -O coff -o "$out/obj/resources.o"

exe=$out/corvane-wincheck.exe
"$cxx" "${cxxflags[@]}" "$root/tests/platform/windows/check_win.cpp" "${objects[@]}" "$out/obj/resources.o" -o "$exe" \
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
