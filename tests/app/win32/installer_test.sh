#!/usr/bin/env bash
# Builds the installer from the programs of this build, as
# scripts/package-windows.sh does, and checks it under Wine with
# scripts/check-windows-installer.sh: silent installs per user and per
# machine, over an open window, and silent uninstalls with a window open;
# and a per-machine install and uninstall through a second, elevated start.
#
#   installer_test.sh SOURCE_DIR ZET-CONVERTER.exe ZETCONV.exe ICON.ico MAKE_RECORDING WORK_DIR PACKAGE_DIR
#
# PACKAGE_DIR holds the build's installer script and README.txt, with the
# version filled in.
set -euo pipefail
source_dir="$1" converter="$2" zetconv="$3" icon="$4" make_recording="$5" work="$6" package="$7"
version="$("$source_dir/scripts/version.sh")"
dist="$work/dist/zet-converter-$version-win64"
rm -rf "$work"
mkdir -p "$dist"
for program in "$converter" "$zetconv"; do
  x86_64-w64-mingw32-strip --strip-unneeded -o "$dist/$(basename "$program")" "$program"
done
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' "$package/README.txt"; } > "$dist/README.txt"
# The report's font and its licence, as scripts/package-windows.sh ships them.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$dist/"
sed 's/$/\r/' /usr/share/doc/fonts-dejavu-core/copyright > "$dist/DejaVu-LICENSE.txt"
makensis -V2 -INPUTCHARSET UTF8 -DDIST="$dist" -DICON="$icon" -DOUTFILE="$work/zet-converter-$version-win64-setup.exe" \
  "$package/zet-converter.nsi"
# The same installer taking itself as started without administrator rights
# (Wine has no UAC): its per-machine install goes through a second start.
makensis -V2 -INPUTCHARSET UTF8 -DELEVATION_CHECK -DDIST="$dist" -DICON="$icon" \
  -DOUTFILE="$work/elevation-check-setup.exe" "$package/zet-converter.nsi"
ZET_DIST_FOLDER="$dist" ZET_MAKE_RECORDING="$make_recording" ZET_ELEVATION_SETUP="$work/elevation-check-setup.exe" \
  "$source_dir/scripts/check-windows-installer.sh" "$work/zet-converter-$version-win64-setup.exe"
