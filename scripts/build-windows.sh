#!/usr/bin/env bash
# Cross-builds the Windows programs (zetconv.exe and the tests) into
# build-windows/ with Debian's MinGW-w64; with --test also runs the tests
# under Wine, in a throw-away prefix.
#
#   scripts/build-windows.sh [--test] [cmake --build arguments...]
#
# The comparison with the Linux zetconv needs a Linux build: ZET_LINUX_BUILD_DIR
# (default build/, when it holds zetconv). Packages: mingw-w64, wine64 and
# googletest (scripts/dependencies.sh); libharu and libxlsxwriter are
# cross-built first by scripts/windows-libraries.sh (libz-mingw-w64-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=""
if [ "${1:-}" = "--test" ]; then
  run_tests=1
  shift
fi
jobs="${ZET_JOBS:-$(nproc)}"
linux_build="${ZET_LINUX_BUILD_DIR:-build}"
[ -x "$linux_build/src/cli/zetconv" ] && linux_build="$(cd "$linux_build" && pwd)" || linux_build=""

# Wine shows the user's regional formats only for a locale the host has.
locale_path=""
if [ -n "$run_tests" ] && ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  locale_path="$PWD/build-windows/test-locales"
  if [ ! -d "$locale_path/ru_RU.UTF-8" ]; then
    mkdir -p "$locale_path"
    localedef -i ru_RU -f UTF-8 "$locale_path/ru_RU.UTF-8" || true
  fi
fi

ZET_JOBS="$jobs" scripts/windows-libraries.sh build-windows/libraries

cmake -S . -B build-windows \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release \
  -DZET_WERROR="${ZET_WERROR:-OFF}" \
  -DZET_LINUX_BUILD_DIR="$linux_build" \
  -DZET_WINDOWS_LIBRARIES="$PWD/build-windows/libraries" \
  -DZET_TEST_LOCPATH="$locale_path" >/dev/null
cmake --build build-windows -j"$jobs" "$@"

if [ -n "$run_tests" ]; then
  # A prefix of its own for every run: nothing of the machine's Wine set-up
  # (or of an earlier run) reaches the tests. Wine's loader is used directly
  # (the wine64 package without recommends has no /usr/bin/wine).
  WINEPREFIX="$(mktemp -d /tmp/zet-wine.XXXXXX)"
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  started=$(date +%s)
  /usr/lib/wine/wine64 cmd /c exit 0 >/dev/null 2>&1 || true
  echo "Wine prefix ready in $(( $(date +%s) - started )) s"
  ctest --test-dir build-windows --output-on-failure -j"$jobs"
fi
