#!/usr/bin/env bash
# Shows under Wine, on a virtual X display, three things a Windows user
# meets, each saved as a picture in build-windows/:
#   demo-hand-over.png     a second start of zet-converter.exe with one
#                          recording: it lands in the window already open
#   demo-wildcards.png     zetconv.exe --log "*.zet" in a console window,
#                          converting the two recordings of its folder
#   demo-folder-let-go.png the window after converting from a folder that
#                          has then been renamed while the window stays open
#
#   scripts/windows-demo-screenshots.sh
#
# Needs the Linux build's recording maker (build/tests/zet_make_recording)
# and the Windows build (scripts/build-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-screenshot-common.sh
on_virtual_display demo 1280x800x24 "$0" "$@"

converter="$(windows_path "$PWD/build-windows/src/app/win32/zet-converter.exe")"
zetconv="$(windows_path "$PWD/build-windows/src/cli/zetconv.exe")"
folder="$ZET_SHOT_FOLDER/флешка/записи"
mkdir -p "$folder"
build/tests/zet_make_recording "$folder/скважина 12.zet" 3000 16 >/dev/null
build/tests/zet_make_recording "$folder/скважина 14.zet" 2000 16 >/dev/null
"$wine" cmd /c exit 0 >/dev/null 2>&1 || true

# 1. The window with one recording, then a second start with another.
"$wine" "$converter" "$(windows_path "$folder/скважина 12.zet")" >/dev/null 2>&1 &
find_main_window
"$wine" "$converter" "$(windows_path "$folder/скважина 14.zet")" >/dev/null 2>&1
sleep 1
echo "windows open: $(xdotool search --name 'ЗЕТ Конвертер' | wc -l)"
import -window root build-windows/demo-hand-over.png

# 3. Convert from the folder (Cerberus log), then rename the folder with the
# window still open.
measure_main_window
click 726 20   # "Cerberus (*.log)"
click 148 20   # "Старт"
for _ in $(seq 1 60); do
  [ -f "$folder/скважина 14.log" ] && break
  sleep 0.5
done
sleep 1
renamed="$ZET_SHOT_FOLDER/флешка/записи переименованы"
mv "$folder" "$renamed"
echo "renamed: $(ls "$ZET_SHOT_FOLDER/флешка")"
# Wine lets a Linux rename through anyway; ask Windows' own rename as well.
"$wine" cmd /c ren "$(windows_path "$renamed")" "записи снова" && echo "renamed by cmd: $(ls "$ZET_SHOT_FOLDER/флешка")"
again="$ZET_SHOT_FOLDER/флешка/записи снова"
[ -d "$again" ] || again="$renamed"
xdotool windowactivate "$window" 2>/dev/null || true
sleep 0.5
import -window root build-windows/demo-folder-let-go.png
xdotool windowclose "$window" 2>/dev/null || "$wine" taskkill /f /im zet-converter.exe >/dev/null 2>&1 || true
sleep 1

# 2. zetconv.exe "*.zet" in a fresh copy of the recordings, as typed in cmd
# (the pattern reaches the program unexpanded). Wine's console window draws
# no text here (no Windows console font), so the transcript, captured as
# the program wrote it (UTF-8 to a file), is drawn into the picture instead.
console_folder="$ZET_SHOT_FOLDER/консоль"
mkdir -p "$console_folder"
cp "$again"/*.zet "$console_folder/"
transcript="$ZET_SHOT_FOLDER/transcript.txt"
{
  echo "$(windows_path "$console_folder")> dir /b"
  (cd "$console_folder" && ls -1)
  echo
  echo "$(windows_path "$console_folder")> zetconv.exe --log \"*.zet\" \"nomatch*.zet\""
  (cd "$console_folder" && "$wine" "$zetconv" --log "*.zet" "nomatch*.zet") >"$ZET_SHOT_FOLDER/out.txt" 2>&1 \
    || echo "(exit status $?)" >>"$ZET_SHOT_FOLDER/out.txt"
  tr -d '\r' <"$ZET_SHOT_FOLDER/out.txt"
  echo
  echo "$(windows_path "$console_folder")> dir /b"
  (cd "$console_folder" && ls -1)
} >"$transcript"
cat "$transcript"
convert -background black -fill '#c0c0c0' -font DejaVu-Sans-Mono -pointsize 15 -border 12 -bordercolor black \
  label:"$(sed 's/\\/\\\\/g' "$transcript")" build-windows/demo-wildcards.png
echo "saved build-windows/demo-hand-over.png demo-wildcards.png demo-folder-let-go.png"
