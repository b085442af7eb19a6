#!/usr/bin/env bash
# spreadsheet_trips_test.sh BUILD_DIR: takes the CSV tables of a full
# database (exchange/spreadsheet_database.cpp) through a real spreadsheet,
# LibreOffice Calc headless, opened and saved as CSV again and again, the
# way a technician edits them; after two and after three trips the tables
# are imported onto the database and the result compared with it byte for
# byte. A spreadsheet that takes digits for a number drops their leading
# zeros: the export's 'DIGITS form must come back exactly, and the ="DIGITS"
# form of earlier exports, which a spreadsheet keeps as text for one trip
# only, must be refused, nothing written, with a line for each prefix that
# lost its zeros.
set -euo pipefail

build=$(cd "$1" && pwd)
qvdb=$build/qvdb/qvdb
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-trips.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/exchange/spreadsheet_database" "$work/SITE.QV2"
tables=(subscribers profiles prefixes)
mkdir "$work/export" "$work/formula"
for table in "${tables[@]}"; do
  "$qvdb" export --format csv --table "$table" -o "$work/export/$table.csv" "$work/SITE.QV2"
  # What qvdb wrote before the 'DIGITS form: "=""0042""".
  sed -E "s/'([0-9?]+)/\"=\"\"\\1\"\"\"/" "$work/export/$table.csv" >"$work/formula/$table.csv"
done

# trip IN OUT IN_OPTIONS OUT_OPTIONS: IN opened in the spreadsheet and saved
# as the CSV file OUT, in a user profile of its own so that runs side by
# side do not meet. Empty options are the spreadsheet's defaults.
filter="Text - txt - csv (StarCalc)"
trip() {
  local in=$1 out=$2 in_options=$3 out_options=$4
  local run
  run=$(mktemp -d "$work/run.XXXXXX")
  mkdir "$run/in" "$run/out"
  cp "$in" "$run/in/$(basename "$out")"
  local args=(-env:UserInstallation="file://$run/profile" --headless)
  [ -z "$in_options" ] || args+=(--infilter="$filter:$in_options")
  if [ -n "$out_options" ]; then
    args+=(--convert-to "csv:$filter:$out_options")
  else
    args+=(--convert-to csv)
  fi
  soffice "${args[@]}" --outdir "$run/out" "$run/in/$(basename "$out")" >"$run/log" 2>&1 || true
  if [ ! -s "$run/out/$(basename "$out")" ]; then
    echo "the spreadsheet saved nothing for $in:" >&2
    cat "$run/log" >&2
    exit 1
  fi
  cp "$run/out/$(basename "$out")" "$out"
  rm -rf "$run"
}

# One row a trip setting: name | tables the trips start from | options the
# spreadsheet opens the file with | options it saves it with | outcome.
# The options are those of the CSV filter: separators, quote, character set
# (76: UTF-8), first line, column types, language, quoted fields as text /
# quote all text, detect special numbers, ..., evaluate formulas (13th).
rows=(
  "default settings|export|||same"
  "UTF-8, comma, every text quoted|export|44,34,76,1|44,34,76,1,,0,true|same"
  "German: semicolons saved, decimal comma|export|44/59,34,76,1,,1031|59,34,76,1,,1031|same"
  "formulas not evaluated|export|44,34,76,1,,0,false,false,false,false,false,-1,false|44,34,76,1|same"
  "quoted fields as text, special numbers detected|export|44,34,76,1,,0,true,true|44,34,76,1|same"
  "an earlier export's =\"0042\" form, formulas not evaluated|formula|44,34,76,1,,0,false,false,false,false,false,-1,false|44,34,76,1|same"
  "an earlier export's =\"0042\" form, default settings|formula|||refused"
)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for row in "${rows[@]}"; do
  IFS='|' read -r name start in_options out_options outcome <<<"$row"
  echo "-- $name"
  dir=$(mktemp -d "$work/row.XXXXXX")
  for table in "${tables[@]}"; do cp "$work/$start/$table.csv" "$dir/$table.0.csv"; done
  for trips in 1 2 3; do
    for table in "${tables[@]}"; do
      trip "$dir/$table.$((trips - 1)).csv" "$dir/$table.$trips.csv" "$in_options" "$out_options"
    done
    [ "$trips" -ge 2 ] || continue
    case $out_options in
      59,*) grep -q ';' "$dir/prefixes.$trips.csv" || fail "$name: saved without semicolons" ;;
    esac
    mkdir "$dir/$trips"
    for table in "${tables[@]}"; do cp "$dir/$table.$trips.csv" "$dir/$trips/$table.csv"; done
    status=0
    (cd "$dir/$trips" &&
      "$qvdb" import --subscribers subscribers.csv --profiles profiles.csv \
        --prefixes prefixes.csv --base "$work/SITE.QV2" -o NEW.QV2) >"$dir/out" 2>"$dir/err" ||
      status=$?
    if [ "$outcome" = same ]; then
      if [ "$status" -ne 0 ] || [ -s "$dir/err" ]; then
        fail "$name, $trips trips: import status $status"
        head -5 "$dir/err" >&2
      elif ! cmp "$dir/$trips/NEW.QV2" "$work/SITE.QV2"; then
        fail "$name, $trips trips: the imported database differs"
      else
        echo "$trips trips: the same database"
      fi
      continue
    fi
    # Refused: status 1, nothing written, no temporary left, every line a
    # cell that may have lost digits, and among them each prefix that did
    # (the prefixes come first; a long subscriber list is cut at 50 lines).
    lost=$(paste -d'|' "$work/export/prefixes.csv" "$dir/prefixes.$trips.csv" |
      tr -d '\r' | awk -F'|' '{split($1, a, ","); split($2, b, ",")}
        a[3] ~ /^.0/ && a[3] != "\x27" b[3] {print NR}')
    listed=$(grep -c . "$dir/err" || true)
    if [ "$status" -ne 1 ]; then
      fail "$name, $trips trips: import status $status, not 1"
    elif [ -n "$(ls -A "$dir/$trips" | grep -v '\.csv$')" ]; then
      fail "$name, $trips trips: the refused import left $(ls -A "$dir/$trips" | grep -v '\.csv$')"
    elif [ -z "$lost" ]; then
      fail "$name, $trips trips: no prefix lost its zeros, so this row shows nothing"
    elif grep -v -E "^(subscribers|prefixes)\.csv:[0-9]+:[0-9]+: (bare digits|\"[^\"]+\" is a number that a spreadsheet rounded)" "$dir/err" |
      grep -v -E '^qvdb: ([0-9]+ more errors not shown|NEW\.QV2: not written: [0-9]+ errors)$' >&2; then
      fail "$name, $trips trips: lines other than the lost digits' (above)"
    else
      for line in $lost; do
        grep -q "^prefixes\.csv:$line:" "$dir/err" || fail "$name, $trips trips: prefix line $line not reported"
      done
      echo "$trips trips: refused, $listed lines, the last: $(tail -1 "$dir/err")"
    fi
  done
done

if [ "$failures" -gt 0 ]; then
  echo "$failures spreadsheet trips failed" >&2
  exit 1
fi
echo "every spreadsheet trip came back or was refused as it must"
