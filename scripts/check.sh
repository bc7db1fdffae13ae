#!/usr/bin/env bash
# The second compiler and the static analyser (the README's "Checks"): builds the product
# libraries and the four programs with clang (cmake/clang-mingw-w64-x86_64.cmake) in
# build/clang/, warnings as errors, then runs clang-tidy with the root .clang-tidy over every
# product source of that build (scripts/tidy.py). Both are incremental: a second run compiles
# and checks only what changed. Extra arguments go to scripts/tidy.py (--all checks every source).
# Exit status 0 when both are clean.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$VX_ROOT/scripts/setup.sh" --packages || exit 1

clang_build="$VX_BUILD/clang"
jobs="$(nproc)"
mkdir -p "$clang_build"
toolchain="$VX_ROOT/cmake/clang-mingw-w64-x86_64.cmake"
# CMake reads a toolchain file at the first configure only: a changed one needs a fresh one.
if [ ! -f "$clang_build/CMakeCache.txt" ] || [ "$toolchain" -nt "$clang_build/CMakeCache.txt" ]; then
  # BUILD_TESTING=OFF: the tests are GCC's; include folders on the command line (no response
  # files), so that clang-tidy reads the same command as the compiler.
  cmake --fresh -S "$VX_ROOT" -B "$clang_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$clang_build/configure.log" 2>&1 \
    || { cat "$clang_build/configure.log"; rm -f "$clang_build/CMakeCache.txt"; exit 1; }
fi
start=$SECONDS
if ! cmake --build "$clang_build" --parallel "$jobs" >"$clang_build/build.log" 2>&1; then
  grep -E 'error|Error' -A3 "$clang_build/build.log" | head -n 80
  vx_log "clang build failed, see $clang_build/build.log"
  exit 1
fi
vx_log "clang build clean ($((SECONDS - start)) s)"
start=$SECONDS
python3 "$VX_ROOT/scripts/tidy.py" "$clang_build" --jobs "$jobs" "$@"
rc=$?
vx_log "clang-tidy $([ $rc -eq 0 ] && echo clean || echo failed) ($((SECONDS - start)) s)"
exit $rc
