#!/usr/bin/env bash
# scripts/run.sh without a display: it says that it needs a desktop session and ends before
# installing or building anything; with one, it goes on to set-up and build. The script runs from
# a copy whose set-up script and cmake are stand-ins that record being called.
#   run_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_dir/scripts/run.sh" "$work/tree/scripts/run.sh"
printf '#!/bin/sh\necho setup >> "%s/calls"\n' "$work" > "$work/tree/scripts/setup.sh"
printf '#!/bin/sh\necho cmake >> "%s/calls"\n' "$work" > "$work/bin/cmake"
chmod +x "$work/bin/cmake"

fail() { echo "FAIL: $*" >&2; exit 1; }

# No display of either kind.
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" \
  >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -eq 1 ] || fail "without a display the exit status is $rc, not 1"
grep -q "needs a graphical desktop session: no DISPLAY or WAYLAND_DISPLAY is set" "$work/err" ||
  fail "no clear message without a display: $(cat "$work/err")"
grep -q "Start it from a terminal in your desktop session" "$work/err" ||
  fail "no advice to start it in a desktop session: $(cat "$work/err")"
# A virtual display would show the window to no one.
! grep -qi "xvfb" "$work/err" || fail "a virtual display is suggested: $(cat "$work/err")"
[ ! -e "$work/calls" ] || fail "set-up or build ran without a display: $(tr '\n' ' ' < "$work/calls")"

# Either kind of display lets it go on to set-up and build.
for display in "DISPLAY=:99" "WAYLAND_DISPLAY=wayland-0"; do
  rm -f "$work/calls"
  env -u DISPLAY -u WAYLAND_DISPLAY "$display" PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" \
    >"$work/out" 2>"$work/err" || fail "with $display: $(cat "$work/err")"
  [ "$(tr '\n' ' ' < "$work/calls")" = "setup cmake cmake " ] ||
    fail "with $display the calls were: $(tr '\n' ' ' < "$work/calls")"
done
echo "ok: run.sh checks for a display first"
