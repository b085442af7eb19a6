#!/bin/sh
# Usage: wine_non_ascii_paths_test.sh WORK_DIR UPCONV DBLIST QVDB SAMPLE SCRIPT WINE_RUN PREFIX
# Runs the three Windows programs under Wine (cmake/wine-run in the Wine
# prefix PREFIX) on files in a folder named "Łódź Süd", a name outside the ANSI
# code page that Wine gives a prefix in the C.UTF-8 locale (1252, which has
# neither Ł nor ź): every program must find, write and name its files there
# as it does in a folder of ASCII name, and nothing may appear under
# another name. The same runs in the folder "plain" give what to compare.
# On a console, which Wine makes of a terminal, the names show as typed.
set -eu
work=$1 upconv=$2 dblist=$3 qvdb=$4 sample=$5 script=$6 wine_run=$7 prefix=$8
shift 6
export LC_ALL=C.UTF-8

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# run DIR PROGRAM ARGUMENT...: runs in WORK_DIR/DIR; the status in $status,
# the output streams in $work/out and $work/err
run() {
  status=0
  (cd "$work/$1" && shift && exec "$@") >"$work/out" 2>"$work/err" || status=$?
}

# expect WHAT STATUS MESSAGES: checks the last run's status and messages
expect() {
  [ "$status" -eq "$2" ] || fail "$1: status $status, not $2: $(cat "$work/err")"
  printf '%s' "$3" | cmp -s - "$work/err" || fail "$1: messages $(od -c "$work/err")"
}

same() { # WHAT FILE1 FILE2
  cmp -s "$2" "$3" || fail "$1: $2 and $3 differ"
}

rm -rf "$work"
folder='Łódź Süd'
mkdir -p "$work/$folder" "$work/plain"
cp "$sample" "$work/$folder/SAMPLE.410"
cp "$sample" "$work/plain/SAMPLE.410"
# One database for both folders: a database file carries the time of its run.
run plain "$@" "$upconv" SAMPLE.410 site
[ "$status" -eq 0 ] || fail "upconv in plain: status $status"
cp "$work/plain/SITE.QV2" "$work/plain.QV2"

upconv_banner=$(printf 'QV-410/420 Database Converter.\r\nVersion 1.20 - QV-410 images to QV-420 database files.\r\n.')
upconv_banner=${upconv_banner%.}
dblist_banner=$(printf 'QV-420 Database Text Converter.\r\nVersion 1.20 - text listing of QV-420 database files\r\n.')
dblist_banner=${dblist_banner%.}
crlf=$(printf '\r\n.')
crlf=${crlf%.}

# upconv writes into the current folder, here the one of that name, and
# reads the image by a path through it.
run "$folder" "$@" "$upconv" "..\\$folder\\SAMPLE.410" site
expect "upconv" 0 "${upconv_banner}Writing to: SITE.QV2$crlf"
[ -s "$work/$folder/SITE.QV2" ] || fail "upconv wrote no $folder/SITE.QV2"
run . "$@" "$upconv" "$folder\\MISSING.410" site
expect "upconv, missing image" 255 "${upconv_banner}Input file error: $folder\\MISSING.410$crlf"
cp "$work/plain.QV2" "$work/$folder/SITE.QV2"

# A terminal as the standard streams: script(1) runs the program on one.
export QV_WORK="$work" QV_RUN="$wine_run" QV_PREFIX="$prefix" QV_UPCONV="$upconv" \
  QV_IMAGE="$folder\\MISSING.410"
"$script" -qec 'cd "$QV_WORK" && exec "$QV_RUN" "$QV_PREFIX" "$QV_UPCONV" "$QV_IMAGE" site' \
  /dev/null </dev/null >"$work/console" 2>&1 || true
sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$work/console" | tr -d '\r' |
  grep -q -x -F "Input file error: $folder\\MISSING.410" ||
  fail "upconv on a console: $(od -c "$work/console" | tail -n 8)"
rm -f "$work/console"

# dblist upper-cases the ASCII letters of the name it derives, as it does
# everywhere.
run . "$@" "$dblist" "$folder\\SITE"
expect "dblist" 0 "${dblist_banner}Conversion completed: ŁóDź SüD\\SITE.TXT$crlf"
run . "$@" "$dblist" "plain\\SITE"
same "dblist" "$work/$folder/SITE.TXT" "$work/plain/SITE.TXT"
run . "$@" "$dblist" "$folder\\MISSING"
expect "dblist, missing file" 255 "${dblist_banner}File read error: ŁóDź SüD\\MISSING.QV2$crlf"

# qvdb: the check report names the file in its first line.
run . "$@" "$qvdb" check "$folder\\SITE.QV2"
expect "qvdb check" 0 ""
cp "$work/out" "$work/check.folder"
run . "$@" "$qvdb" check "plain\\SITE.QV2"
sed "1s/^plain\\\\SITE.QV2:/$folder\\\\SITE.QV2:/" "$work/out" >"$work/check.plain"
same "qvdb check" "$work/check.folder" "$work/check.plain"
run . "$@" "$qvdb" check "$folder\\MISSING.QV2"
expect "qvdb check, missing file" 1 "qvdb: $folder\\MISSING.QV2: no such file$crlf"

# An export has the same bytes on the standard output and through -o.
for format in json csv; do
  run . "$@" "$qvdb" export --format $format "$folder\\SITE.QV2" -o "$folder\\SITE.$format"
  expect "qvdb export --format $format -o" 0 ""
  run . "$@" "$qvdb" export --format $format "$folder\\SITE.QV2"
  expect "qvdb export --format $format" 0 ""
  same "qvdb export --format $format" "$work/out" "$work/$folder/SITE.$format"
done
grep -q "$(printf '\r')" "$work/$folder/SITE.json" && fail "qvdb export: CR in JSON"
run . "$@" "$qvdb" export "$folder\\SITE.QV2" -o "$folder\\site.qv2"
expect "qvdb export onto its input" 1 \
  "qvdb: $folder\\site.qv2: is the input file; refusing to write over it$crlf"
same "qvdb export onto its input" "$work/$folder/SITE.QV2" "$work/plain.QV2"

# Imports of both forms give back the database.
run . "$@" "$qvdb" import "$folder\\SITE.json" -o "$folder\\FROMJSON.QV2"
expect "qvdb import of JSON" 0 ""
run . "$@" "$qvdb" import --subscribers "$folder\\SITE.csv" --base "$folder\\SITE.QV2" \
  -o "$folder\\FROMCSV.QV2"
expect "qvdb import of CSV" 0 ""
for imported in FROMJSON FROMCSV; do
  run . "$@" "$qvdb" export "$folder\\$imported.QV2"
  same "qvdb import to $imported.QV2" "$work/out" "$work/$folder/SITE.json"
done

run . "$@" "$qvdb" salvage "$folder\\SITE.QV2" -o "$folder\\SAVED.QV2" \
  --subscribers-csv "$folder\\SAVED.csv"
[ "$status" -eq 0 ] || fail "qvdb salvage: status $status: $(cat "$work/err")"
grep -q "^qvdb: $folder\\\\SAVED.QV2: " "$work/err" ||
  fail "qvdb salvage: no message names $folder\\SAVED.QV2"
grep -v -q "^qvdb: $folder\\\\\\(SITE.QV2\\|SAVED.QV2\\|SAVED.csv\\): " "$work/err" &&
  fail "qvdb salvage: messages $(cat "$work/err")"
same "qvdb salvage" "$work/$folder/SAVED.QV2" "$work/plain.QV2"
same "qvdb salvage" "$work/$folder/SAVED.csv" "$work/$folder/SITE.csv"

rm -f "$work/out" "$work/err" "$work/check.folder" "$work/check.plain" "$work/plain.QV2"
entries=$(cd "$work" && ls | tr '\n' ' ')
[ "$entries" = "plain $folder " ] || fail "entries of $work: $entries"
entries=$(cd "$work/$folder" && ls | tr '\n' ' ')
[ "$entries" = "FROMCSV.QV2 FROMJSON.QV2 SAMPLE.410 SAVED.QV2 SAVED.csv SITE.QV2 SITE.TXT SITE.csv SITE.json " ] ||
  fail "entries of $folder: $entries"
[ "$failures" -eq 0 ] && echo "every program found, wrote and named the files in $folder"
exit "$failures"
