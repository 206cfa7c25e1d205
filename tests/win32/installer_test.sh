#!/usr/bin/env bash
# Builds the installer from the programs of this build, as
# scripts/package-windows.sh does, and checks it under Wine with
# scripts/check-windows-installer.sh: silent installs per user and per
# machine, over an open window, and silent uninstalls with a window open.
#
#   installer_test.sh SOURCE_DIR ZET-CONVERTER.exe ZETCONV.exe ICON.ico MAKE_RECORDING WORK_DIR
set -euo pipefail
source_dir="$1" converter="$2" zetconv="$3" icon="$4" make_recording="$5" work="$6"
dist="$work/dist/zet-converter-1.0.3-win64"
rm -rf "$work"
mkdir -p "$dist"
for program in "$converter" "$zetconv"; do
  x86_64-w64-mingw32-strip --strip-unneeded -o "$dist/$(basename "$program")" "$program"
done
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' "$source_dir/data/windows/README.txt"; } > "$dist/README.txt"
makensis -V2 -INPUTCHARSET UTF8 -DDIST="$dist" -DICON="$icon" -DOUTFILE="$work/zet-converter-1.0.3-win64-setup.exe" \
  "$source_dir/data/windows/zet-converter.nsi"
ZET_DIST_FOLDER="$dist" ZET_MAKE_RECORDING="$make_recording" \
  "$source_dir/scripts/check-windows-installer.sh" "$work/zet-converter-1.0.3-win64-setup.exe"
