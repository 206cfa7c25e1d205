#!/usr/bin/env bash
# Cross-builds the Windows programs (zetconv.exe and the tests) into
# build-windows/ with Debian's MinGW-w64, and with --test runs the tests
# under Wine in a throw-away prefix.
#
#   scripts/build-windows.sh [--test] [cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=""
if [ "${1:-}" = "--test" ]; then
  run_tests=1
  shift
fi
jobs="${ZET_JOBS:-$(nproc)}"

cmake -S . -B build-windows \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release \
  -DZET_BUILD_GUI=OFF -DZET_BUILD_BENCH=OFF \
  -DZET_WERROR="${ZET_WERROR:-OFF}" >/dev/null
cmake --build build-windows -j"$jobs" "$@"

if [ -n "$run_tests" ]; then
  # A prefix of its own for every run: nothing of the machine's Wine set-up
  # (or of an earlier run) reaches the tests.
  WINEPREFIX="$(mktemp -d /tmp/zet-wine.XXXXXX)"
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  /usr/lib/wine/wine64 cmd /c exit 0 >/dev/null 2>&1 || true
  ctest --test-dir build-windows --output-on-failure -j"$jobs"
fi
