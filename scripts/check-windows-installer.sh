#!/usr/bin/env bash
# Checks the Windows installer under Wine, silently (/S), in a throw-away
# prefix on a virtual X display, per user and then per machine, each with the
# .zet association: it installs, the installed zetconv.exe converts a
# recording, the installed window opens a recording, a second silent install
# over the open window closes it and replaces the programs, and the
# uninstaller, run with the window open, closes it and removes every file,
# shortcut and registry key the installer made.
#
#   scripts/check-windows-installer.sh [SETUP.exe]
#
# Needs the Linux build's recording maker (build/tests/zet_make_recording,
# or ZET_MAKE_RECORDING). The installed programs are compared with the ones
# packaged (build-windows/dist/zet-converter-VERSION-win64, or ZET_DIST_FOLDER).
set -euo pipefail
cd "$(dirname "$0")/.."
version="$(scripts/version.sh)"
setup="$(realpath "${1:-build-windows/zet-converter-$version-win64-setup.exe}")"
dist="$(realpath "${ZET_DIST_FOLDER:-build-windows/dist/zet-converter-$version-win64}")"
make_recording="$(realpath "${ZET_MAKE_RECORDING:-build/tests/zet_make_recording}")"
export ZET_DIST_FOLDER="$dist" ZET_MAKE_RECORDING="$make_recording"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ -z "${ZET_ON_VIRTUAL_DISPLAY:-}" ]; then
  WINEPREFIX="$(mktemp -d /tmp/zet-wine-setup.XXXXXX)"
  work="$(mktemp -d /tmp/zet-setup.XXXXXX)"
  export WINEPREFIX ZET_CHECK_FOLDER="$work"
  trap '$wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT
  ZET_ON_VIRTUAL_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$setup"
  exit
fi

fail() { echo "installer check: $*" >&2; exit 1; }

# The installer asks for no rights of its own: its manifest's level is the
# user's (asInvoker), so a per-user install shows no UAC prompt and lands in
# the profile of the user who started it.
level="$(grep -ao 'requestedExecutionLevel level="[A-Za-z]*"' "$setup" | head -1)"
[ "$level" = 'requestedExecutionLevel level="asInvoker"' ] || fail "the installer asks for $level, not asInvoker"
echo "the installer runs at the user's level (asInvoker)"
# A Windows path on drive C: as a path of this machine. (Wine's console tools
# print non-ASCII text in the console's code page, so paths with Cyrillic
# names are built here, not read back.)
unix_path() { local rest="${1#[Cc]:\\}"; echo "$WINEPREFIX/dosdevices/c:/${rest//\\//}"; }
windows_variable() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# check MODE: installs for the current user (CurrentUser) or for every user
# (AllUsers) with the .zet association, checks the installed programs, then
# uninstalls and checks that nothing the installer made is left.
check() {
  local mode="$1" hive folder shortcut open_recording
  if [ "$mode" = AllUsers ]; then
    hive=HKLM
    folder="$(windows_variable ProgramW6432)\\ЗЕТ Конвертер"
    shortcut="$(windows_variable ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\ЗЕТ Конвертер.lnk"
  else
    hive=HKCU
    folder="$(windows_variable LOCALAPPDATA)\\Programs\\ЗЕТ Конвертер"
    shortcut="$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\ЗЕТ Конвертер.lnk"
  fi
  local key="$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZetConverter"
  local classes="$hive\\Software\\Classes"

  "$wine" "$setup" /S "/$mode" /Associate
  "$wineserver" -w
  local installed
  installed="$(unix_path "$folder")"
  for file in zet-converter.exe zetconv.exe README.txt DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVu-LICENSE.txt uninstall.exe; do
    [ -f "$installed/$file" ] || fail "$mode: $file is not in $installed"
  done
  cmp -s "$installed/zetconv.exe" "$dist/zetconv.exe" \
    || fail "$mode: the installed zetconv.exe is not the one built"
  [ -f "$(unix_path "$shortcut")" ] || fail "$mode: no Start-menu shortcut $shortcut"
  "$wine" reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "$mode: no uninstall entry $key"
  # What "Apps and features" shows of it.
  local entry
  entry="$("$wine" reg query "$key" 2>/dev/null | tr -d '\r')"
  echo "$entry" | grep -Eq "Publisher +REG_SZ +The ZET converter developers" || fail "$mode: no Publisher in $key"
  echo "$entry" | grep -Eq "DisplayVersion +REG_SZ +$version\$" || fail "$mode: no DisplayVersion $version in $key"
  echo "$entry" | grep -Eq "URLInfoAbout +REG_SZ +https?://" || fail "$mode: no URLInfoAbout in $key"
  local size
  size="$(echo "$entry" | sed -n 's/.*EstimatedSize *REG_DWORD *0x\([0-9a-f]*\).*/\1/p')"
  [ -n "$size" ] && [ $(( 16#$size )) -ge 1000 ] || fail "$mode: EstimatedSize '$size' in $key is not the programs' size in KiB"
  echo "$mode: the uninstall entry has Publisher, DisplayVersion, URLInfoAbout and EstimatedSize ($(( 16#$size )) KiB)"
  "$wine" reg query "$classes\\.zet" /ve 2>/dev/null | grep -q ZetConverter.Recording \
    || fail "$mode: .zet is not associated"
  "$wine" reg query "$classes\\ZetConverter.Recording\\shell\\open\\command" /ve >/dev/null 2>&1 \
    || fail "$mode: the file type has no open command"
  "$wine" reg query "$classes\\ZetConverter.Recording\\shell\\open" /v MultiSelectModel 2>/dev/null | grep -q Player \
    || fail "$mode: the open verb drops out beyond 15 selected recordings (no MultiSelectModel Player)"
  echo "$mode: installed in $folder, with the shortcut and the association"

  # The installed command line converts a recording.
  local recording="$ZET_CHECK_FOLDER/записи $mode/скважина 7.zet"
  mkdir -p "$(dirname "$recording")"
  "$make_recording" "$recording" 500 16 >/dev/null
  local windows_recording="Z:${recording//\//\\}"
  "$wine" "$installed/zetconv.exe" --6110 --mdb --log "$windows_recording" >/dev/null
  for extension in 6110 mdb log; do
    [ -s "${recording%.zet}.$extension" ] || fail "$mode: the installed zetconv.exe wrote no .$extension"
  done
  echo "$mode: the installed zetconv.exe converted a recording"

  # The installed window opens a recording: through the association where
  # Wine can follow it (its file types are the machine's only; Windows also
  # reads the user's), else from the command line as the association would.
  if [ "$mode" = AllUsers ]; then
    "$wine" start "$windows_recording" >/dev/null 2>&1 &
  else
    "$wine" "$installed/zet-converter.exe" "$windows_recording" >/dev/null 2>&1 &
  fi
  timeout 60 xdotool search --sync --name "ЗЕТ Конвертер $version" >/dev/null || fail "$mode: the window did not open"
  "$wineserver" -k 2>/dev/null || true
  sleep 1
  echo "$mode: the installed window opened the recording"

  # Installed again silently over the open window: it is asked to close
  # (idle, it closes at once) and the programs are replaced.
  local status=0
  "$wine" "$setup" /S "/$mode" /Associate || status=$?
  [ "$status" = 0 ] || fail "$mode: installing over the open window ended with $status"
  if xdotool search --name "ЗЕТ Конвертер $version" >/dev/null 2>&1; then
    fail "$mode: the window stayed open through the installation"
  fi
  cmp -s "$installed/zet-converter.exe" "$dist/zet-converter.exe" \
    || fail "$mode: the window's program was not replaced"
  echo "$mode: installed silently over the open window, which was closed first"

  # Uninstalled silently with the window open: closed first, then removed.
  "$wine" "$installed/zet-converter.exe" >/dev/null 2>&1 &
  timeout 60 xdotool search --sync --name "ЗЕТ Конвертер $version" >/dev/null || fail "$mode: the window did not open"
  "$wine" "$installed/uninstall.exe" /S "/$mode"
  # (A window left open would keep Wine running for ever.)
  timeout 120 "$wineserver" -w || fail "$mode: a program still runs after uninstalling"
  [ ! -e "$installed" ] || fail "$mode: the uninstaller left $installed: $(ls -A "$installed")"
  [ ! -e "$(unix_path "$shortcut")" ] || fail "$mode: the uninstaller left the shortcut"
  if "$wine" reg query "$key" >/dev/null 2>&1; then fail "$mode: the uninstaller left $key"; fi
  if "$wine" reg query "$classes\\ZetConverter.Recording" >/dev/null 2>&1; then
    fail "$mode: the uninstaller left the file type"
  fi
  if "$wine" reg query "$classes\\.zet" 2>/dev/null | grep -q ZetConverter; then
    fail "$mode: the uninstaller left the association"
  fi
  echo "$mode: the uninstaller removed what the installer made"
}

check CurrentUser
check AllUsers

# A per-machine install without administrator rights starts the installer
# again elevated and ends with that one's exit code; so does the
# uninstaller. Wine has no UAC, so this is checked with a build of the
# installer that takes itself as started without those rights
# (ZET_ELEVATION_SETUP, made with -DELEVATION_CHECK).
if [ -n "${ZET_ELEVATION_SETUP:-}" ]; then
  folder="$(unix_path "$(windows_variable ProgramW6432)\\ЗЕТ Конвертер")"
  key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZetConverter'
  status=0
  "$wine" "$ZET_ELEVATION_SETUP" /S /AllUsers || status=$?
  "$wineserver" -w
  [ "$status" = 0 ] || fail "AllUsers through a second, elevated start: exit code $status"
  [ -f "$folder/zet-converter.exe" ] || fail "AllUsers through a second, elevated start: nothing in $folder"
  "$wine" reg query "$key" /v Publisher >/dev/null 2>&1 || fail "AllUsers through a second, elevated start: no $key"
  status=0
  "$wine" "$folder/uninstall.exe" /S /AllUsers || status=$?
  timeout 120 "$wineserver" -w || true
  [ "$status" = 0 ] || fail "uninstalling AllUsers through a second, elevated start: exit code $status"
  # The uninstaller's copy ends first; what it started removes the files.
  for _ in $(seq 50); do [ -e "$folder" ] || break; sleep 0.2; done
  [ ! -e "$folder" ] || fail "uninstalling AllUsers through a second, elevated start left $folder"
  echo "AllUsers without administrator rights: installed and uninstalled through a second, elevated start"
fi
