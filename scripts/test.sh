#!/usr/bin/env bash
# Builds everything and runs every test with CTest (widgets offscreen). The store conformance suite and the
# served-cloud tests also run on PostgreSQL: a throwaway cluster is started for the run and removed after.
# A failing case fails the run. Only the cases of programs that start other processes (label "peers":
# the store's second process, the print-claim terminal, the admin command) get one more try, when they were
# the only failures, and each case that needed it is named, so a race never passes silently.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
# The Windows-only units under wine, when wine is installed (the script says so when it skips the run).
"$root/scripts/windows-check.sh"
export QT_QPA_PLATFORM=offscreen
if [ -z "${CORVANE_TEST_POSTGRES:-}" ]; then
  pgdir=$(mktemp -d /tmp/corvane-pg.XXXXXX)
  trap '"$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
  if pgenv=$("$root/scripts/pg-cluster.sh" start "$pgdir"); then
    eval "$pgenv"
  else
    echo "test.sh: no PostgreSQL cluster could be started; its cases will be skipped" >&2
  fi
fi
cd "$build"
jobs=${CORVANE_JOBS:-$(nproc)}
status=0
ctest --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?
[ "$status" -eq 0 ] && exit 0

failed_log=Testing/Temporary/LastTestsFailed.log
[ -s "$failed_log" ] || exit "$status"
peers=$(ctest -N -L peers | sed -n 's/^ *Test *#[0-9]*: //p')
others=()
retried=()
while IFS=: read -r _ name; do
  if grep -qxF "$name" <<<"$peers"; then retried+=("$name"); else others+=("$name"); fi
done <"$failed_log"
if [ "${#others[@]}" -gt 0 ]; then
  exit "$status"
fi
echo "Trying again the cases that start other processes and failed:"
printf '  %s\n' "${retried[@]}"
ctest --output-on-failure --timeout 300 --rerun-failed
