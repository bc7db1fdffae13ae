#!/usr/bin/env bash
# Builds (through setup.sh) and runs the program under Wine.
# With --console the console companion runs instead, with the arguments that follow
# (bash scripts/run.sh --console show --json), in the same prefix as the dialog.
# With a display (DISPLAY set) the dialog is shown until the user closes it. Without one,
# the program runs on a virtual display: once the dialog is up a screenshot is saved to
# build/screenshots/dialog.png (the path is printed), and the dialog is closed again.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$VX_ROOT/scripts/setup.sh" || exit 1

program="$VX_BUILD/bin/vxFunctionHookController.exe"
title="vxFunctionHookController x64"
# The program keeps its settings in a prefix of its own: the unit tests' prefix must never
# hold a product key (a test checks that), and the dialog tests clear theirs.
run_prefix="$VX_WINE_DIR/run-prefix"
if [ ! -f "$run_prefix/system.reg" ]; then
  rm -rf "$run_prefix"
  cp -a "$VX_PREFIX" "$run_prefix"
fi
export WINEPREFIX="$run_prefix"

if [ "${1:-}" = "--console" ]; then
  shift
  "$VX_WINE_LOADER" "$VX_BUILD/bin/vxFunctionHookControllerCli.exe" "$@" </dev/null
  exit $?
fi

# Without a window manager Wine draws the window frames itself (Decorated=N), so that the
# screenshot shows the caption; on a real display the window manager draws them.
x11_key='HKCU\Software\Wine\X11 Driver'

if [ -n "${DISPLAY:-}" ] && [ "${VX_HEADLESS:-0}" != 1 ]; then
  "$VX_WINE_LOADER" reg delete "$x11_key" /v Decorated /f </dev/null >/dev/null 2>&1
  "$VX_WINE_LOADER" "$program"
  rc=$?
  "$VX_WINESERVER" -w
  exit $rc
fi

headless_cleanup() { "$VX_WINESERVER" -k 2>/dev/null || true; "$VX_WINESERVER" -w 2>/dev/null || true; vx_stop_display; }
trap headless_cleanup EXIT
unset DISPLAY
vx_start_display || exit 1
"$VX_WINESERVER" -p </dev/null >/dev/null 2>&1
"$VX_WINE_LOADER" reg add "$x11_key" /v Decorated /d N /f </dev/null >/dev/null 2>&1
"$VX_WINE_LOADER" "$program" </dev/null >"$VX_BUILD/program.log" 2>&1 &
program_pid=$!

window=""
for _ in $(seq 1 600); do
  window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  vx_log "the dialog did not appear (see $VX_BUILD/program.log)"
  exit 1
fi
sleep 1 # let the dialog finish painting
mkdir -p "$VX_BUILD/screenshots"
shot="$VX_BUILD/screenshots/dialog.png"
import -window "$window" "$shot" 2>/dev/null || xwd -id "$window" | convert xwd:- "$shot"
echo "screenshot: $shot"
# Close the dialog as its Cancel button would.
"$VX_BUILD/tests/vx_dialog_driver.exe" close "$title" >/dev/null 2>&1 \
  || "$VX_WINE_LOADER" "$VX_BUILD/tests/vx_dialog_driver.exe" close "$title" >/dev/null 2>&1 \
  || kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
echo "the dialog was closed"
