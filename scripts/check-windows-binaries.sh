#!/usr/bin/env bash
# Reads back from the Windows programs what their link asked for:
# ASLR with high-entropy addresses, no-execute data, terminal-server aware,
# subsystem version 6.0, a version resource and a manifest; that the
# window imports none of the DPI functions of Windows 10 1607 (it loads them
# at run time, so 1507 and 1511 start it); and, from each program's link
# map, that its code was compiled with stack canaries
# (-fstack-protector-strong: __stack_chk_fail pulled in) and the checked
# copies of _FORTIFY_SOURCE=2 (a __*_chk function pulled in). The imports of
# both are listed.
#
#   ZET_LINK_MAPS=build-windows/link-maps scripts/check-windows-binaries.sh zet-converter.exe zetconv.exe ...
set -euo pipefail
objdump=x86_64-w64-mingw32-objdump
status=0
fail() { echo "$1: $2" >&2; status=1; }

for program in "$@"; do
  headers="$("$objdump" -p "$program")"
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE; do
    grep -qw "$flag" <<<"$headers" || fail "$program" "DllCharacteristics lack $flag"
  done
  grep -Eq '^MajorSubsystemVersion[[:space:]]+6$' <<<"$headers" || fail "$program" "subsystem version is not 6.x"
  grep -Eq '^MinorSubsystemVersion[[:space:]]+0$' <<<"$headers" || fail "$program" "subsystem version is not 6.0"
  for function in GetDpiForWindow AdjustWindowRectExForDpi GetSystemMetricsForDpi; do
    if grep -Eq "[[:space:]]$function\$" <<<"$headers"; then
      fail "$program" "imports $function (Windows 10 1607 and later only)"
    fi
  done
  # Resource texts are UTF-16: the version block's key and the manifest.
  grep -aqP 'O\x00r\x00i\x00g\x00i\x00n\x00a\x00l\x00F\x00i\x00l\x00e\x00n\x00a\x00m\x00e' "$program" \
    || fail "$program" "no version resource"
  grep -aq 'requestedExecutionLevel level="asInvoker"' "$program" || fail "$program" "no manifest"
  map="${ZET_LINK_MAPS:-$(dirname "$program")}/$(basename "${program%.exe}").map"
  if [ ! -f "$map" ]; then
    fail "$program" "no link map $map to read the compiler's hardening from"
  else
    grep -q '(__stack_chk_fail)' "$map" || fail "$program" "not compiled with -fstack-protector-strong"
    grep -Eq '\(__[a-z]+_chk\)' "$map" || fail "$program" "not compiled with _FORTIFY_SOURCE=2"
  fi
  echo "$(basename "$program") imports: $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort -u | tr '\n' ' ')"
done
[ "$status" = 0 ] && echo "checked: $*"
exit "$status"
