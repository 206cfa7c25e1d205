#!/usr/bin/env bash
# Runs the Windows window's tests under Wine on a virtual X display.
#
#   run_window_tests.sh DPI TESTS.exe ZETCONV.exe [gtest arguments...]
#
# DPI 96 runs in the Wine prefix of the environment (WINEPREFIX). Any other
# DPI (120 = 125 %, 144 = 150 %) gets a throw-away prefix of its own with
# that display scale, so the window is checked as Windows lays it out there.
# The prefix is set up on the same display the tests use: Wine keeps the
# screen size it saw when the prefix was made.
set -euo pipefail
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ -z "${ZET_ON_VIRTUAL_DISPLAY:-}" ]; then
  dpi="$1"
  if [ "$dpi" != 96 ]; then
    WINEPREFIX="$(mktemp -d /tmp/zet-wine-dpi.XXXXXX)"
    export WINEPREFIX
    trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  fi
  ZET_ON_VIRTUAL_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
  exit
fi

dpi="$1" tests="$2" zetconv="$3"
shift 3
if [ "$dpi" != 96 ]; then
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
fi
"$wine" "$tests" "$zetconv" "$@"
