#!/usr/bin/env bash
# Checks a built zet-converter .deb as a user would meet it, without
# installing it into the system: its control data (dpkg-deb -I), lintian,
# then the files unpacked into a throw-away root (dpkg -x): the desktop
# entry (desktop-file-validate), the MIME type (a MIME database built from
# the package alone), the icons, the manual pages (man -l), and the
# installed programs run from there: zetconv --version and a conversion of a
# small recording, and the window started on the offscreen platform.
#
#   scripts/check_package.sh PACKAGE.deb RECORDING_MAKER
# RECORDING_MAKER is the build's zet_make_recording (FILE RECORDS CHANNELS).
set -euo pipefail
deb=$(realpath "$1")
maker=$(realpath "$2")
cd "$(dirname "$0")/.."
version="$(scripts/version.sh)"

# Lintian tags of warning level or above that the README ("The Debian
# package") explains and accepts; any other warning or error fails the
# check. None today: every warning was fixed.
explained_tags=()

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    echo "ok    $what"
  else
    echo "FAIL  $what"
    sed 's/^/      /' "$work/out"
    failures=$((failures + 1))
  fi
}

echo "== $(basename "$deb")"
dpkg-deb -I "$deb" >"$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
check "package name and version" test "$(field Package) $(field Version)" = "zet-converter $version"
check "dependencies found from the shared libraries" \
  sh -c 'printf "%s\n" "$1" | grep -q "libqt6widgets6" && printf "%s\n" "$1" | grep -q "libicu" &&
         printf "%s\n" "$1" | grep -q "libc6"' sh "$(field Depends)"
check "short and long description" \
  sh -c 'test "$(dpkg-deb -f "$1" Description | wc -l)" -ge 5' sh "$deb"
sed -n '/^ Architecture:/,$p' "$work/info" | sed 's/^/      /'

suppress=()
[ ${#explained_tags[@]} -eq 0 ] || suppress=(--suppress-tags "$(IFS=,; echo "${explained_tags[*]}")")
check "lintian: no errors, no unexplained warnings" \
  lintian --fail-on error,warning -I --tag-display-limit 0 "${suppress[@]}" "$deb"
sed 's/^/      /' "$work/out"

root=$work/root
dpkg -x "$deb" "$root"
usr=$root/usr
check "both programs in /usr/bin" test -x "$usr/bin/zetconv" -a -x "$usr/bin/zet-converter"
check "desktop entry valid" desktop-file-validate "$usr/share/applications/zet-converter.desktop"
check "desktop entry: name, %F, icon, MIME type" sh -c '
  f=$1
  grep -qx "Name=ЗЕТ Конвертер" "$f" && grep -qx "Exec=zet-converter %F" "$f" &&
  grep -qx "Icon=zet-converter" "$f" && grep -qx "MimeType=application/x-zet-recording;" "$f" &&
  grep -q "^GenericName=" "$f" && grep -q "^Categories=" "$f"' sh "$usr/share/applications/zet-converter.desktop"

mkdir -p "$work/mime/packages"
cp "$usr/share/mime/packages/zet-converter.xml" "$work/mime/packages/"
check "MIME package: *.zet is application/x-zet-recording" sh -c '
  update-mime-database "$1" && grep -qx "50:application/x-zet-recording:\*.zet" "$1/globs2"' sh "$work/mime"

check "icon: scalable SVG and PNGs of their directory's size" sh -c '
  icons=$1/share/icons/hicolor
  test -s "$icons/scalable/apps/zet-converter.svg" || exit 1
  for size in 16 22 24 32 48 64 128 256; do
    file "$icons/${size}x${size}/apps/zet-converter.png" | grep -q "PNG image data, $size x $size" || exit 1
  done' sh "$usr"

for page in zetconv zet-converter; do
  check "man -l renders $page(1) without warnings" sh -c '
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>&1 >/dev/null) && test -z "$out" &&
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1" | grep -q "^NAME"' sh "$usr/share/man/man1/$page.1.gz"
done
check "README and copyright in /usr/share/doc" \
  test -s "$usr/share/doc/zet-converter/README.md.gz" -a -s "$usr/share/doc/zet-converter/copyright"

check "installed zetconv --version" sh -c 'test "$("$1" --version)" = "zetconv $2"' sh "$usr/bin/zetconv" "$version"
"$maker" "$work/small.zet" 50 8
check "installed zetconv converts a small recording" sh -c '
  cd "$1" && out=$("$2" --6110 --mdb --log small.zet) &&
  test "$out" = "small.6110, small.mdb, small.log" &&
  test "$(stat -c %s small.6110)" -eq $((50 * 40)) && test -s small.mdb &&
  test "$(wc -l < small.log)" -eq 51' \
  sh "$work" "$usr/bin/zetconv"
if command -v mdb-count >/dev/null; then
  check "the database holds 50 rows (mdb-count)" sh -c 'test "$(mdb-count "$1" datalog)" = 50' sh "$work/small.mdb"
fi
check "installed window starts with a file from its command line" sh -c '
  QT_QPA_PLATFORM=offscreen timeout 3 "$1" "$2"; test $? -eq 124' sh "$usr/bin/zet-converter" "$work/small.zet"

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "package checks passed"
