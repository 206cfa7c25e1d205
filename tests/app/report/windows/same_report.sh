#!/usr/bin/env bash
# The job report made by the Windows build under Wine and by the Linux build
# from the same recordings, under one SOURCE_DATE_EPOCH: the same bytes.
#
#   same_report.sh REPORT_EXE LINUX_REPORT_TOOL LINUX_MAKE_JOB SCRATCH
# Runs in the WINEPREFIX the caller set up; Wine is /usr/lib/wine/wine64.
set -euo pipefail
exe=$1 linux=$2 make_job=$3 scratch=$4
wine=/usr/lib/wine/wine64

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
export SOURCE_DATE_EPOCH=1709280000
# A five-hour job with two inputs not valid for a while, and a seven-hour
# one (the overview and further chart pages).
"$make_job" job.zet 10000 300 "0:95-104,7:200-203.5"
"$make_job" long.zet 30000 420
status=0
compare() {
  local name=$1
  shift
  "$linux" "$@" "linux-$name.pdf"
  "$wine" "$exe" "$@" "wine-$name.pdf"
  if cmp "linux-$name.pdf" "wine-$name.pdf"; then
    echo "same bytes: $name ($(stat -c %s "linux-$name.pdf") bytes)"
  else
    echo "differs: $name"
    status=1
  fi
}
compare job job.zet
compare long long.zet
# A range: the tool takes FROM and TO after the output's name.
"$linux" job.zet linux-range.pdf "2024-03-01 23:00:00" "2024-03-02 00:30:00"
"$wine" "$exe" job.zet wine-range.pdf "2024-03-01 23:00:00" "2024-03-02 00:30:00"
if cmp linux-range.pdf wine-range.pdf; then echo "same bytes: range"; else echo "differs: range"; status=1; fi
exit $status
