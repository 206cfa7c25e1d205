#!/usr/bin/env bash
# Pictures of the Windows window's rows after runs that did not go all the
# way, under Wine on a virtual X display (for a person to look at):
#
#   scripts/windows-rows-screenshots.sh stop      a second run over six files, .mdb no longer
#                                                 ticked, stopped at the fourth (rows-after-a-stop.png)
#   scripts/windows-rows-screenshots.sh failure   a corrupt recording third of five and one with
#                                                 a fault at record 2 fourth, converted past, with
#                                                 the message after the run (rows-past-a-failure.png)
#   scripts/windows-rows-screenshots.sh range     a span dragged on the preview, converted
#                                                 alone: the row after its run (rows-of-a-range.png)
#
# The pictures go into build-windows/. Needs the Linux build's recording
# makers (build/tests/zet_make_recording, build/tests/app/preview/zet_make_job)
# and the Windows build (scripts/build-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-screenshot-common.sh
scenario="${1:?stop, failure or range}"
picture="build-windows/rows-after-a-stop.png"
[ "$scenario" = failure ] && picture="build-windows/rows-past-a-failure.png"
[ "$scenario" = range ] && picture="build-windows/rows-of-a-range.png"

on_virtual_display rows 1600x1000x24 "$0" "$@"

folder="$ZET_SHOT_FOLDER/записи"
mkdir -p "$folder"
windows_folder="$(windows_path "$folder")"
files=()
case "$scenario" in
  stop)
    for k in 1 2 3 4 5 6; do
      records=2000
      [ "$k" = 4 ] && records=1500000
      build/tests/zet_make_recording "$folder/part$k.zet" "$records" 16
      files+=("$windows_folder\\part$k.zet")
    done ;;
  failure)
    for k in 1 2 3 4 5; do
      build/tests/zet_make_recording "$folder/запись $k.zet" 2000 16
      files+=("$windows_folder\\запись $k.zet")
    done
    head -c 300 /dev/urandom > "$folder/запись 3.zet"
    # The fourth's record 2 gets a time stamp that is no time (its Time field
    # -1): 16 channels, records of 12 + 16 x 4 bytes after the header and
    # the descriptors.
    printf '\377\377\377\377' | dd of="$folder/запись 4.zet" bs=1 seek=$(( 16 + 16 * 256 + 2 * 76 + 2 )) conv=notrunc 2>/dev/null ;;
  range)
    build/tests/app/preview/zet_make_job "$folder/скважина 12.zet"
    build/tests/zet_make_recording "$folder/скважина 14.zet" 2000 16
    files=("$windows_folder\\скважина 12.zet" "$windows_folder\\скважина 14.zet") ;;
esac
"$wine" build-windows/src/app/win32/zet-converter.exe "${files[@]}" &
program=$!

find_main_window
case "$scenario" in
  stop)
    click 395 20; click 566 20; click 726 20   # all three outputs
    click 148 20                               # "Старт"
    wait_for "$folder/part6.log"
    sleep 1
    click 566 20                               # .mdb no longer
    click 148 20                               # "Старт" again
    wait_for "$folder/part4.6110.~*.partial"
    sleep 0.3
    click 244 20                               # "Стоп"
    sleep 3 ;;
  failure)
    click 395 20; click 726 20                 # .6110 and .log
    click 148 20
    wait_for "$folder/запись 5.log"
    sleep 3 ;;
  range)
    point_main_window 100 68
    xdotool click --repeat 2 --delay 80 1
    preview="$(timeout 60 xdotool search --sync --name 'Просмотр' | head -1)"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$preview")"
    pborder=$(( (WIDTH - 1120) / 2 ))
    pcaption=$(( HEIGHT - 600 - 2 * pborder ))
    at() { echo $(( X + pborder + $1 )) $(( Y + pborder + pcaption + $2 )); }
    select_on_chart
    sleep 0.5
    # "Конвертировать этот интервал": right-aligned with "Весь файл" and
    # "Закрыть" (200 + 80 + 80 wide, 6 apart, 8 from the edge).
    xdotool mousemove $(at $(( 1120 - 8 - 372 + 100 )) 580) click 1
    sleep 1
    click 600 400                              # the main window active again
    click 395 20                               # .6110
    click 148 20
    wait_for "$folder/скважина 14.6110"
    sleep 2 ;;
esac
[ "$scenario" = range ] && sleep 1
import -window root -crop "1000x700+$(( wx - 20 ))+$(( wy - 20 ))" +repage "$picture"
kill "$program" 2>/dev/null || true
ls "$folder"
echo "saved $picture"
