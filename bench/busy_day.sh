#!/usr/bin/env bash
# The busy-day benchmarks, each in a process of its own, pinned to two cores as a counter terminal has, and
# their ratios to their floors and twins. Usage: bench/busy_day.sh [cpus]   (default "0,1"; build first;
# CORVANE_BUILD_DIR as for the scripts). The PostgreSQL cases run when CORVANE_TEST_POSTGRES names a server
# (eval "$(scripts/pg-cluster.sh start /tmp/pg-bench)"). Each figure is the median of BUSY_DAY_REPEATS runs (3):
# one fsync that stalls must not decide a ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
cpus=${1:-0,1}
repeats=${BUSY_DAY_REPEATS:-3}
bench="$build/bench/corvane_bench"
[ -x "$bench" ] || { echo "missing $bench: build first (cmake --build $build --target corvane_bench)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen

# name -> median over the runs of the mean real time in ms, one process per benchmark (and argument set).
declare -A ms
run() {
  local name=$1 filter=$2
  CORVANE_DATA_DIR=$(mktemp -d -p "$out") taskset -c "$cpus" "$bench" --benchmark_filter="^${filter}\$" \
    --benchmark_repetitions="$repeats" \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$out/$name.json" >/dev/null 2>"$out/$name.log" || true
  ms[$name]=$(python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
b = [x for x in d["benchmarks"] if not x.get("error_occurred")]
b = [x for x in b if x.get("aggregate_name") == "median"] or [x for x in b if x.get("run_type") != "aggregate"]
unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
print("%.3f" % (b[0]["real_time"] * unit[b[0]["time_unit"]]) if b else "nan")' "$out/$name.json" 2>/dev/null || echo nan)
  printf '%-34s %10s ms\n' "$name" "${ms[$name]}"
}

run floor 'BM_SaleFloor/0/iterations:200'
run floor_pg 'BM_SaleFloor/1/iterations:200'
run sale300 'BM_SaleEndToEnd/300/iterations:60'
run sale3000 'BM_SaleEndToEnd/3000/iterations:60'
run kitchen300 'BM_OrderToKitchenTicket/300/iterations:60'
run checkout300 'BM_CheckoutToReceipt/300/iterations:40'
run fan1 'BM_ListenFanout1/0/iterations:60'
run fan20 'BM_ListenFanout20/0/iterations:60'
run fan1_pg 'BM_ListenFanout1/1/iterations:60'
run fan20_pg 'BM_ListenFanout20/1/iterations:60'
run remote300 'BM_SaleEndToEndRemote/300/0/iterations:40'
run remote20_300 'BM_SaleEndToEndRemote/300/19/iterations:40'
run remote20_3000 'BM_SaleEndToEndRemote/3000/19/iterations:40'
run remote_pg300 'BM_SaleEndToEndRemotePostgres/300/0/iterations:40'
run query3000 'BM_DayOrdersQuery/3000'
run query3000_remote 'BM_DayOrdersQueryRemote/3000'

ratio() { python3 -c 'import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print("%.2f" % (a / b) if b == b and b > 0 and a == a else "nan")' "$1" "$2"; }
echo
echo "sale 3000 / 300 (goal <= 1.2):              $(ratio "${ms[sale3000]}" "${ms[sale300]}")"
echo "sale 3000 / floor (goal <= 3):              $(ratio "${ms[sale3000]}" "${ms[floor]}")"
echo "kitchen ticket 300 / floor (goal <= 4):     $(ratio "${ms[kitchen300]}" "${ms[floor]}")"
echo "checkout to receipt 300 / floor (goal <= 6): $(ratio "${ms[checkout300]}" "${ms[floor]}")"
echo "fan-out 20 / 1, SQLite (goal <= 3):         $(ratio "${ms[fan20]}" "${ms[fan1]}")"
echo "fan-out 20 / 1, PostgreSQL (goal <= 3):     $(ratio "${ms[fan20_pg]}" "${ms[fan1_pg]}")"
echo "sale with 20 streams, 3000 / 300 (<= 1.2):  $(ratio "${ms[remote20_3000]}" "${ms[remote20_300]}")"
echo "day query 3000, remote / in-process (<= 3): $(ratio "${ms[query3000_remote]}" "${ms[query3000]}")"
echo "remote sale, PostgreSQL / SQLite (<= 2):    $(ratio "${ms[remote_pg300]}" "${ms[remote300]}")"
