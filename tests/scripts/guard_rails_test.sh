#!/usr/bin/env bash
# Runs scripts/check_format.sh and scripts/check_layers.sh on small trees made here, each once with a fault
# and once without: a guard rail that passes everything guards nothing.
# Usage: guard_rails_test.sh <source root>. Exits 77 (skipped) when clang-format is not installed.
set -uo pipefail
root=${1:?source root}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <what> <expected status> <actual status> <output> [text the output must hold]
  local what=$1 want=$2 got=$3 out=$4 text=${5:-}
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: exit status $got, expected $want"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $what: the output does not say \"$text\""
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

# ---- formatting: a file as the project's style writes it, and the same file with one line out of style.
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
mkdir -p "$work/format"
cp "$root/.clang-format" "$work/format/"
cat >"$work/format/formatted.cpp" <<'CPP'
#include <string>

int twice(int value) { return value * 2; }

std::string name() {
    if (twice(2) == 4) return "four";
    return "other";
}
CPP
sed 's/    if (twice(2) == 4) return "four";/  if(twice(2)==4)   return "four";/' "$work/format/formatted.cpp" >"$work/format/misformatted.cpp"
out=$("$root/scripts/check_format.sh" "$work/format/formatted.cpp" 2>&1)
check "check_format passes a formatted file" 0 $? "$out" "format: ok"
out=$("$root/scripts/check_format.sh" "$work/format/formatted.cpp" "$work/format/misformatted.cpp" 2>&1)
check "check_format fails on a misformatted line and names the file" 1 $? "$out" \
  "format: $work/format/misformatted.cpp is not formatted"
if grep -q "formatted.cpp is not" <<<"${out//misformatted.cpp/}"; then
  echo "FAIL: check_format named the formatted file too"
  failures=$((failures + 1))
fi

# ---- layers: the database singleton in a page and in a repository.
tree=$work/layers
mkdir -p "$tree/app/features/shop/presentation/pages" "$tree/app/features/shop/data"
cat >"$tree/app/features/shop/data/shop_repo.cpp" <<'CPP'
#include "cloud/firestore.h"
cloud::Firestore& shopDatabase() { return cloud::Firestore::instance(); }
CPP
echo '#include "features/shop/data/shop_repo.h"' >"$tree/app/features/shop/presentation/pages/shop_page.cpp"
out=$(bash "$root/scripts/check_layers.sh" "$tree" 2>&1)
check "check_layers lets a repository use Firestore::instance()" 0 $? "$out" "layers and sizes: ok"
echo 'void load() { auto& db = cloud::Firestore::instance(); (void)db; }' \
  >>"$tree/app/features/shop/presentation/pages/shop_page.cpp"
out=$(bash "$root/scripts/check_layers.sh" "$tree" 2>&1)
check "check_layers fails on Firestore::instance() in a page" 1 $? "$out" \
  "app/features/shop/presentation/pages/shop_page.cpp:2:"

# ---- layers: arrows that run back up (a feature into the root view, a service into the view kit).
tree=$work/arrows
mkdir -p "$tree/app/app" "$tree/app/features/shop/presentation/pages" "$tree/app/services" "$tree/app/components"
echo '#pragma once' >"$tree/app/app/app_registry.h"
echo '#pragma once' >"$tree/app/components/label.h"
echo '#include "features/shop/presentation/pages/shop_page.h"' >"$tree/app/app/home_pages.cpp"
echo '#include "components/label.h"' >"$tree/app/features/shop/presentation/pages/shop_page.cpp"
echo '#include "common/money.h"' >"$tree/app/services/clock_service.cpp"
out=$(bash "$root/scripts/check_layers.sh" "$tree" 2>&1)
check "check_layers lets the root view include a feature and a feature the view kit" 0 $? "$out" \
  "layers and sizes: ok"
echo '#include "app/app_registry.h"' >>"$tree/app/features/shop/presentation/pages/shop_page.cpp"
out=$(bash "$root/scripts/check_layers.sh" "$tree" 2>&1)
check "check_layers fails on a feature that includes the root view" 1 $? "$out" \
  "app/features/shop/presentation/pages/shop_page.cpp:2:"
sed -i '$d' "$tree/app/features/shop/presentation/pages/shop_page.cpp"
echo '#include "components/label.h"' >>"$tree/app/services/clock_service.cpp"
out=$(bash "$root/scripts/check_layers.sh" "$tree" 2>&1)
check "check_layers fails on a service that includes the view kit" 1 $? "$out" "app/services/clock_service.cpp:2:"

[ "$failures" -eq 0 ] && echo "guard rails: ok"
exit $((failures > 0))
