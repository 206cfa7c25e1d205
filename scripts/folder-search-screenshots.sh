#!/usr/bin/env bash
# Gives both windows a folder of recordings (40 subfolders, one recording
# each) on their command line, every listing of a folder slowed by the
# windows' test hook (ZET_SLOW_LISTING_MS, app/window/slow_reads.h: as on a
# share or a USB 2 stick), ticks a box while the folder is searched and
# takes a picture mid-search: the list partly filled, the file column's
# title saying so. The Qt window runs on a virtual X display, the Windows
# window under Wine on one.
#
#   scripts/folder-search-screenshots.sh [MS]   (the listing's wait, default 150)
#
# Saves build/folder-search-qt.png and build-windows/folder-search-win32.png.
# Needs the Linux build (build/, with its tests' recording maker) and the
# Windows build (scripts/build-windows.sh); without the latter only the Qt
# picture is taken.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-screenshot-common.sh
wait_ms="${1:-150}"
on_virtual_display folder-search 1280x800x24 "$0" "$@"

folder="$ZET_SHOT_FOLDER/Замеры 2024"
for i in $(seq 1 40); do
  mkdir -p "$folder/скважина $i"
  build/tests/zet_make_recording "$folder/скважина $i/запись $i.zet" 50 8
done
export ZET_SLOW_LISTING_MS="$wait_ms"

# Ticks "Medco (*.mdb)" (client 557,8 at 100 %), then takes the picture of
# the window `window` with its frame's geometry.
tick_and_shoot() {
  local window="$1" picture="$2" left="$3" top="$4"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $(( X + left + 600 )) $(( Y + top + 20 ))
  xdotool click 1
  sleep 0.5
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$picture"
  echo "saved $picture"
}

QT_QPA_PLATFORM=xcb build/src/app/qt/zet-converter "$folder" &
program=$!
window="$(timeout 60 xdotool search --sync --name 'ЗЕТ Конвертер' | head -1)"
sleep 2.5
tick_and_shoot "$window" build/folder-search-qt.png 0 0
kill "$program" 2>/dev/null || true

if [ -x build-windows/src/app/win32/zet-converter.exe ]; then
  "$wine" cmd /c exit 0 >/dev/null 2>&1 || true
  "$wine" build-windows/src/app/win32/zet-converter.exe "$(windows_path "$folder")" &
  program=$!
  find_main_window
  sleep 1.5
  tick_and_shoot "$window" build-windows/folder-search-win32.png "$border" "$(( border + caption ))"
  kill "$program" 2>/dev/null || true
fi
