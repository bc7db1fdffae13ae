# Shared settings of the project's scripts; sourced, not run.
# Everything Wine does happens in prefixes under the build folder, never in the user's own.
VX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VX_BUILD="${VX_BUILD:-$VX_ROOT/build}"
VX_WINE_DIR="$VX_BUILD/wine"
VX_PREFIX="$VX_WINE_DIR/prefix"         # unit tests and the program
VX_GUI_PREFIX="$VX_WINE_DIR/gui-prefix" # the dialog tests: their own profile, their own product key
VX_WINE_LOADER="${VX_WINE_LOADER:-/usr/lib/wine/wine64}"
VX_WINESERVER="${VX_WINESERVER:-/usr/lib/wine/wineserver}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

vx_log() { printf '[vx] %s\n' "$*" >&2; }

# Starts a virtual display when there is none; vx_stop_display stops only what was started here.
VX_XVFB_PID=""
vx_start_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  mkdir -p "$VX_BUILD"
  local n i
  for n in $(shuf -i 100-899 -n 20); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$VX_BUILD/xvfb.log" 2>&1 &
    VX_XVFB_PID=$!
    for i in $(seq 1 100); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; return 0; fi
      kill -0 "$VX_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$VX_XVFB_PID" 2>/dev/null; wait "$VX_XVFB_PID" 2>/dev/null; VX_XVFB_PID=""
  done
  vx_log "Xvfb did not start (see $VX_BUILD/xvfb.log)"
  return 1
}
vx_stop_display() {
  if [ -n "$VX_XVFB_PID" ]; then
    kill "$VX_XVFB_PID" 2>/dev/null || true
    wait "$VX_XVFB_PID" 2>/dev/null || true
    VX_XVFB_PID=""
  fi
}

# One persistent wineserver per prefix for the length of a run, stopped at the end.
# The prefix's own processes (services, explorer ...) are started here too, detached from
# any pipe: a process that starts them later would hand them its output pipe, and whoever
# reads that pipe (CTest) would wait for them.
vx_start_wineservers() {
  local prefix
  for prefix in "$VX_PREFIX" "$VX_GUI_PREFIX"; do
    WINEPREFIX="$prefix" "$VX_WINESERVER" -p </dev/null >/dev/null 2>&1
    WINEPREFIX="$prefix" "$VX_WINE_LOADER" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  done
}
vx_stop_wineservers() {
  WINEPREFIX="$VX_PREFIX" "$VX_WINESERVER" -k 2>/dev/null || true
  WINEPREFIX="$VX_GUI_PREFIX" "$VX_WINESERVER" -k 2>/dev/null || true
  WINEPREFIX="$VX_PREFIX" "$VX_WINESERVER" -w 2>/dev/null || true
  WINEPREFIX="$VX_GUI_PREFIX" "$VX_WINESERVER" -w 2>/dev/null || true
}

# A tiny volume for tests of writes that fail part-way (disk full): mounted as root only;
# the tests that need it are skipped without it.
VX_FULL_VOLUME="$VX_BUILD/full-volume"
VX_FULL_VOLUME_MOUNTED=""
vx_mount_full_volume() {
  [ "$(id -u)" -eq 0 ] || return 0
  mkdir -p "$VX_FULL_VOLUME"
  if ! mountpoint -q "$VX_FULL_VOLUME"; then
    mount -t tmpfs -o size=64k,mode=0777 vx-full-volume "$VX_FULL_VOLUME" 2>/dev/null || return 0
    VX_FULL_VOLUME_MOUNTED=1
  fi
}
vx_unmount_full_volume() {
  if [ -n "$VX_FULL_VOLUME_MOUNTED" ]; then
    umount "$VX_FULL_VOLUME" 2>/dev/null || true
    VX_FULL_VOLUME_MOUNTED=""
  fi
}
