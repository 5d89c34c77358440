#!/usr/bin/env bash
# The Debian package as a person installs it. Builds the package from this build (its binaries as
# built, nothing rebuilt), unpacks it into a temporary root, checks what it holds (no path of the
# build folder in the program but the test CA's, a desktop entry that desktop-file-validate
# accepts, the icons it names), and then, in a mount and network namespace of its own with an
# empty file system over the build folder, runs the unpacked program through end-to-end cases
# against the fake vendor: a sign-in and an update check that finds a newer version, and the web
# process with the program's extension; last, the desktop ties its window to the entry: on
# Wayland the window's app id is the entry's name without ".desktop", on X11 its class is the
# entry's StartupWMClass. The fake vendor is copied out of the build first; it makes the test CA
# afresh where the program looks for it.
#   install_test.sh BUILD_DIR CPACK PYTHON E2E_TEST VENDOR VENDOR_URL CA_FILE DRIVER BUS_CONFIG UNSHARE_FLAGS
# (UNSHARE_FLAGS: "-m -n", or "-r -m -n" where a user namespace stands in for the privilege.)
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$1" = app-id ]; then
  # Under a Wayland compositor of its own, headless weston with its socket in a runtime folder of
  # its own: the app id the program's window "Tamrok Vostrel" sets, as the program's side of the
  # protocol logs it.
  mkdir -p "$HOME"
  XDG_RUNTIME_DIR=$(mktemp -d "$HOME/runtime-XXXXXX")  # 0700, as weston and the program want it
  export XDG_RUNTIME_DIR
  runtime=$XDG_RUNTIME_DIR
  weston --backend=headless-backend.so --no-config --idle-time=0 --socket=kv-wayland >"$HOME/weston.log" 2>&1 &
  compositor=$!
  for _ in $(seq 100); do
    [ -S "$runtime/kv-wayland" ] && break
    kill -0 "$compositor" 2>/dev/null || break
    sleep 0.1
  done
  app_id=
  if [ -S "$runtime/kv-wayland" ]; then
    WAYLAND_DEBUG=client WAYLAND_DISPLAY=kv-wayland "$2" >"$HOME/program.log" 2>"$HOME/protocol.log" &
    pid=$!
    for _ in $(seq 60); do
      # "xdg_toplevel@N title TEXT" and "xdg_toplevel@N app_id TEXT": the app id of the toplevel
      # with that title.
      app_id=$(sed -n 's/.* -> \(xdg_toplevel@[0-9]*\)\.set_\(title\|app_id\)("\(.*\)")$/\1 \2 \3/p' "$HOME/protocol.log" |
        awk '$2 == "title" && substr($0, length($1 $2) + 3) == "Tamrok Vostrel" { main[$1] = 1 }
             $2 == "app_id" { id[$1] = $3 }
             END { for (t in main) if (t in id) print id[t] }' | head -1)
      [ -n "$app_id" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
  else
    cat "$HOME/weston.log" >&2
  fi
  kill "$compositor" 2>/dev/null || true
  wait "$compositor" || true
  echo "$app_id"
  exit 0
fi

if [ "$1" = window-class ]; then
  # On a display of its own: the WM_CLASS of the program's window "Tamrok Vostrel" (1280 x 820;
  # where no tray host runs, the tray icons' fallback windows may carry the same name).
  mkdir -p "$HOME"
  "$2" >"$HOME/program.log" 2>&1 &
  pid=$!
  for _ in $(seq 60); do
    id=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Tamrok Vostrel":.* 1280x820+.*/\1/p' | head -1)
    [ -n "$id" ] && break
    sleep 1
  done
  [ -n "$id" ] && xprop -id "$id" WM_CLASS
  kill "$pid"
  wait "$pid" || true
  exit 0
fi

build="$(cd "$1" && pwd -P)"
cpack=$2 python=$3 e2e=$4 vendor=$5 vendor_url=$6 ca_file=$7 driver=$8 bus_config=$9 unshare_flags=${10}
cases=(update_banner web_process_extension)

if [ "${KV_INSTALL_TEST_WORK:-}" ]; then
  # Inside the namespaces: the build folder hidden, the program run from the unpacked root.
  work=$KV_INSTALL_TEST_WORK
  mount -t tmpfs -o mode=0755 kv-build-hidden "$build"
  [ -z "$(ls -A "$build")" ] || fail "the build folder is still visible"
  cd "$work"
  for c in "${cases[@]}"; do
    dbus-run-session --config-file="$bus_config" -- "$python" "$e2e" "$c" --program "$work/root/usr/bin/tamrok-vostrel" \
      --vendor "$work/fake-vendor" --vendor-url "$vendor_url" --ca-file "$ca_file" --driver "$driver" \
      --screens "$work/screens" --netns || fail "the installed program failed the case $c"
  done
  # The desktop ties the program's window to its entry: on Wayland by the window's app id, the
  # entry's file name without ".desktop"; on X11 by the window's class, the entry's StartupWMClass.
  entry=$(echo "$work"/root/usr/share/applications/*.desktop)
  app_id=$(env -u DISPLAY GDK_BACKEND=wayland HOME="$work/home-wayland" XDG_DATA_HOME="$work/home-wayland/data" \
    XDG_STATE_HOME="$work/home-wayland/state" XDG_CONFIG_HOME="$work/home-wayland/config" \
    dbus-run-session --config-file="$bus_config" -- bash "$0" app-id "$work/root/usr/bin/tamrok-vostrel")
  [ "$app_id" = "$(basename "$entry" .desktop)" ] ||
    fail "the window's app id \"$app_id\" does not match the desktop entry $(basename "$entry")"
  wm_class=$(env -u WAYLAND_DISPLAY GDK_BACKEND=x11 HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
    XDG_STATE_HOME="$work/home/state" XDG_CONFIG_HOME="$work/home/config" \
    dbus-run-session --config-file="$bus_config" -- "$python" "$(dirname "$0")/../support/private_display.py" run \
    --size 1400x900x24 -- bash "$0" window-class "$work/root/usr/bin/tamrok-vostrel")
  expected=$(sed -n 's/^StartupWMClass=//p' "$entry")
  [ -n "$expected" ] && [[ "$wm_class" == *", \"$expected\"" ]] ||
    fail "StartupWMClass $expected does not match the window's class: $wm_class"
  echo "ok: $(basename "$entry") matches the window's app id \"$app_id\" and its $wm_class"
  exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
debs=("$work"/package/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one package: ${debs[*]}"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = tamrok-vostrel-desktop ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = 0.2.0 ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libwebkit2gtk-4.1-0* && "$depends" == *libcurl4* ]] ||
  fail "dependencies not computed from the binaries: $depends"
echo "== $(basename "$deb")"
dpkg-deb -c "$deb"
echo "Depends: $depends"

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/tamrok-vostrel"
[ -x "$program" ] || fail "no program at usr/bin/tamrok-vostrel"

# The only path of the build folder left in the program is the test CA's, compiled into test builds.
# (The compiler may keep the CA's name apart from its folder, so the name's last part is left out.)
found=$(strings "$program" | grep -oF "$build" | wc -l)
allowed=$(strings "$program" | grep -oF "$(dirname "$ca_file")/" | wc -l)
[ "$found" -eq "$allowed" ] || fail "paths of the build folder in the program: $(strings "$program" | grep -F "$build")"

entries=("$root"/usr/share/applications/*.desktop)
[ "${#entries[@]}" -eq 1 ] && [ -f "${entries[0]}" ] || fail "not one desktop entry: ${entries[*]}"
entry=${entries[0]}
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
key() { sed -n "s/^$1=//p" "$entry"; }
# The program by its absolute path, started from the menu whatever the person's PATH.
[ "$(key Exec)" = /usr/bin/tamrok-vostrel ] || fail "Exec is not the installed program's path: $(key Exec)"
icon=$(key Icon)
[ -n "$icon" ] || fail "the entry names no icon"
for size in 32 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "no icon $icon at ${size}x${size}"
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done

cp "$vendor" "$work/fake-vendor"
rc=0
# shellcheck disable=SC2086  # the flags are words
KV_INSTALL_TEST_WORK="$work" unshare $unshare_flags --propagation private bash "$0" "$@" || rc=$?
if [ "$rc" -ne 0 ]; then
  trap - EXIT
  fail "the unpacked program (folders kept in $work)"
fi
echo "ok: the package installs and runs with the build folder gone"
