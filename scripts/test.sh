#!/usr/bin/env bash
# Builds (through setup.sh) and runs every test under Wine; extra arguments go to ctest
# (for example -R RegistrySandbox). Output ends with CTest's summary line.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$VX_ROOT/scripts/setup.sh" || exit 1

cleanup() { vx_stop_wineservers; vx_stop_display; vx_unmount_full_volume; }
trap cleanup EXIT
vx_start_display || exit 1
vx_start_wineservers
vx_mount_full_volume

cd "$VX_BUILD"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --output-log "$VX_BUILD/ctest.log" "$@" \
  >"$VX_BUILD/ctest-output.txt" 2>&1
rc=$?
# Failures in full, then the summary lines, so the run ends with CTest's own summary.
if [ $rc -ne 0 ]; then
  sed -n '/The following tests FAILED/,$p' "$VX_BUILD/ctest-output.txt"
  grep -B2 -A40 -E '\*\*\*Failed|\*\*\*Exception|\*\*\*Timeout' "$VX_BUILD/ctest-output.txt" | head -n 400
fi
grep -E 'Test +#' "$VX_BUILD/ctest-output.txt" | tail -n 5
grep -E 'tests passed|Total Test time' "$VX_BUILD/ctest-output.txt" | tail -n 2 | tac
exit $rc
