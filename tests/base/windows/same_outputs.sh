#!/usr/bin/env bash
# zetconv.exe under Wine and the Linux zetconv convert the same recordings;
# all four outputs (the job report too) must be the same bytes. The .mdb files the Windows build
# wrote are then read on the Linux side with mdbtools and, where Node.js and
# mdb-reader are there, with mdb-reader.
#
#   same_outputs.sh ZETCONV_EXE LINUX_ZETCONV LINUX_SEED_CORPUS LINUX_MAKE_RECORDING READERS_DIR SCRATCH
# Runs in the WINEPREFIX the caller set up; Wine is /usr/lib/wine/wine64.
set -euo pipefail
exe=$1 linux=$2 seeds=$3 make_recording=$4 readers=$5 scratch=$6
wine=/usr/lib/wine/wine64

rm -rf "$scratch"
folder="Папка с пробелами"
mkdir -p "$scratch/linux/$folder" "$scratch/wine/$folder"
"$seeds" "$scratch/linux/$folder"
"$make_recording" "$scratch/linux/$folder/Большая запись.zet" 20000 24
cp "$scratch/linux/$folder"/*.zet "$scratch/wine/$folder/"

# The database, the report and the workbook record when they were made: one
# fixed moment for both.
export SOURCE_DATE_EPOCH=1709280000
options=(--6110 --mdb --log --pdf --xlsx --date-format "%d.%m.%Y" --time-format "%H:%M:%S")
# One recording (no-channels.zet, dated in year 1) has no database: both
# report it and go on, with exit status 1. Relative names: Wine's current
# folder is the Unix one, on drive Z:.
linux_status=0
wine_status=0
(cd "$scratch/linux/$folder" && "$linux" "${options[@]}" *.zet >../stdout 2>../stderr) || linux_status=$?
(cd "$scratch/wine/$folder" && "$wine" "$exe" "${options[@]}" *.zet >../stdout 2>../stderr) || wine_status=$?

status=0
[ "$linux_status" = "$wine_status" ] || { echo "exit status: Linux $linux_status, Windows $wine_status"; status=1; }
for stream in stdout stderr; do
  if ! diff <(cat "$scratch/linux/$stream") <(tr -d '\r' < "$scratch/wine/$stream"); then
    echo "zetconv printed different $stream"
    status=1
  fi
done
compared=0
for input in "$scratch/linux/$folder"/*.zet; do
  name=$(basename "$input" .zet)
  for extension in 6110 mdb log pdf xlsx; do
    linux_file="$scratch/linux/$folder/$name.$extension"
    wine_file="$scratch/wine/$folder/$name.$extension"
    if [ ! -e "$linux_file" ] && [ ! -e "$wine_file" ]; then
      continue
    fi
    if ! cmp "$linux_file" "$wine_file"; then
      echo "differs: $name.$extension"
      status=1
    fi
    compared=$((compared + 1))
  done
done
echo "compared $compared outputs of $(ls "$scratch/linux/$folder"/*.zet | wc -l) recordings"

# Read what Windows wrote, on this side.
for database in "$scratch/wine/$folder"/*.mdb; do
  name=$(basename "$database" .mdb)
  [ "$(mdb-ver "$database")" = "JET4" ] || { echo "mdb-ver: not JET4: $name"; status=1; }
  rows=$(mdb-export "$database" datalog | tail -n +2 | wc -l)
  expected=$(mdb-count "$scratch/linux/$folder/$name.mdb" datalog)
  [ "$rows" = "$expected" ] || { echo "mdb-export: $rows rows in $name, expected $expected"; status=1; }
done
big="$scratch/wine/$folder/Большая запись.mdb"
[ "$(mdb-count "$big" datalog)" = 20000 ] || { echo "mdb-count: not 20000 rows"; status=1; }
if command -v node >/dev/null && [ -d "$readers/node_modules/mdb-reader" ]; then
  node "$readers/dump-mdb.mjs" "$big" | grep -q '"table":"datalog","rowCount":20000' ||
    { echo "mdb-reader: datalog with 20000 rows not found"; status=1; }
  echo "mdb-reader read the Windows-written database"
elif [ -n "${CI:-}" ]; then
  echo "mdb-reader missing"; status=1
fi
[ $status -eq 0 ] && rm -rf "$scratch"
exit $status
