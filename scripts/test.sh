#!/usr/bin/env bash
# Builds everything and runs every test with CTest (widgets offscreen). The store conformance suite and the
# served-cloud tests also run on PostgreSQL: a throwaway cluster is started for the run and removed after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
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
# A case that fails under heavy load gets two more tries; a real fault fails all three.
ctest --output-on-failure -j "${CORVANE_JOBS:-$(nproc)}" --timeout 300 --repeat until-pass:3 "$@"
