#!/usr/bin/env bash
# Checks that C++ sources are formatted by the project's .clang-format, as CI does (.ci/run).
#
#   scripts/check_format.sh              every tracked .cpp and .h of the checkout
#   scripts/check_format.sh FILE...      only the named files (paths relative to the checkout or absolute)
#
# Prints each misformatted file with the first lines clang-format would change, then exits 1; exits 0 when
# every file is formatted. To mend a file: clang-format -i FILE (or git clang-format for the lines you touched).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || {
  echo "check_format: $clang_format is missing (Debian package clang-format; scripts/install-deps.sh installs it)" >&2
  exit 2
}

if [ "$#" -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
[ "${#files[@]}" -gt 0 ] || { echo "format: no files to check"; exit 0; }

# clang-format on batches of files, several at a time, each batch writing its report to a file of its own
# (parallel writers would mix their lines). With --dry-run -Werror it reports each file it would change as
# "<file>:<line>:<col>: error: code should be clang-formatted"; the style file is found from each file's folder.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
export clang_format reports
# A batch that fails without naming a misformatted file (a missing file, a broken style file) fails the check.
printf '%s\0' "${files[@]}" | xargs -0 -r -n 40 -P "${CORVANE_JOBS:-4}" sh -c '
  log=$(mktemp "$reports/batch.XXXXXX")
  "$clang_format" --dry-run -Werror --ferror-limit=1 "$@" >/dev/null 2>"$log" && exit 0
  grep -q "error: code should be clang-formatted" "$log" || { echo "format: clang-format failed:"; cat "$log"; } >&2
  grep -q "error: code should be clang-formatted" "$log" || touch "$reports/failed"
  exit 0' sh
[ ! -e "$reports/failed" ] || exit 2
mapfile -t bad < <(cat "$reports"/batch.* 2>/dev/null |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)

if [ "${#bad[@]}" -eq 0 ]; then
  echo "format: ok (${#files[@]} files)"
  exit 0
fi
shown=0
for f in "${bad[@]}"; do
  echo "format: $f is not formatted by .clang-format"
  # The first differences of the first few files, so that the log says what is wrong without running the
  # tool again.
  [ "$shown" -lt 20 ] || continue
  shown=$((shown + 1))
  "$clang_format" "$f" 2>/dev/null | diff -u --label "$f" --label "$f (formatted)" "$f" - | sed -n '3,12p' | sed 's/^/    /' || true
done
echo "format: ${#bad[@]} of ${#files[@]} files are not formatted (clang-format -i FILE mends one)"
exit 1
