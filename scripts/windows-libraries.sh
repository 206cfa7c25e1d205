#!/usr/bin/env bash
# Cross-builds the C libraries the Windows programs link that Debian has no
# MinGW-w64 build of: libharu (the PDF report) and libxlsxwriter (the Excel
# workbook), both static, from Debian's own source packages (the same
# upstream release and Debian patches as the Linux build's libhpdf-dev and
# libxlsxwriter-dev), with the project's MinGW-w64 toolchain file and the
# zlib of libz-mingw-w64-dev.
#
#   scripts/windows-libraries.sh [PREFIX]
#
# Installs into PREFIX (default build-windows/libraries), which then holds
# lib/libhpdfs.a, lib/libxlsxwriter.a and include/. Run by
# scripts/build-windows.sh; a library already installed there is kept, so a
# second run does nothing. The source packages are fetched with apt-get
# through a sources list and package lists of this script's own (under
# PREFIX/apt), so the machine's apt set-up is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
prefix="${1:-build-windows/libraries}"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
jobs="${ZET_JOBS:-$(nproc)}"
mingw_root=/usr/x86_64-w64-mingw32
zlib_flags=(-DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include")

[ -f "$mingw_root/lib/libz.a" ] || { echo "windows-libraries: $mingw_root/lib/libz.a missing (Debian package libz-mingw-w64-dev)" >&2; exit 1; }

apt_dir="$prefix/apt"
sources_dir="$prefix/sources"
apt_options=(-o Dir::Etc::SourceParts="$apt_dir/sources.list.d" -o Dir::Etc::SourceList=/dev/null
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root)

# A deb-src entry for every deb entry of the machine's Debian sources (same
# URIs, suites, components and key), written once.
apt_ready() {
  [ -f "$apt_dir/ready" ] && return 0
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local found=""
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    grep -q 'debian' "$file" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
    found=1
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb .*debian' /etc/apt/sources.list; then
    grep '^deb .*debian' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' >"$apt_dir/sources.list.d/debian-src.list"
    found=1
  fi
  [ -n "$found" ] || { echo "windows-libraries: no Debian entry in /etc/apt to take the source packages from" >&2; exit 1; }
  apt-get "${apt_options[@]}" update -qq
  touch "$apt_dir/ready"
}

# Unpacks Debian's source package NAME (upstream tarball with Debian's
# patches applied) into $sources_dir/NAME and prints that folder.
source_package() {
  local name="$1"
  local folder="$sources_dir/$name"
  if [ ! -f "$folder/.unpacked" ]; then
    apt_ready
    rm -rf "$folder" "$sources_dir/download-$name"
    mkdir -p "$sources_dir/download-$name"
    (cd "$sources_dir/download-$name" && apt-get "${apt_options[@]}" source --download-only -qq "$name" >&2)
    local tarball
    tarball="$(ls "$sources_dir/download-$name"/"${name}"_*.orig.tar.* | head -n 1)"
    local debian_tarball
    debian_tarball="$(ls "$sources_dir/download-$name"/"${name}"_*.debian.tar.* | head -n 1)"
    mkdir -p "$folder"
    tar -xf "$tarball" -C "$folder" --strip-components=1
    tar -xf "$debian_tarball" -C "$folder"
    if [ -f "$folder/debian/patches/series" ]; then
      local patch_name
      while read -r patch_name _; do
        case "$patch_name" in ''|'#'*) continue ;; esac
        patch -d "$folder" -p1 -s <"$folder/debian/patches/$patch_name" >&2
      done <"$folder/debian/patches/series"
    fi
    touch "$folder/.unpacked"
  fi
  echo "$folder"
}

# Configures, builds and installs one CMake project into $prefix.
cross_build() {
  local folder="$1"
  shift
  cmake -S "$folder" -B "$folder/build-mingw" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW \
    "${zlib_flags[@]}" "$@" >/dev/null
  cmake --build "$folder/build-mingw" -j"$jobs" >/dev/null
  cmake --install "$folder/build-mingw" >/dev/null
}

if [ ! -f "$prefix/lib/libhpdfs.a" ]; then
  echo "windows-libraries: libharu"
  folder="$(source_package libharu)"
  # Debian's patches add the header its autoconf build generates; it would
  # hide the one CMake generates for this build (it names libpng, which this
  # build has not).
  rm -f "$folder/include/hpdf_config.h"
  cross_build "$folder" -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF
  # libharu 2.3.0 installs only what its own install rules name.
  [ -f "$prefix/lib/libhpdfs.a" ] || cp "$folder/build-mingw/src/libhpdfs.a" "$prefix/lib/"
fi

if [ ! -f "$prefix/lib/libxlsxwriter.a" ]; then
  echo "windows-libraries: libxlsxwriter"
  folder="$(source_package libxlsxwriter)"
  cross_build "$folder" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF
fi
