#!/usr/bin/env bash
# Guard rails on the source tree, run by CTest ("layers"):
#  - only app/main may include the local cloud (the application talks to the cloud client, not its stand-in);
#  - cloud/, localcloud/, platform/ and viewkit/ never include application code;
#  - no source file passes 600 lines (split it by what its parts are for);
#  - a dialog is made in the kit (app/components) or in a file of its own (`*_dialog.cpp`): no `new QDialog(`
#    elsewhere in app/;
#  - the application's non-widget library (corvane_app_core, its files listed by CMake in
#    <build>/app_core_sources.txt) includes no widget header: no QtWidgets header, no application file
#    outside that list, and no file of the lower layers that includes a QtWidgets header itself;
#  - nothing under a presentation/ folder reaches the document database's singleton (Firestore::instance()):
#    pages, widgets and state holders get it through their repository, which the registry hands them;
#  - arrows run one way inside app/: a feature never includes the root view (app/app), and a service
#    (app/services) never includes the kit of view pieces (app/components).
# Usage: check_layers.sh [source root] [core file list] [QtWidgets include dir]; prints every violation and
# exits 1 when there is one. Without a core file list the check of the non-widget library is skipped (and says so).
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
core_list=${2:-}
widgets_dir=${3:-}
cd "$root" || exit 2
max_lines=600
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

# 3b. Dialogs are classes of their own (or the kit's message dialog), not built inline in a page.
while IFS= read -r hit; do
  fail "layers: $hit: make the dialog in its own *_dialog.cpp (or use components::showMessage)"
done < <(sources app | grep -v '^app/components/' | grep -v '_dialog\.cpp$' | xargs -r grep -HnE 'new[[:space:]]+QDialog[[:space:]]*\(')

# 4. The non-widget library stays free of widgets.
# A Qt header belongs to QtWidgets when it is spelt so or when the QtWidgets include folder has it.
is_widget_header() {
  case "$1" in QtWidgets | QtWidgets/*) return 0 ;; esac
  [ -n "$widgets_dir" ] && [ -e "$widgets_dir/$1" ]
}
# The widget headers a file includes directly, one per line.
widget_includes() {
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$1" | while IFS= read -r h; do
    is_widget_header "$h" && echo "$h"
  done
}
# The same, read once per file (a header is included by many files of the library).
declare -A widget_includes_of=()
widget_includes_once() {
  [ -n "${widget_includes_of[$1]+x}" ] || widget_includes_of[$1]=$(widget_includes "$1")
  REPLY=${widget_includes_of[$1]}
}
if [ -z "$core_list" ]; then
  echo "layers: no core file list given; the non-widget library was not checked"
elif [ ! -r "$core_list" ]; then
  fail "layers: cannot read the core file list $core_list"
else
  declare -A in_core=()
  while IFS= read -r f || [ -n "$f" ]; do [ -n "$f" ] && in_core[$f]=1; done <"$core_list"
  for f in "${!in_core[@]}"; do
    [ -f "$f" ] || continue
    widget_includes_once "$f"
    while IFS= read -r h; do
      [ -n "$h" ] && fail "layers: $f: includes the widget header <$h>; the non-widget library (corvane_app_core) may not"
    done <<<"$REPLY"
    while IFS= read -r inc; do
      # Application headers are included relative to app/; the lower layers relative to the root.
      if [ -f "app/$inc" ]; then
        [ -n "${in_core[app/$inc]:-}" ] ||
          fail "layers: $f: includes app/$inc, which is not in the non-widget library"
      elif [ -f "$inc" ]; then
        widget_includes_once "$inc"
        while IFS= read -r h; do
          [ -n "$h" ] && fail "layers: $f: includes $inc, which includes the widget header <$h>"
        done <<<"$REPLY"
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
  done
fi

# 5. The presentation layer reads and writes documents through its repositories only.
while IFS= read -r hit; do
  fail "layers: $hit: no Firestore::instance() under presentation/; go through a repository"
done < <(sources app | grep '/presentation/' | xargs -r grep -HnE '\bFirestore::instance[[:space:]]*\(')

# 6. Arrows run one way: features do not reach up into the root view, services not into the view kit.
#    Application headers are included relative to app/, so the root view's are "app/<file>".
while IFS= read -r hit; do
  fail "layers: $hit: a feature may not include the root view (app/app); take what it needs as an argument"
done < <(sources app/features | xargs -r grep -HnE '#include "(app/)?app/')
while IFS= read -r hit; do
  fail "layers: $hit: app/services may not include app/components (view pieces belong to a feature)"
done < <(sources app/services | xargs -r grep -HnE '#include "(app/)?components/')

[ "$failed" -eq 0 ] && echo "layers and sizes: ok"
exit "$failed"
