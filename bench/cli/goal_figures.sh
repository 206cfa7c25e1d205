#!/usr/bin/env bash
# Whole-process figures of zetconv on the 1,000,000-record, 64-channel
# recording (268 MB), each next to `cat FILE | wc -c` of the same file timed
# in the same run, and peak memory as a multiple of the file's size:
#   - zetconv FILE (read, check and the summary's chart), and the same
#     with a range of its first record (the read and check alone), as
#     multiples of cat's time;
#   - zetconv --6110 --mdb --log FILE, likewise, and against another build
#     (BEFORE_ZETCONV) timed in the same rounds when one is given;
#   - each output alone (--6110, --mdb, --log) and the time it adds to the
#     read (its median less the read's), and the time it adds to the other
#     two (all three less the other two), as multiples of cat's time;
#   - with the window built: the window's run from "Старт" to its first
#     event pass, and its run from "Старт" to the end (the goal figure) and
#     the whole program with its start-up, against zetconv with the same
#     outputs.
#
#   [REPLACE=1] bench/cli/goal_figures.sh BUILD_DIR [RUNS] [BEFORE_ZETCONV]
#
# The file is read from the page cache (one read before timing). The
# programs take turns in every round, so load on the machine falls alike.
# Each conversion writes into a folder without its outputs, as a recording
# converted for the first time: those of the conversion before are removed
# before the clock starts. With REPLACE=1 they are kept, and every
# conversion replaces the outputs of the one before; the system's freeing
# of the old files is then in the times too (on a file system mounted with
# "discard", a few tens of milliseconds per output, waited for at the end).
set -euo pipefail
# The shell's clock and awk read seconds with a decimal point.
export LC_NUMERIC=C
build=$(realpath "${1:?usage: goal_figures.sh BUILD_DIR [RUNS] [BEFORE_ZETCONV]}")
runs=${2:-5}
before=${3:+$(realpath "$3")}
replace=${REPLACE:-0}
zetconv=$build/src/cli/zetconv
window=$build/bench/app/window_run_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/after" "$work/before" "$work/window"
"$build/tests/zet_make_recording" "$work/after/big.zet" 1000000 64
ln "$work/after/big.zet" "$work/before/big.zet"
ln "$work/after/big.zet" "$work/window/big.zet"
file=$work/after/big.zet
bytes=$(stat -c %s "$file")
cat "$file" >/dev/null
# The read alone: a range of the first record only, so that the summary's
# chart, which zetconv FILE builds over every record, costs next to nothing.
first=$("$zetconv" "$file" | grep -o '[0-9]\{4\}-[0-9-]* [0-9:]*\.[0-9]* \.\.' | head -n 1 | cut -d. -f1)

timed() {  # timed LIST PROGRAM ARGS...: appends "seconds peak-KiB" to LIST
  local list=$1 start end
  shift
  [ "$replace" = 1 ] || rm -f "$work"/{after,before,window}/big.{6110,mdb,log,svg}
  # The wall time from the shell's clock, to the microsecond (time's own
  # has hundredths only, a tenth of cat's time here); the peak from time.
  start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" ||
    { cat "$work/stderr" >&2; exit 1; }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v m="$(cat "$work/time")" 'BEGIN { printf "%.6f %s\n", e - s, m }' >>"$work/t.$list"
}
median() {  # median LIST COLUMN
  awk -v c="$2" '{ print $c }' "$work/t.$1" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for ((i = 0; i < runs; ++i)); do
  timed cat sh -c "cat '$file' | wc -c"
  timed read "$zetconv" "$file"
  timed readonly "$zetconv" --from "$first" --to "$first" "$file"
  timed all "$zetconv" --6110 --mdb --log "$file"
  timed 6110 "$zetconv" --6110 "$file"
  timed mdb "$zetconv" --mdb "$file"
  timed log "$zetconv" --log "$file"
  timed no6110 "$zetconv" --mdb --log "$file"
  timed nomdb "$zetconv" --6110 --log "$file"
  timed nolog "$zetconv" --6110 --mdb "$file"
  [ -z "$before" ] || timed before "$before" --6110 --mdb --log "$work/before/big.zet"
  if [ -x "$window" ]; then
    timed window "$window" --6110 --mdb --log "$work/window/big.zet"
    grep -o 'the first after [0-9.]* ms' "$work/stdout" | awk '{ print $4 }' >>"$work/first"
    grep -o 'wall time of the run: [0-9.]* s' "$work/stdout" | awk '{ print $6 }' >>"$work/t.windowrun"
  fi
done

c=$(median cat 1)
report() {  # report LABEL LIST
  awk -v label="$1" -v s="$(median "$2" 1)" -v m="$(median "$2" 2)" -v c="$c" -v b="$bytes" 'BEGIN {
    printf "%-40s %6.3f s = %5.2f x cat   peak memory %4.0f MiB = %.2f x the file\n",
           label, s, s / c, m / 1024, m * 1024 / b }'
}
echo "recording: 1,000,000 records x 64 channels, $bytes bytes; $runs rounds, medians;" \
  "$([ "$replace" = 1 ] && echo "each conversion replaces the outputs of the one before" ||
    echo "each conversion into a folder without its outputs")"
printf "%-40s %6.3f s\n" "cat FILE | wc -c" "$c"
report "zetconv FILE (read, check, chart)" read
report "the same, its first record only" readonly
report "zetconv --6110 --mdb --log FILE" all
added() {  # added LABEL SECONDS: prints the time, and appends its ratio to cat's to ADDED_LIST
  awk -v label="$1" -v d="$2" -v c="$c" 'BEGIN { printf "%-40s %6.3f s = %5.2f x cat\n", label, d, d / c }'
  awk -v d="$2" -v c="$c" 'BEGIN { print d / c }' >>"$work/$ADDED_LIST"
}
for output in 6110 mdb log; do
  report "zetconv --$output FILE" "$output"
  ADDED_LIST=to-read added "  time the .$output adds to the read" \
    "$(awk -v s="$(median "$output" 1)" -v r="$(median readonly 1)" 'BEGIN { print s - r }')"
  ADDED_LIST=to-others added "  time it adds to the other two outputs" \
    "$(awk -v a="$(median all 1)" -v o="$(median "no$output" 1)" 'BEGIN { print a - o }')"
done
echo "(the read: zetconv --from T --to T FILE with T the first record's time, which reads and checks"
echo " every record but charts one; zetconv FILE also charts them all for its summary line)"

if [ -n "$before" ]; then
  report "  the same, build $before" before
  awk -v a="$(median all 1)" -v b="$(median before 1)" \
    'BEGIN { printf "all outputs: this build takes %.3f of the other build'"'"'s time\n", a / b }'
fi
if [ -x "$window" ]; then
  report "window program, same outputs" window
  # The run is what an operator waits for after "Старт"; the program's
  # own start (Qt, the window) comes once before any number of runs.
  window_ratio=$(awk -v w="$(median windowrun 1)" -v z="$(median all 1)" 'BEGIN { printf "%.3f", w / z }')
  awk -v w="$(median windowrun 1)" -v p="$(median window 1)" -v z="$(median all 1)" -v c="$c" \
    -v f="$(sort -n "$work/first" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" \
    'BEGIN { printf "%-40s %6.3f s = %5.2f x cat\n", "  its run, from \"Старт\" to the end", w, w / c
             printf "window: first event pass %.1f ms after \"Старт\" (median); its run %.3f x zetconv, the whole program %.3f x\n", f, w / z, p / z }'
fi

# The goal figures against their targets.
goal() {  # goal LABEL VALUE TARGET
  awk -v label="$1" -v v="$2" -v t="$3" 'BEGIN { printf "goal: %-48s %6.3f  target <= %-5s %s\n", label, v, t, (v <= t) ? "met" : "NOT MET" }'
}
echo
goal "all outputs, x cat" "$(awk -v s="$(median all 1)" -v c="$c" 'BEGIN { print s / c }')" 3
goal "largest time one output adds to the read, x cat" "$(sort -g "$work/to-read" | tail -n 1)" 0.6
# Added to the read is how an output's own time is counted; with the two
# cores shared by the three writers, the time one adds to the other two
# is shown beside it, not held to that target.
awk -v v="$(sort -g "$work/to-others" | tail -n 1)" \
  'BEGIN { printf "(the largest time one output adds to the other two, x cat: %.3f)\n", v }'
goal "peak memory, all outputs, x the file" "$(awk -v m="$(median all 2)" -v b="$bytes" 'BEGIN { print m * 1024 / b }')" 1.25
[ -z "${window_ratio:-}" ] || goal "window run / zetconv, all outputs" "$window_ratio" 1.15
