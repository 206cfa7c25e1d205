#!/usr/bin/env bash
# Prints the converter's version, read from the one place it is written:
# project(... VERSION ...) in the top-level CMakeLists.txt.
set -euo pipefail
sed -n 's/^project(.* VERSION \([0-9][0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt"
