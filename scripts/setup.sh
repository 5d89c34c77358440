#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping what is already installed, then the
# interface's npm packages. Safe to run again.
#   scripts/setup.sh               everything: the build's packages and every test's tools
#   scripts/setup.sh --build-only  only what building the program and its Debian package needs
set -euo pipefail

case "${1:-}" in
  "") build_only=false ;;
  --build-only) build_only=true ;;
  *) echo "usage: scripts/setup.sh [--build-only]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Building: the compilers, CMake and Ninja, the libraries' -dev packages, and for the Debian
# package its dependencies computed from the binaries (dpkg-shlibdeps, file); the CA certificates
# that the program's HTTPS trusts.
build_packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libpcre2-dev libabsl-dev liblz4-dev libxxhash-dev libvectorscan-dev
  libspdlog-dev libfmt-dev
  libcurl4-openssl-dev libssl-dev ca-certificates libasio-dev libbrotli-dev uuid-dev libicu-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  dpkg-dev file
)
# The tests: their frameworks, the sanitizers' and fuzzers' clang, the program under Xvfb and a
# D-Bus session, driven by WebKit's WebDriver, with Mesa's software driver and the fonts of its
# pages, screenshots compared with ImageMagick.
test_packages=(
  git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl libgl1-mesa-dri
  xvfb dbus dbus-x11 webkit2gtk-driver x11-apps x11-utils imagemagick fonts-noto-color-emoji fonts-noto-cjk
  # the Debian package: its desktop entry checked, and its window's app id read under a Wayland
  # compositor
  desktop-file-utils weston
  python3
  # a StatusNotifier watcher and tray for the tray test, driven from Python over D-Bus
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils python3-gi gir1.2-gdkpixbuf-2.0
)
packages=("${build_packages[@]}")
$build_only || packages+=("${test_packages[@]}")

# The interface's build needs Node.js 20.19 or newer with npm (ui/package.json); Debian 12's own
# nodejs is 18, and its npm package would conflict with a newer Node.js that brings its own npm.
need_node=$(sed -n 's/.*"node": *">=\([0-9.]*\)".*/\1/p' "$root/ui/package.json")
have_node=$(node --version 2>/dev/null | sed 's/^v//') || true
if [ -z "$have_node" ] || ! command -v npm >/dev/null 2>&1 ||
  [ "$(printf '%s\n' "$need_node" "$have_node" | sort -V | head -1)" != "$need_node" ]; then
  echo "The interface's build needs Node.js $need_node or newer with npm; found: ${have_node:-none}." >&2
  echo "Debian 12's own nodejs is 18: install Node.js 20 or newer (see the README's Install section) and run this again." >&2
  exit 1
fi

missing=()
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

# The interface's packages, pinned by its lock file: its dependencies are what its build needs, its
# development dependencies what its unit tests add.
npm_scope=()
$build_only && npm_scope=(--omit=dev)
if [ -f "$root/ui/package-lock.json" ]; then
  cd "$root/ui"
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ] ||
    ! npm ls --depth=0 "${npm_scope[@]}" >/dev/null 2>&1; then
    npm ci --no-audit --no-fund --loglevel=error "${npm_scope[@]}"
  fi
fi
