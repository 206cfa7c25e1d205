# shellcheck shell=bash
# Sourced by the scripts that take pictures of the Windows programs under
# Wine on a virtual X display (windows-screenshot.sh,
# windows-preview-screenshot.sh, windows-rows-screenshots.sh,
# windows-demo-screenshots.sh, folder-search-screenshots.sh): Wine's
# settings, the start of the calling script again on a virtual display
# with a Wine prefix and a work folder of its own, and the main window's
# place on the screen and clicks in it.
#
#   cd "$(dirname "$0")/.." && source scripts/windows-screenshot-common.sh
#   on_virtual_display NAME SCREEN "$0" "$@"   # e.g. shot 1600x1000x24
#   ...                                         # now on the display: $ZET_SHOT_FOLDER
#   "$wine" build-windows/src/app/win32/zet-converter.exe ... &
#   find_main_window [DPI]; click 148 20        # "Старт"

# shellcheck disable=SC2034  # used by the scripts that source this one
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Outside the virtual display, starts the script (its path and arguments
# after NAME and SCREEN) on one of SCREEN (width x height x depth) with a
# Wine prefix of its own and ZET_SHOT_FOLDER, an empty work folder, both
# named after NAME in /tmp and removed when it ends, and ends with its
# status; on the display, returns at once.
on_virtual_display() {
  local name="$1" screen="$2"
  shift 2
  [ -z "${ZET_ON_VIRTUAL_DISPLAY:-}" ] || return 0
  WINEPREFIX="$(mktemp -d "/tmp/zet-wine-$name.XXXXXX")"
  ZET_SHOT_FOLDER="$(mktemp -d "/tmp/zet-$name.XXXXXX")"
  export WINEPREFIX ZET_SHOT_FOLDER
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$ZET_SHOT_FOLDER"' EXIT
  local status=0
  ZET_ON_VIRTUAL_DISPLAY=1 xvfb-run -a -s "-screen 0 $screen" "$@" || status=$?
  exit "$status"
}

# A Linux path as Wine's Windows programs name it (drive Z:).
windows_path() { echo "Z:$(echo "$1" | tr / '\\')"; }

# Waits for the converter's main window (a minute at most), then measures it.
find_main_window() {
  window="$(timeout 60 xdotool search --sync --name 'ЗЕТ Конвертер' | head -1)"
  sleep 1
  measure_main_window "${1:-96}"
}

# The main window's place at DPI (96 = 100 %): wx and wy, its X window's
# corner, and border and caption, its frame (the X window holds it: border
# on three sides, caption on top; the client area is 839 x 541 at 100 %).
measure_main_window() {
  shot_dpi="${1:-96}"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  wx=$X wy=$Y
  border=$(( (WIDTH - 839 * shot_dpi / 96) / 2 ))
  caption=$(( HEIGHT - 541 * shot_dpi / 96 - 2 * border ))
}

# Moves the pointer to the main window's client point X Y (at 100 %).
point_main_window() {
  xdotool mousemove $(( wx + border + $1 * shot_dpi / 96 )) $(( wy + border + caption + $2 * shot_dpi / 96 ))
}

# Clicks the main window's client point X Y (at 100 %).
click() {
  point_main_window "$1" "$2"
  xdotool click 1
  sleep 0.3
}

# Drags a selection across the preview's chart, from about a quarter of it
# to about a half, through the caller's at(X, Y): the preview's client point
# (at 100 %) on the screen.
select_on_chart() {
  xdotool mousemove $(at 330 200)
  xdotool mousedown 1
  for x in 380 440 500 560; do
    xdotool mousemove $(at $x 210)
    sleep 0.1
  done
  xdotool mouseup 1
}

# Waits for a file matching PATTERN (a shell pattern: an unfinished output
# has a name of its run's own) for a minute at most.
wait_for() {
  for _ in $(seq 1 240); do
    compgen -G "$1" >/dev/null && return 0
    sleep 0.25
  done
  echo "no $1" >&2
}
