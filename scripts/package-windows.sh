#!/usr/bin/env bash
# Builds the Windows downloads into build-windows/:
#   zet-converter-VERSION-win64.zip        zet-converter.exe, zetconv.exe, a
#                                          Russian README.txt and the report's
#                                          font with its licence in one folder; runs
#                                          from anywhere, a USB stick included
#   zet-converter-VERSION-win64-setup.exe  the installer (NSIS, data/windows/)
#   zet-converter-VERSION-win64.sha256     the SHA-256 sums of both, in the
#                                          form sha256sum -c and
#                                          Get-FileHash read; also printed
#   zet-converter-VERSION-win64-notes.txt  the Windows notes in short, in
#                                          Russian, with the sums: to be
#                                          published beside the downloads
# VERSION is the project's (scripts/version.sh); the README.txt and the
# installer's script come with it from the build (cmake/ZetWindowsPackage.cmake).
#
# The programs are checked first for the hardening their link asks for
# (scripts/check-windows-binaries.sh).
#
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
version="$(scripts/version.sh)"
name="zet-converter-$version-win64"

scripts/build-windows.sh --target zetconv zet-converter zet_windows_icon

dist="build-windows/dist/$name"
rm -rf "$dist"
mkdir -p "$dist"
for program in build-windows/src/app/win32/zet-converter.exe build-windows/src/cli/zetconv.exe; do
  x86_64-w64-mingw32-strip --strip-unneeded -o "$dist/$(basename "$program")" "$program"
done
ZET_LINK_MAPS=build-windows/link-maps scripts/check-windows-binaries.sh "$dist/zet-converter.exe" "$dist/zetconv.exe"
# The report's font, read beside the programs, with its licence (Bitstream
# Vera's, which lets it be shipped with the programs as it is).
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$dist/"
sed 's/$/\r/' /usr/share/doc/fonts-dejavu-core/copyright > "$dist/DejaVu-LICENSE.txt"
# Notepad of every Windows version reads UTF-8 with a byte-order mark and CR LF.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' build-windows/package/README.txt; } > "$dist/README.txt"

rm -f "build-windows/$name.zip"
(cd build-windows/dist && zip -q -r -X "../$name.zip" "$name")

makensis -V2 -INPUTCHARSET UTF8 \
  -DDIST="$PWD/$dist" \
  -DICON="$PWD/build-windows/icons/zet-converter.ico" \
  -DOUTFILE="$PWD/build-windows/$name-setup.exe" \
  build-windows/package/zet-converter.nsi

# The sums, to be published beside the downloads: the programs are not
# signed, so this is how a download is told from a tampered one.
(cd build-windows && sha256sum "$name.zip" "$name-setup.exe" > "$name.sha256")
# The Windows notes (checking the sum, unblocking, SmartScreen) as a short
# text to be published beside the downloads too, with the sums in it; for
# Notepad, UTF-8 with a byte-order mark and CR LF.
{ printf '\xef\xbb\xbf'; { cat build-windows/package/download-notes.txt; echo; sed 's/^/  /' "build-windows/$name.sha256"; } \
    | sed 's/$/\r/'; } > "build-windows/$name-notes.txt"
echo "build-windows/$name.zip"
echo "build-windows/$name-setup.exe"
echo "build-windows/$name-notes.txt"
echo "build-windows/$name.sha256:"
cat "build-windows/$name.sha256"
