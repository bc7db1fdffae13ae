#!/usr/bin/env bash
# The soak run of the registry update service: builds (through setup.sh), then runs
# build/bin/vx_update_soak.exe under Wine in the build's prefix. The client starts the real
# service program in the foreground ("console") on a local pipe of its own, sends it 100,000
# requests from 16 clients and checks every answer; the service's handle count and working set
# after the run must be within 5 % of those after the first 1,000 requests. Extra arguments go
# to the client (--requests N, --clients C, --warm-up W). Not part of the test suite; the
# figures go to standard output and to build/soak-output.txt.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$VX_ROOT/scripts/setup.sh" || exit 1

cleanup() { WINEPREFIX="$VX_PREFIX" "$VX_WINESERVER" -k 2>/dev/null || true; }
trap cleanup EXIT
WINEPREFIX="$VX_PREFIX" "$VX_WINESERVER" -p </dev/null >/dev/null 2>&1
WINEPREFIX="$VX_PREFIX" "$VX_WINE_LOADER" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

"$VX_BUILD/winerun" "$VX_BUILD/bin/vx_update_soak.exe" "$@" | tee "$VX_BUILD/soak-output.txt"
exit "${PIPESTATUS[0]}"
