#!/usr/bin/env bash
# zetconv --svg FILE against zetconv FILE (read and check only) on the
# 1,000,000-record, 64-channel recording (268 MB): medians of RUNS whole
# processes taking turns in every round, their ratio, peak memory and the
# size of the chart written.
#
#   bench/cli/chart_figures.sh BUILD_DIR [RUNS] [FILE]
#
# Without FILE the recording is made by the build's zet_make_recording. The
# file is read from the page cache (one read before timing).
set -euo pipefail
build=$(realpath "${1:?usage: chart_figures.sh BUILD_DIR [RUNS] [FILE]}")
runs=${2:-5}
zetconv=$build/src/cli/zetconv

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -n ${3:-} ]]; then
  ln "$3" "$work/big.zet" 2>/dev/null || cp "$3" "$work/big.zet"
else
  "$build/tests/zet_make_recording" "$work/big.zet" 1000000 64
fi
file=$work/big.zet
cat "$file" >/dev/null

timed() {  # timed LIST PROGRAM ARGS...: appends "seconds peak-KiB" to LIST
  local list=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  cat "$work/time" >>"$work/t.$list"
}
median() {  # median LIST COLUMN
  awk -v c="$2" '{ print $c }' "$work/t.$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for ((i = 0; i < runs; i++)); do
  timed read "$zetconv" "$file"
  timed svg "$zetconv" --svg "$file"
done
read_s=$(median read 1)
svg_s=$(median svg 1)
echo "zetconv FILE:       $read_s s, peak $(median read 2) KiB"
echo "zetconv --svg FILE: $svg_s s, peak $(median svg 2) KiB"
awk -v a="$svg_s" -v b="$read_s" 'BEGIN { printf "ratio --svg / read: %.2f (target <= 1.5)\n", a / b }'
echo "chart: $(stat -c %s "$work/big.svg") bytes (target < 1000000)"
