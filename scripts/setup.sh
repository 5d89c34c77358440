#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test, skipping what is
# already installed, then the interface's npm packages. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  nlohmann-json3-dev libpcre2-dev libabsl-dev liblz4-dev libxxhash-dev libvectorscan-dev
  libspdlog-dev libfmt-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates libasio-dev libbrotli-dev uuid-dev libicu-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libgl1-mesa-dri
  xvfb xauth dbus dbus-x11 webkit2gtk-driver x11-apps x11-utils imagemagick fonts-noto-color-emoji fonts-noto-cjk
  # the Debian package: its dependencies computed from the binaries, its desktop entry checked, and
  # its window's app id read under a Wayland compositor
  dpkg-dev file desktop-file-utils weston
  nodejs python3
  # a StatusNotifier watcher and tray for the tray test, driven from Python over D-Bus
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils python3-gi gir1.2-gdkpixbuf-2.0
)

missing=()
# The machine image ships Node.js with npm; Debian's own npm package would conflict with it.
command -v npm >/dev/null 2>&1 || packages+=(npm)
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interface's packages, pinned by its lock file.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -f "$root/ui/package-lock.json" ]; then
  if [ ! -d "$root/ui/node_modules" ] || [ "$root/ui/package-lock.json" -nt "$root/ui/node_modules/.package-lock.json" ]; then
    (cd "$root/ui" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
