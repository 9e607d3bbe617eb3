#!/usr/bin/env bash
# Cold start of corvane-pos (process start to its first rendered frame, then exit) beside a bare Qt window
# doing the same. Usage: bench/coldstart.sh [runs]   (build first; CORVANE_BUILD_DIR as for the scripts)
# Without a display it starts one Xvfb for the whole run when Xvfb is installed, else uses the offscreen
# platform; QT_QPA_PLATFORM set by the caller wins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$root/build}
runs=${1:-20}
pos="$build/bin/corvane-pos"
bare="$build/bench/bare_window"
for exe in "$pos" "$bare"; do
  [ -x "$exe" ] || { echo "missing $exe: build first (cmake --build $build)" >&2; exit 1; }
done

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; [ -n "${data:-}" ] && rm -rf "$data"; }
trap cleanup EXIT
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ]; then
  if command -v Xvfb >/dev/null; then
    display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  else
    export QT_QPA_PLATFORM=offscreen
  fi
fi
platform=${QT_QPA_PLATFORM:-xcb (DISPLAY=$DISPLAY)}

# The terminal's data (local cloud store) in a folder of its own; the first, unmeasured run seeds it.
data=$(mktemp -d)
export CORVANE_DATA_DIR=$data CORVANE_EXIT_AFTER_FIRST_FRAME=1

# One start of a program, in microseconds.
run_once() {
  local exe=$1 t0 t1
  t0=$(date +%s%N)
  (cd "$(dirname "$exe")" && "$exe" >/dev/null 2>&1) || { echo "$exe failed" >&2; exit 1; }
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}

# The median and the mean of microsecond times, in milliseconds.
summary() {
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1; s+=$1} END {printf "%.1f %.1f\n", a[int((NR+1)/2)]/1000, s/NR/1000}'
}

# A warm-up start of each, then `runs` starts of each, alternating, so that a change in the machine's load
# during the measurement weighs on both programs alike.
run_once "$pos" >/dev/null
run_once "$bare" >/dev/null
pos_times=() bare_times=()
for _ in $(seq "$runs"); do
  pos_times+=("$(run_once "$pos")")
  bare_times+=("$(run_once "$bare")")
done
read -r pos_median pos_mean < <(summary "${pos_times[@]}")
read -r bare_median bare_mean < <(summary "${bare_times[@]}")
echo "platform: $platform, runs: $runs"
printf 'corvane-pos  median %7.1f ms  mean %7.1f ms\n' "$pos_median" "$pos_mean"
printf 'bare window  median %7.1f ms  mean %7.1f ms\n' "$bare_median" "$bare_mean"
awk -v a="$pos_median" -v b="$bare_median" 'BEGIN {printf "ratio (median): %.2fx (goal: within 1.5x)\n", a/b}'
