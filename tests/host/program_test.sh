#!/usr/bin/env bash
# The real program.
#   program_test.sh window   PROGRAM CLOSE_WINDOW OUT_DIR   on a virtual display and a D-Bus session bus:
#       the window "main" appears with its title and size, the page renders (screenshot kept in
#       OUT_DIR), a get_status call goes through the page's bridge, closing the window (no tray
#       host on the bus) ends the program with exit code 0.
#   program_test.sh failures PROGRAM                         start-up failures end with 101.
#   program_test.sh streams  PROGRAM                         started with standard streams closed,
#       the program writes each log line once in its log file, and nothing else there.
set -uo pipefail
mode=$1
program=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

sandbox() {
  local dir
  dir=$(mktemp -d /tmp/kv-program-XXXXXX)
  mkdir -p "$dir/home" "$dir/data" "$dir/state" "$dir/cache" "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  echo "$dir"
}

with_sandbox_env() {
  local dir=$1
  shift
  env HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_STATE_HOME="$dir/state" XDG_CACHE_HOME="$dir/cache" \
    XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime" "$@"
}

if [ "$mode" = failures ]; then
  # fault | expected last line of the error stream (prefix) | display
  cases=(
    "context-thread|unable to create thread with 8MiB stack: |none"
    "context-build|the application context panicked during creation|none"
    "|running the application failed: |none"
  )
  for c in "${cases[@]}"; do
    IFS='|' read -r fault expected _ <<<"$c"
    dir=$(sandbox)
    with_sandbox_env "$dir" env -u DISPLAY -u WAYLAND_DISPLAY TAMROK_VOSTREL_TEST_FAULT="$fault" \
      "$program" >"$dir/out" 2>"$dir/err" </dev/null
    rc=$?
    last=$(grep -v '^$' "$dir/err" | tail -n 1)
    [ "$rc" -eq 101 ] || fail "fault '$fault': exit code $rc, expected 101 ($(cat "$dir/err"))"
    case "$last" in
      "$expected"*) ;;
      *) fail "fault '$fault': last error line '$last', expected '$expected...'" ;;
    esac
    # The engine's start-up line was recorded before the failure.
    grep -q 'Tamrok Vostrel: 38 domains, 265 modules loaded' "$dir/state/tamrok-vostrel/tamrok-vostrel.log" ||
      fail "fault '$fault': the engine's start-up line is not in the log file"
    rm -rf "$dir"
    echo "ok: fault '${fault:-no display}' -> 101, '$last'"
  done
  exit 0
fi

if [ "$mode" = streams ]; then
  # Without a display the program writes its start-up lines and ends (101). Started with streams
  # closed, its log file holds the same lines as when they are open, each once: no file it opens
  # takes a closed stream's number (the log file would take the standard output's and get every
  # line twice, or the error stream's and get the failure's message).
  messages() {  # the log file's lines without their times, the sandbox's own path as "SANDBOX"
    sed -E -e 's/^\[[0-9-]{10}\]\[[0-9:]{8}\]//' -e "s#$1#SANDBOX#g" "$1/state/tamrok-vostrel/tamrok-vostrel.log"
  }
  start() {  # sandbox, then the redirections of the program's streams, applied in order
    # A damaged settings file: its warning is a second line, from another part of the program.
    mkdir -p "$1/data/tamrok-vostrel"
    echo '{"memory_budget_mb": 1' >"$1/data/tamrok-vostrel/config.json"
    with_sandbox_env "$1" env -u DISPLAY -u WAYLAND_DISPLAY bash -c 'exec "$0" '"$2" "$program"
  }
  ref=$(sandbox)
  start "$ref" '</dev/null >/dev/null 2>/dev/null'
  rc=$?
  [ "$rc" -eq 101 ] || fail "streams open: exit code $rc, expected 101"
  [ "$(messages "$ref" | grep -c -e 'Tamrok Vostrel: 38 domains, 265 modules loaded' -e 'config.json')" -eq 2 ] ||
    fail "streams open: the log file lacks the engine's start-up line or the settings warning: $(messages "$ref")"
  # closed streams | label
  cases=(
    '>&-|standard output'
    '2>&-|error stream'
    '<&- >&- 2>&-|all three'
    '<&-|standard input'
  )
  for c in "${cases[@]}"; do
    IFS='|' read -r closed label <<<"$c"
    dir=$(sandbox)
    start "$dir" "</dev/null >/dev/null 2>/dev/null $closed"
    rc=$?
    [ "$rc" -eq 101 ] || fail "$label closed: exit code $rc, expected 101"
    if ! diff <(messages "$ref") <(messages "$dir") >"$dir/diff"; then
      cat "$dir/diff" >&2
      fail "$label closed: the log file differs from a start with the streams open"
    fi
    rm -rf "$dir"
    echo "ok: $label closed -> each of $(messages "$ref" | wc -l) log lines once"
  done
  rm -rf "$ref"
  exit 0
fi

[ "$mode" = window ] || fail "unknown mode $mode"
close_window=$3
out_dir=$4
mkdir -p "$out_dir"
dir=$(sandbox)
inner="$dir/inner.sh"
cat >"$inner" <<'INNER'
set -uo pipefail
program=$1; close_window=$2; out_dir=$3; dir=$4
log="$dir/state/tamrok-vostrel/tamrok-vostrel.log"
TAMROK_VOSTREL_TEST_LOG_LEVEL=debug TAMROK_VOSTREL_TEST_PROBE=get_status "$program" >"$dir/out" 2>"$dir/err" &
pid=$!
for _ in $(seq 1 600); do
  grep -q 'bridge: get_status answered ok' "$log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q 'bridge: get_status answered ok' "$log" 2>/dev/null || { echo "no get_status reply through the bridge"; kill "$pid"; exit 1; }
# Wait for the page to paint (more than a handful of colours on screen), keep the picture.
colours=0
for _ in $(seq 1 60); do
  import -window root "$out_dir/program-window.png" 2>/dev/null &&
    colours=$(identify -format '%k' "$out_dir/program-window.png" 2>/dev/null || echo 0)
  [ "${colours:-0}" -gt 50 ] && break
  sleep 0.5
done
[ "${colours:-0}" -gt 50 ] || { echo "the page did not render ($colours colours on screen)"; kill "$pid"; exit 1; }
sleep 1
import -window root "$out_dir/program-window.png"
tree=$(xwininfo -root -tree)
echo "$tree" | grep -q '"Tamrok Vostrel": ("tamrok-vostrel"' || { echo "no window titled Tamrok Vostrel"; echo "$tree"; kill "$pid"; exit 1; }
info=$(xwininfo -name "Tamrok Vostrel")
echo "$info" | grep -q 'Width: 1280' && echo "$info" | grep -q 'Height: 820' || { echo "window size: $info"; kill "$pid"; exit 1; }
xprop -name "Tamrok Vostrel" _NET_WM_NAME | grep -q '"Tamrok Vostrel"' || { echo "no _NET_WM_NAME"; kill "$pid"; exit 1; }
xprop -name "Tamrok Vostrel" WM_NORMAL_HINTS | grep -q 'minimum size: 900 by 600' || { xprop -name "Tamrok Vostrel" WM_NORMAL_HINTS; echo "minimum size missing"; kill "$pid"; exit 1; }
"$close_window" "Tamrok Vostrel" || { kill "$pid"; exit 1; }
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "still running after the window was closed"; kill -9 "$pid"; exit 1; fi
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || { echo "exit code $rc"; cat "$dir/err"; exit 1; }
grep -q '\]\[app_lib::kavranel\]\[INFO\] Tamrok Vostrel: 38 domains, 265 modules loaded' "$dir/out" || { echo "no start-up line on the standard output"; exit 1; }
echo "ok: window, page, bridge reply, close -> 0"
INNER
support="$(dirname "$0")/../support"
with_sandbox_env "$dir" dbus-run-session --config-file="$support/session-bus.conf" -- \
  python3 "$support/private_display.py" run --size 1400x900x24 -- bash "$inner" "$program" "$close_window" "$out_dir" "$dir" </dev/null 2>"$dir/session-err"
rc=$?
if [ "$rc" -ne 0 ]; then
  tail -n 20 "$dir/err" "$dir/session-err" >&2
  fail "window test"
fi
sleep 1  # the page's helper processes end after the program
rm -rf "$dir" 2>/dev/null || true
exit 0
