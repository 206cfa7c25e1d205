#!/usr/bin/env bash
# Whole-process wall time of the window's run (window_run_bench, offscreen)
# against zetconv on the same 1,000,000-record, 64-channel recording with the
# same outputs; prints both medians and their ratio (target: at most 1.25).
#
#   bench/app/compare_with_zetconv.sh BUILD_DIR [RUNS] [--6110] [--mdb] [--log]
#
# Outputs default to --6110. The two programs take turns, so load on the
# machine falls on both alike.
set -euo pipefail
build=${1:?usage: compare_with_zetconv.sh BUILD_DIR [RUNS] [OUTPUT FLAGS...]}
runs=${2:-5}
shift $(( $# >= 2 ? 2 : 1 ))
flags=("$@")
[ ${#flags[@]} -gt 0 ] || flags=(--6110)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
recording="$work/large.zet"
"$build/bench/app/window_run_bench" --write-recording "$recording"

timed() {  # timed LIST PROGRAM ARGS...: appends the wall seconds to LIST
  local list=$1
  shift
  /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  cat "$work/time" >>"$work/$list"
}
median() { sort -n "$work/$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ((i = 0; i < runs; ++i)); do
  if ((i % 2 == 0)); then
    timed zetconv "$build/src/cli/zetconv" "${flags[@]}" "$recording"
    timed window "$build/bench/app/window_run_bench" "${flags[@]}" "$recording"
  else
    timed window "$build/bench/app/window_run_bench" "${flags[@]}" "$recording"
    timed zetconv "$build/src/cli/zetconv" "${flags[@]}" "$recording"
  fi
done

z=$(median zetconv)
w=$(median window)
echo "outputs: ${flags[*]}; $runs runs each"
echo "zetconv runs (s): $(sort -n "$work/zetconv" | tr '\n' ' ')"
echo "window runs (s):  $(sort -n "$work/window" | tr '\n' ' ')"
awk -v z="$z" -v w="$w" 'BEGIN { printf "median zetconv %.2f s, window %.2f s, ratio %.3f (target <= 1.25)\n", z, w, w / z }'
