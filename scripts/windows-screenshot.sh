#!/usr/bin/env bash
# Starts the Windows window (build-windows/src/app/win32/zet-converter.exe) under
# Wine on a virtual X display with two recordings on its command line, ticks
# the three outputs, presses "Старт", and once the run has finished saves a
# picture of the screen as build-windows/zet-converter-after-run.png.
#
#   scripts/windows-screenshot.sh [DPI]      (96 = 100 %, 144 = 150 %)
#
# Needs the Linux build's recording maker (build/tests/zet_make_recording)
# and the Windows build (scripts/build-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
dpi="${1:-96}"
picture="build-windows/zet-converter-after-run.png"
[ "$dpi" = 96 ] || picture="build-windows/zet-converter-after-run-dpi$dpi.png"

if [ -z "${ZET_ON_VIRTUAL_DISPLAY:-}" ]; then
  WINEPREFIX="$(mktemp -d /tmp/zet-wine-shot.XXXXXX)"
  export WINEPREFIX
  work="$(mktemp -d /tmp/zet-shot.XXXXXX)"
  export ZET_SHOT_FOLDER="$work"
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT
  ZET_ON_VIRTUAL_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
  exit
fi

folder="$ZET_SHOT_FOLDER/записи"
mkdir -p "$folder"
build/tests/zet_make_recording "$folder/скважина 12.zet" 20000 16
build/tests/zet_make_recording "$folder/скважина 14.zet" 5000 16
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
windows_folder="Z:$(echo "$folder" | tr / '\\')"
"$wine" build-windows/src/app/win32/zet-converter.exe "$windows_folder\\скважина 12.zet" "$windows_folder\\скважина 14.zet" &
program=$!

window="$(timeout 60 xdotool search --sync --name 'ЗЕТ Конвертер' | head -1)"
sleep 1
# The X window holds the frame: border on three sides, caption on top.
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(( (WIDTH - 839 * dpi / 96) / 2 ))
caption=$(( HEIGHT - 541 * dpi / 96 - 2 * border ))
click() {  # client coordinates at 100 %
  xdotool mousemove $(( X + border + $1 * dpi / 96 )) $(( Y + border + caption + $2 * dpi / 96 )) click 1
  sleep 0.3
}
click 395 20   # " ЗЕТ 61-10 (*.6110)"
click 566 20   # "Medco (*.mdb)"
click 726 20   # "Cerberus (*.log)"
click 148 20   # "Старт"
for _ in $(seq 1 120); do
  [ -f "$folder/скважина 14.log" ] && break
  sleep 0.5
done
sleep 2
import -window root "$picture"
kill "$program" 2>/dev/null || true
ls "$folder"
echo "saved $picture"
