#!/usr/bin/env bash
# The Excel workbook made by the Windows build under Wine and by the Linux
# build from the same recordings, under one SOURCE_DATE_EPOCH: the same
# bytes, and so the same cells (read with openpyxl when there is one, to
# name the first cell that differs).
#
#   same_workbook.sh WORKBOOK_EXE LINUX_WORKBOOK_TOOL LINUX_MAKE_JOB READER SCRATCH
# Runs in the WINEPREFIX the caller set up; Wine is /usr/lib/wine/wine64.
set -euo pipefail
exe=$1 linux=$2 make_job=$3 reader=$4 scratch=$5
wine=/usr/lib/wine/wine64

rm -rf "$scratch"
mkdir -p "$scratch/Папка"
cd "$scratch"
export SOURCE_DATE_EPOCH=1709280000
# A five-hour job one record each 10 s, and a range of it.
"$make_job" job.zet 10000 300
status=0
compare() {
  local name=$1 linux_out=$2 wine_out=$3
  shift 3
  "$linux" job.zet "$linux_out" "$@"
  "$wine" "$exe" job.zet "$wine_out" "$@"
  if cmp "$linux_out" "$wine_out"; then
    echo "same bytes: $name ($(stat -c %s "$linux_out") bytes)"
  else
    echo "differs: $name"
    if [ -x /usr/bin/python3 ]; then
      diff <(/usr/bin/python3 "$reader" "$linux_out") <(/usr/bin/python3 "$reader" "$wine_out") | head -c 2000 || true
    fi
    status=1
  fi
}
compare job linux-job.xlsx wine-job.xlsx
compare range linux-range.xlsx wine-range.xlsx 600 1199
# A folder whose name is not ASCII: the Windows build's libxlsxwriter opens
# narrow names in the ANSI code page.
compare "a folder named in Cyrillic" "Папка/linux-книга.xlsx" "Папка/wine-книга.xlsx"
exit $status
