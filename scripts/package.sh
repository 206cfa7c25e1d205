#!/usr/bin/env bash
# Builds the Debian package into build-deb/ (zet-converter_VERSION_ARCH.deb)
# and prints its path. A build of its own: Debian's hardening and
# optimisation flags (dpkg-buildflags), only the two programs and their
# data, no tests or benchmarks. Needs the packages in scripts/dependencies.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-deb
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=None -DZET_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_STRIP="$PWD/scripts/strip-for-package.sh" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target zetconv zetconv-gui zet_install_data >/dev/null
rm -f "$dir"/*.deb
if ! (cd "$dir" && cpack -G DEB >cpack.log 2>&1); then
  cat "$dir/cpack.log" >&2
  exit 1
fi
ls "$PWD/$dir"/*.deb
