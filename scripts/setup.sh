#!/usr/bin/env bash
# Installs what is missing, makes the Wine prefixes once, configures and builds.
# Idempotent: a second run only builds what changed. With --packages it only installs what is
# missing (scripts/check.sh, which builds with clang on its own).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

packages=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
          wine64 xvfb x11-apps x11-utils xdotool imagemagick googletest zip unzip
          libz-mingw-w64-dev chromium clang lld clang-tidy python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  vx_log "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
[ "${1:-}" = --packages ] && exit 0

mkdir -p "$VX_WINE_DIR"
if [ ! -f "$VX_PREFIX/system.reg" ]; then
  vx_log "creating the Wine prefix $VX_PREFIX"
  rm -rf "$VX_PREFIX"
  WINEPREFIX="$VX_PREFIX" "$VX_WINE_LOADER" wineboot -i >"$VX_WINE_DIR/wineboot.log" 2>&1 || true
  WINEPREFIX="$VX_PREFIX" "$VX_WINESERVER" -w
  [ -f "$VX_PREFIX/system.reg" ] || { vx_log "wineboot failed, see $VX_WINE_DIR/wineboot.log"; exit 1; }
fi
if [ ! -f "$VX_GUI_PREFIX/system.reg" ]; then
  rm -rf "$VX_GUI_PREFIX"
  cp -a "$VX_PREFIX" "$VX_GUI_PREFIX"
fi

if [ ! -f "$VX_BUILD/CMakeCache.txt" ]; then
  cmake -S "$VX_ROOT" -B "$VX_BUILD" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$VX_ROOT/cmake/mingw-w64-x86_64.cmake" >"$VX_BUILD/configure.log" 2>&1 \
    || { cat "$VX_BUILD/configure.log"; exit 1; }
fi
cmake --build "$VX_BUILD" --parallel "$(nproc)" >"$VX_BUILD/build.log" 2>&1 \
  || { grep -E 'error|Error' -A3 "$VX_BUILD/build.log" | head -n 80; vx_log "build failed, see $VX_BUILD/build.log"; exit 1; }
vx_log "built in $VX_BUILD"
