# Debian packages the project needs, and how they get installed.
# Sourced by ./run and ./test; installs only what is missing.

ZET_RUNTIME_PACKAGES=(
  cmake g++ make pkg-config
  libicu-dev gettext
  qt6-base-dev qt6-translations-l10n libgl-dev
  fonts-dejavu-core
  librsvg2-bin
  libhpdf-dev libxlsxwriter-dev zlib1g-dev
)
ZET_TEST_PACKAGES=(
  "${ZET_RUNTIME_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  mdbtools nlohmann-json3-dev locales
  clang libclang-rt-14-dev
  icoutils
  dpkg-dev lintian desktop-file-utils shared-mime-info man-db file
  # The Windows cross build: only the 64-bit "posix" MinGW-w64 compiler (the
  # mingw-w64 package would bring all four), Wine to run its tests, and
  # GoogleTest's sources to build them with.
  g++-mingw-w64-x86-64-posix wine64 googletest
  # zlib for it; libharu and libxlsxwriter are cross-built from Debian's
  # source packages (scripts/windows-libraries.sh).
  libz-mingw-w64-dev
  # Reading the PDF report back: pdftotext, pdffonts, pdftoppm.
  poppler-utils
  # Reading the Excel workbook back (/usr/bin/python3 with openpyxl).
  python3-openpyxl
  # The Windows window's tests and the installer check: a virtual X display
  # for Wine's windows, clicks; the installer (makensis) and the zip.
  xvfb xauth xdotool nsis zip
)

zet_install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The npm package mdb-reader, an independent reader of .mdb files for tests.
# Node.js comes from Debian only where the machine has none of its own.
zet_install_npm_readers() {
  [ -f tests/readers/package.json ] || return 0
  command -v node >/dev/null || zet_install_packages nodejs
  command -v npm >/dev/null || zet_install_packages npm
  if [ ! -d tests/readers/node_modules/mdb-reader ]; then
    (cd tests/readers && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
