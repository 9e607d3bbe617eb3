#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: a temporary folder, 127.0.0.1 only, a free port, trust
# authentication for the one user "corvane". Run as root it runs the server as the "postgres" user (initdb
# refuses root).
#
#   eval "$(scripts/pg-cluster.sh start DIR)"   # exports CORVANE_TEST_POSTGRES=postgresql://corvane@127.0.0.1:<port>/corvane
#   scripts/pg-cluster.sh stop DIR              # stops it and removes DIR
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "pg-cluster: PostgreSQL's server programs are not installed" >&2
  exit 1
fi
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id "$owner" >/dev/null 2>&1 || owner=nobody
fi
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

case "$cmd" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown "$owner" "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U corvane -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1
    port=""
    for _ in $(seq 1 50); do
      p=$((20000 + RANDOM % 30000))
      if ! (echo >"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
    done
    [ -n "$port" ] || { echo "pg-cluster: no free port" >&2; exit 1; }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
      start >/dev/null
    as_owner "$bin/createdb" -h 127.0.0.1 -p "$port" -U corvane corvane
    echo "export CORVANE_TEST_POSTGRES=postgresql://corvane@127.0.0.1:$port/corvane"
    ;;
  stop)
    if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
