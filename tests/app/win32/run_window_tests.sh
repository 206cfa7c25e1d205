#!/usr/bin/env bash
# Runs the Windows window's tests under Wine on a virtual X display.
#
#   run_window_tests.sh DPI TESTS.exe ZETCONV.exe [gtest arguments...]
#
# Each run gets a throw-away Wine prefix of its own, with the display scale
# DPI (96 = 100 %, 120 = 125 %, 144 = 150 %), so the window is checked as
# Windows lays it out there, and no other test's Wine processes (started
# without a display) share its desktop. The prefix is set up on the display
# the tests use: Wine keeps the screen size it saw when the prefix was made.
# Each DPI looks for a free display from a number of its own, so runs started
# together do not race for the same one.
set -euo pipefail
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ -z "${ZET_ON_VIRTUAL_DISPLAY:-}" ]; then
  dpi="$1"
  WINEPREFIX="$(mktemp -d /tmp/zet-wine-window.XXXXXX)"
  export WINEPREFIX
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  ZET_ON_VIRTUAL_DISPLAY=1 xvfb-run -a -n $((100 + dpi)) -s "-screen 0 1600x1000x24" "$0" "$@"
  exit
fi

dpi="$1" tests="$2" zetconv="$3"
shift 3
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$wine" "$tests" "$zetconv" "$@"
