#!/usr/bin/env bash
# Builds (through setup.sh) and runs the benchmark program under Wine in the build's prefix;
# extra arguments go to the program (--rounds N, --only TEXT). The table goes to standard
# output and to build/bench-output.md; registry cases use a scratch key of their own.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$VX_ROOT/scripts/setup.sh" || exit 1

cleanup() { WINEPREFIX="$VX_PREFIX" "$VX_WINESERVER" -k 2>/dev/null || true; vx_stop_display; }
trap cleanup EXIT
# The start-up cases show the dialog: on a virtual display when there is none.
vx_start_display || exit 1
WINEPREFIX="$VX_PREFIX" "$VX_WINESERVER" -p </dev/null >/dev/null 2>&1
WINEPREFIX="$VX_PREFIX" "$VX_WINE_LOADER" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

"$VX_BUILD/winerun" "$VX_BUILD/bin/vx_bench.exe" "$@" | tee "$VX_BUILD/bench-output.md"
exit "${PIPESTATUS[0]}"
