#!/usr/bin/env bash
# Guard rails on the source tree, run by CTest ("layers"):
#  - only app/main may include the local cloud (the application talks to the cloud client, not its stand-in);
#  - cloud/, localcloud/, platform/ and viewkit/ never include application code;
#  - no source file passes 800 lines (split it by what its parts are for).
# Usage: check_layers.sh [source root]; prints every violation and exits 1 when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
max_lines=800
failed=0
fail() {
  echo "$1"
  failed=1
}

sources() { find "$@" \( -name '*.cpp' -o -name '*.h' \) -not -path '*/assets/*' 2>/dev/null; }

# 1. The local cloud is started by app/main only.
while IFS= read -r hit; do
  fail "layers: $hit: only app/main may include the local cloud"
done < <(sources app | grep -v '^app/main/' | xargs -r grep -Hn '#include "localcloud/')

# 2. The lower layers know nothing of the application. Application headers are included relative to app/,
#    so a quoted include whose first folder is one of app/'s folders is application code.
app_dirs=$(find app -mindepth 1 -maxdepth 1 -type d -not -name assets -printf '%f\n' | paste -sd'|')
if [ -n "$app_dirs" ]; then
  while IFS= read -r hit; do
    fail "layers: $hit: cloud/, localcloud/, platform/ and viewkit/ may not include application code"
  done < <(sources cloud localcloud platform viewkit | xargs -r grep -HnE "#include \"(app/)?($app_dirs)/")
fi

# 3. Files stay small enough to read.
while read -r lines file; do
  [ "$file" = total ] && continue
  [ "$lines" -gt "$max_lines" ] && fail "size: $file has $lines lines (at most $max_lines)"
done < <(sources app cloud localcloud platform viewkit engine plugins host tests bench | xargs -r wc -l)

[ "$failed" -eq 0 ] && echo "layers and sizes: ok"
exit "$failed"
