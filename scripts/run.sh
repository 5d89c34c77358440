#!/usr/bin/env bash
# Builds the program and starts it in the person's desktop session.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

program=build/bin/tamrok-vostrel

# The window needs a desktop session: say so at once, before installing and building anything.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Tamrok Vostrel needs a graphical desktop session: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  echo "Start it from a terminal in your desktop session, where its window and tray icons can be seen." >&2
  exit 1
fi

# The build's packages alone: this build has no tests.
bash scripts/setup.sh --build-only
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"

if [ -x "$program" ]; then
  exec "$program" "$@"
fi

# The desktop program is not part of this build yet: show what the engine builds.
if [ -x build/tools/kavranel-probe ]; then
  exec build/tools/kavranel-probe
fi
echo "The engine core is built (build/engine/core); the engine and the desktop program are not yet."
