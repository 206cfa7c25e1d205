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
source scripts/windows-screenshot-common.sh
dpi="${1:-96}"
picture="build-windows/zet-converter-after-run.png"
[ "$dpi" = 96 ] || picture="build-windows/zet-converter-after-run-dpi$dpi.png"

on_virtual_display shot 1600x1000x24 "$0" "$@"

folder="$ZET_SHOT_FOLDER/записи"
mkdir -p "$folder"
build/tests/zet_make_recording "$folder/скважина 12.zet" 20000 16
build/tests/zet_make_recording "$folder/скважина 14.zet" 5000 16
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
windows_folder="$(windows_path "$folder")"
"$wine" build-windows/src/app/win32/zet-converter.exe "$windows_folder\\скважина 12.zet" "$windows_folder\\скважина 14.zet" &
program=$!

find_main_window "$dpi"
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
