#!/usr/bin/env bash
# Builds (through setup.sh) the release zip: the three programs with a short text of what each
# is, then unpacks it into a scratch folder and starts each program from there under Wine.
#
#   bash scripts/release.sh                 build/release/vxFunctionHookController-1.0.0.1-x64.zip
#   bash scripts/release.sh --no-build --output DIR
#                                           zips what build/bin holds, into DIR (the test suite's check)
#
# The programs start in the prefix named by WINEPREFIX, or in build/wine/run-prefix (the one
# scripts/run.sh uses). The dialog needs a display: without one a virtual display is started.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

build=1
output="$VX_BUILD/release"
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0; shift ;;
    --output) output="$2"; shift 2 ;;
    *) vx_log "usage: release.sh [--no-build] [--output DIR]"; exit 2 ;;
  esac
done

if [ $build -eq 1 ]; then
  "$VX_ROOT/scripts/setup.sh" || exit 1
fi
for tool in zip unzip; do
  command -v "$tool" >/dev/null || { vx_log "$tool is missing: run scripts/setup.sh"; exit 1; }
done

version=1.0.0.1
name="vxFunctionHookController-$version-x64"
programs=(vxFunctionHookController.exe vxFunctionHookControllerCli.exe twlUpdateRegistryService_x64.exe)
for program in "${programs[@]}"; do
  [ -f "$VX_BUILD/bin/$program" ] || { vx_log "missing $VX_BUILD/bin/$program: build first"; exit 1; }
done

mkdir -p "$output"
output="$(cd "$output" && pwd)"
staging="$(mktemp -d)"
check=""
cleanup() {
  rm -rf "$staging" ${check:+"$check"}
  [ -n "${dialog_pid:-}" ] && kill "$dialog_pid" 2>/dev/null
  vx_stop_display
}
trap cleanup EXIT

mkdir "$staging/$name"
for program in "${programs[@]}"; do
  cp "$VX_BUILD/bin/$program" "$staging/$name/"
done
sed 's/$/\r/' >"$staging/$name/README.txt" <<TEXT
vxFunctionHookController $version (64-bit Windows)

vxFunctionHookController.exe
    The hook diagnostics dialog: switches the Velotrace hook engine's diagnostic logging on
    and off and sets the hook log file. It reads and writes the options in
    HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64 (Apply or OK saves them).

vxFunctionHookControllerCli.exe
    The dialog's console companion, for remote shells and scripts: shows the same options
    (also as one JSON object), switches them by value name, does the dialog's Select All,
    Deselect All and Reset, and sets the hook log file, saving them as the dialog does.
    Run "vxFunctionHookControllerCli.exe --help" for its commands.

twlUpdateRegistryService_x64.exe
    The registry update service: applies settings to the default profile's and the
    LocalService account's product key for users who are not administrators.
    "twlUpdateRegistryService_x64.exe install" (as an administrator) installs it as a Windows
    service; "console" serves in the foreground.
TEXT

zip_file="$output/$name.zip"
rm -f "$zip_file"
(cd "$staging" && zip -q -r -X "$zip_file" "$name") || { vx_log "zip failed"; exit 1; }
echo "release: $zip_file"

# The check: the zip unpacks, and every program in it starts under Wine.
check="$(mktemp -d)"
unzip -q "$zip_file" -d "$check" || { vx_log "the zip does not unpack"; exit 1; }
folder="$check/$name"
for file in "${programs[@]}" README.txt; do
  [ -f "$folder/$file" ] || { vx_log "the zip lacks $file"; exit 1; }
done

if [ -z "${WINEPREFIX:-}" ] || [ "$WINEPREFIX" = "$HOME/.wine" ]; then
  export WINEPREFIX="$VX_WINE_DIR/run-prefix"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    [ -f "$VX_PREFIX/system.reg" ] || { vx_log "no Wine prefix yet: run scripts/setup.sh"; exit 1; }
    rm -rf "$WINEPREFIX"
    cp -a "$VX_PREFIX" "$WINEPREFIX"
  fi
fi
failed=0

version_text="$("$VX_WINE_LOADER" "$folder/vxFunctionHookControllerCli.exe" --version </dev/null 2>&1)"
if [ $? -eq 0 ] && [[ "$version_text" == *"vxFunctionHookControllerCli $version"* ]]; then
  echo "started: vxFunctionHookControllerCli.exe ($version_text)" | tr -d '\r'
else
  vx_log "vxFunctionHookControllerCli.exe did not start: $version_text"; failed=1
fi

pipe='\\.\pipe\vxReleaseCheck'$$
service_text="$(printf 'stop\n' | "$VX_WINE_LOADER" "$folder/twlUpdateRegistryService_x64.exe" console --pipe "$pipe" 2>&1)"
if [ $? -eq 0 ] && [[ "$service_text" == *serving* ]]; then
  echo "started: twlUpdateRegistryService_x64.exe (served $pipe, stopped)"
else
  vx_log "twlUpdateRegistryService_x64.exe did not start: $service_text"; failed=1
fi

vx_start_display || exit 1
title="vxFunctionHookController x64"
driver="$VX_BUILD/tests/vx_dialog_driver.exe"
"$VX_WINE_LOADER" "$folder/vxFunctionHookController.exe" </dev/null >/dev/null 2>&1 &
dialog_pid=$!
if "$VX_WINE_LOADER" "$driver" wait "$title" 60 </dev/null >/dev/null 2>&1; then
  "$VX_WINE_LOADER" "$driver" close "$title" </dev/null >/dev/null 2>&1
  if wait "$dialog_pid"; then
    echo "started: vxFunctionHookController.exe (dialog shown and closed)"
  else
    vx_log "vxFunctionHookController.exe ended with an error"; failed=1
  fi
else
  vx_log "vxFunctionHookController.exe showed no dialog"; failed=1
fi
dialog_pid=""

[ $failed -eq 0 ] && echo "release check passed"
exit $failed
