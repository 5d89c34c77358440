#!/usr/bin/env bash
# Start-up time and resident memory of the desktop program beside a bare WebKitGTK window.
#   bench/startup/run_startup_bench.sh [BUILD_DIR] [RUNS]
# BUILD_DIR must be a build with tests on (the program's test seams send one get_status through
# the page's bridge and log its reply). Time: from starting the process to the first get_status
# reply. Memory: the resident memory of the process and all its descendants (WebKit's web and
# network processes), 6 s after that reply. Median over RUNS (default 5) runs each.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build=${1:-$root/build}
runs=${2:-5}
program=$build/src/host/tamrok-vostrel
bare=$build/bench/startup/bare_webkit_window
[ -x "$program" ] && [ -x "$bare" ] || { echo "build $program and $bare first" >&2; exit 1; }

inner=$(mktemp /tmp/kv-bench-XXXXXX.sh)
cat >"$inner" <<'INNER'
set -uo pipefail
kind=$1; binary=$2; dir=$3
now_ms() { date +%s%3N; }
tree_rss_kib() {  # resident KiB of a process and its descendants
  local pids=("$1") all=() p
  while [ ${#pids[@]} -gt 0 ]; do
    p=${pids[0]}; pids=("${pids[@]:1}"); all+=("$p")
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do pids+=("$c"); done
  done
  local sum=0 v
  for p in "${all[@]}"; do
    v=$(awk '/^VmRSS:/ {print $2}' /proc/"$p"/status 2>/dev/null); sum=$((sum + ${v:-0}))
  done
  echo "$sum"
}
start=$(now_ms)
if [ "$kind" = program ]; then
  TAMROK_VOSTREL_TEST_LOG_LEVEL=debug TAMROK_VOSTREL_TEST_PROBE=get_status "$binary" >"$dir/out" 2>/dev/null &
  pid=$!
  ready() { grep -q 'bridge: get_status answered ok' "$dir/state/tamrok-vostrel/tamrok-vostrel.log" 2>/dev/null; }
else
  "$binary" >"$dir/out" 2>/dev/null &
  pid=$!
  ready() { grep -q '^reply' "$dir/out"; }
fi
for _ in $(seq 1 3000); do ready && break; sleep 0.01; done
ready || { echo "no reply"; kill "$pid"; exit 1; }
t=$(( $(now_ms) - start ))
sleep 6
rss=$(tree_rss_kib "$pid")
kill "$pid"; wait "$pid" 2>/dev/null
echo "RESULT $t $rss"
INNER

measure() {  # kind binary -> lines "ms kib"
  local kind=$1 binary=$2 i dir
  for i in $(seq 1 "$runs"); do
    dir=$(mktemp -d /tmp/kv-bench-run-XXXXXX)
    mkdir -p "$dir/home" "$dir/state"
    env HOME="$dir/home" XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
      dbus-run-session --config-file="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/support" && pwd)/session-bus.conf" -- xvfb-run -a -s "-screen 0 1400x900x24" bash "$inner" "$kind" "$binary" "$dir" 2>/dev/null | awk '/^RESULT/ {print $2, $3}'
    rm -rf "$dir" 2>/dev/null || true
  done
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

bare_runs=$(measure bare "$bare")
prog_runs=$(measure program "$program")
rm -f "$inner"
bare_ms=$(echo "$bare_runs" | awk '{print $1}' | median); bare_kib=$(echo "$bare_runs" | awk '{print $2}' | median)
prog_ms=$(echo "$prog_runs" | awk '{print $1}' | median); prog_kib=$(echo "$prog_runs" | awk '{print $2}' | median)
echo "runs: $runs each (median)"
printf '%-22s %10s %14s\n' "" "start ms" "resident MiB"
printf '%-22s %10d %14.1f\n' "bare WebKitGTK window" "$bare_ms" "$(echo "$bare_kib / 1024" | bc -l)"
printf '%-22s %10d %14.1f\n' "tamrok-vostrel" "$prog_ms" "$(echo "$prog_kib / 1024" | bc -l)"
printf 'ratio of start times: %.2f (target <= 1.30); extra memory: %.1f MiB (target <= 80)\n' \
  "$(echo "$prog_ms / $bare_ms" | bc -l)" "$(echo "($prog_kib - $bare_kib) / 1024" | bc -l)"
