#!/usr/bin/env bash
# Converts the same generated recordings with two builds of zetconv and
# compares everything a user gets: every output file byte for byte (or its
# absence), the printed paths and summaries, the error and warning lines and
# the exit status. The .mdb files carry the time of their creation; both runs
# are given one fixed clock so that their bytes can be compared whole.
#
#   bench/cli/compare_builds.sh BEFORE_ZETCONV AFTER_ZETCONV [COUNT] [SEED]
#
# Prints one line per difference and a summary; exits 1 on any difference.
set -euo pipefail
before=$(realpath "${1:?usage: compare_builds.sh BEFORE_ZETCONV AFTER_ZETCONV [COUNT] [SEED]}")
after=$(realpath "${2:?usage: compare_builds.sh BEFORE_ZETCONV AFTER_ZETCONV [COUNT] [SEED]}")
count=${3:-200}
seed=${4:-12}
here=$(dirname "$(realpath "$0")")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
python3 "$here/random_recordings.py" "$work/in" "$count" "$seed"

# A fixed wall clock for both builds (the database's creation time).
cat >"$work/clock.c" <<'C'
#include <time.h>
time_t time(time_t* out) { if (out) *out = 1709280000; return 1709280000; }
C
cc -shared -fPIC -o "$work/clock.so" "$work/clock.c"

# run BUILD NAME ARGS...: converts in $work/NAME/<files> with the clock fixed
run() {
  local program=$1 name=$2
  shift 2
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  cp "$work"/in/*.zet "$work/$name/"
  local status=0
  (cd "$work/$name" && LC_ALL=C LD_PRELOAD="$work/clock.so" "$program" "$@" \
      >"$work/$name.stdout" 2>"$work/$name.stderr") || status=$?
  echo "exit $status" >"$work/$name.status"
}

differences=0
compare() {  # compare LABEL: both folders and their printed texts
  local label=$1 f
  for f in stdout stderr status; do
    if ! cmp -s "$work/before.$f" "$work/after.$f"; then
      echo "DIFF $label: $f"
      diff "$work/before.$f" "$work/after.$f" | head -n 6 || true
      differences=$((differences + 1))
    fi
  done
  for f in $( (cd "$work/before" && ls; cd "$work/after" && ls) | sort -u); do
    if ! cmp -s "$work/before/$f" "$work/after/$f"; then
      echo "DIFF $label: $f"
      differences=$((differences + 1))
    fi
  done
}

files=$(cd "$work/in" && ls *.zet)
outputs=0
# Every file on its own with all outputs, then all files in one run, then the
# summaries, then a run with other date and time patterns.
for f in $files; do
  run "$before" before --6110 --mdb --log "$f"
  run "$after" after --6110 --mdb --log "$f"
  compare "$f (all outputs)"
  outputs=$((outputs + $(ls "$work/after" | grep -cv '\.zet$' || true)))
done
# shellcheck disable=SC2086
{
  run "$before" before --6110 --mdb --log $files; run "$after" after --6110 --mdb --log $files
  compare "one run over all files"
  run "$before" before $files; run "$after" after $files
  compare "summaries"
  run "$before" before --log --6110 --date-format '%d.%m.%Y' --time-format '%H-%M-%S' $files
  run "$after" after --log --6110 --date-format '%d.%m.%Y' --time-format '%H-%M-%S' $files
  compare "other date and time patterns"
}
echo "compared $count recordings ($outputs output files one by one, plus three runs over all of them): $differences difference(s)"
[ "$differences" -eq 0 ]
