#!/usr/bin/env bash
# Starts the Windows window under Wine on a virtual X display with a
# coiled-tubing job recording, opens its "Просмотр" by a double-click on the
# row, selects a span of the chart with the mouse, points at a curve, and
# saves a picture of the preview window.
#
#   scripts/windows-preview-screenshot.sh [DPI [PICTURE]]   (96 = 100 %, 144 = 150 %)
#
# The picture defaults to build-windows/preview-win32[-dpiDPI].png. Needs the
# Linux build's job maker (build/tests/app/preview/zet_make_job) and the Windows build
# (scripts/build-windows.sh).
#
# With ZET_SLOW_READS_MS=N (the windows' test hook: every read waits N ms, as
# on a slow stick) the job has a record every 0.1 s (8 MB, read a megabyte
# at a time), and the picture is taken while the chart still fills in, after
# the drag, a zoom key and the pointer's moves were answered.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-screenshot-common.sh
dpi="${1:-96}"
picture="${2:-build-windows/preview-win32.png}"
[ -n "${2:-}" ] || [ "$dpi" = 96 ] || picture="build-windows/preview-win32-dpi$dpi.png"

on_virtual_display preview 1600x1000x24 "$0" "$@"

folder="$ZET_SHOT_FOLDER/записи"
mkdir -p "$folder"
if [ -n "${ZET_SLOW_READS_MS:-}" ]; then
  build/tests/app/preview/zet_make_job "$folder/скважина 12.zet" 100
  export WINEDLLOVERRIDES WINEDEBUG ZET_SLOW_READS_MS
else
  build/tests/app/preview/zet_make_job "$folder/скважина 12.zet"
fi
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
windows_folder="$(windows_path "$folder")"
"$wine" build-windows/src/app/win32/zet-converter.exe "$windows_folder\\скважина 12.zet" &
program=$!

find_main_window "$dpi"
# The first row of the list, at 100 %: the list's top is 39, its header
# about 20 high.
point_main_window 100 68
xdotool click --repeat 2 --delay 80 1

preview="$(timeout 60 xdotool search --sync --name 'Просмотр' | head -1)"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$preview")"
pborder=$(( (WIDTH - 1220 * dpi / 96) / 2 ))
pcaption=$(( HEIGHT - 600 * dpi / 96 - 2 * pborder ))
at() {  # client coordinates at 100 % to the screen's
  echo $(( X + pborder + $1 * dpi / 96 )) $(( Y + pborder + pcaption + $2 * dpi / 96 ))
}
select_on_chart
sleep 0.3
for x in 640 680 700; do
  xdotool mousemove $(at $x 265)
  sleep 0.3
done
if [ -n "${ZET_SLOW_READS_MS:-}" ]; then
  # A zoom by the key, and back: answered while the file is read.
  xdotool key --window "$preview" plus
  sleep 0.3
  xdotool key --window "$preview" Home
  xdotool mousemove $(at 700 265)
  sleep 1
else
  # Wine's GDI+ paints slowly: let the last moves be drawn.
  sleep 3
fi
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$picture"
kill "$program" 2>/dev/null || true
echo "saved $picture"
