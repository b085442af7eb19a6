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
# lost its zeros. Last, numbers typed into cells as the manual page says.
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
  timeout 300 soffice "${args[@]}" --outdir "$run/out" "$run/in/$(basename "$out")" >"$run/log" 2>&1 || true
  if [ ! -s "$run/out/$(basename "$out")" ]; then
    echo "the spreadsheet saved nothing for $in:" >&2
    cat "$run/log" >&2
    exit 1
  fi
  cp "$run/out/$(basename "$out")" "$out"
  rm -rf "$run"
}

# The export saved once as "Unicode text" (UTF-16, tabs), for the row that
# opens and saves it as such: the spreadsheet reads UTF-16 only when told.
mkdir "$work/unicode"
for table in "${tables[@]}"; do
  trip "$work/export/$table.csv" "$work/unicode/$table.csv" 44,34,76,1 9,34,65535,1,,0,true
done

# One row a trip setting: name | tables the trips start from | options the
# spreadsheet opens the file with | options it saves it with | outcome.
# The options are those of the CSV filter: separators, quote, character
# set (76: UTF-8, 65535: UTF-16), first line, column types, language,
# quoted fields as text / quote all text, detect special numbers, ...,
# evaluate formulas (13th).
rows=(
  "default settings|export|||same"
  "UTF-8, comma, every text quoted|export|44,34,76,1|44,34,76,1,,0,true|same"
  "German: semicolons saved, decimal comma|export|44/59,34,76,1,,1031|59,34,76,1,,1031|same"
  "Unicode text: UTF-16, tabs, every text quoted|unicode|9,34,65535,1|9,34,65535,1,,0,true|same"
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

# Numbers typed into cells, as the manual page tells: a Basic macro types
# them through the spreadsheet's own input (as the keyboard does) over the
# numbers of the last four rows of the exported subscribers and saves the
# file. ''0042 and ''42 come back as typed; '0043 is kept as text for this
# save only, and 0044 is the number 44 at once: the import refuses the
# bare 44, and after one more trip the bare 43 too.
echo "-- numbers typed into cells"
dir=$(mktemp -d "$work/typed.XXXXXX")
cp "$work/export/subscribers.csv" "$dir/subscribers.csv"
profile=$dir/profile
timeout 300 soffice -env:UserInstallation="file://$profile" --headless --terminate_after_init >/dev/null 2>&1 || true
basic() { sed -e 's/&/\&amp;/g' -e 's/"/\&quot;/g' -e "s/'/\&apos;/g" -e 's/</\&lt;/g'; }
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">'
  echo '<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">'
  basic <<BASIC
Sub Main
  Dim load(2) As New com.sun.star.beans.PropertyValue
  load(0).Name = "Hidden"
  load(0).Value = True
  load(1).Name = "FilterName"
  load(1).Value = "$filter"
  load(2).Name = "FilterOptions"
  load(2).Value = "44,34,76,1"
  doc = StarDesktop.loadComponentFromURL("file://$dir/subscribers.csv", "_blank", 0, load())
  sheet = doc.Sheets.getByIndex(0)
  typed = Array("''0042", "''42", "'0043", "0044")
  For i = 0 To 3
    sheet.getCellByPosition(0, 4093 + i).setFormula(typed(i))
  Next i
  Dim save(1) As New com.sun.star.beans.PropertyValue
  save(0).Name = "FilterName"
  save(0).Value = "$filter"
  save(1).Name = "FilterOptions"
  save(1).Value = "44,34,76,1"
  doc.storeToURL("file://$dir/typed.csv", save())
  doc.close(True)
End Sub
BASIC
  echo '</script:module>'
} >"$profile/user/basic/Standard/Module1.xba"
timeout 300 soffice -env:UserInstallation="file://$profile" --headless --invisible \
  "macro:///Standard.Module1.Main" >"$dir/log" 2>&1 || true
# import_typed CSV EXPECTED_LINES: the import of CSV onto the database must
# fail with exactly the lines given (then "not written"), or with none
# expected, succeed.
import_typed() {
  mkdir -p "$dir/import"
  cp "$1" "$dir/import/subscribers.csv"
  rm -f "$dir/import/NEW.QV2"
  status=0
  (cd "$dir/import" && "$qvdb" import --subscribers subscribers.csv --base "$work/SITE.QV2" \
    -o NEW.QV2) 2>"$dir/err" || status=$?
  grep -v '^qvdb: NEW.QV2: not written' "$dir/err" | grep -v ': warning: ' | sed -E 's/: .*//' >"$dir/lines" || true
  if [ "$(cat "$dir/lines")" != "$2" ]; then
    fail "typed numbers, $3: reported [$(tr '\n' ' ' <"$dir/lines")], not [$2]"
    head -3 "$dir/err" >&2
  elif [ -z "$2" ] && [ "$status" -ne 0 ]; then
    fail "typed numbers, $3: import status $status"
  elif [ -n "$2" ] && { [ "$status" -ne 1 ] || [ -e "$dir/import/NEW.QV2" ]; }; then
    fail "typed numbers, $3: a refused import gave status $status or wrote the file"
  else
    echo "$3: ${2:-imported}" | tr '\n' ' '
    echo
  fi
}
if [ ! -s "$dir/typed.csv" ]; then
  fail "typed numbers: the macro saved nothing"
  cat "$dir/log" >&2
else
  import_typed "$dir/typed.csv" "subscribers.csv:4097:1" "saved once"
  grep -v '^44,' "$dir/typed.csv" >"$dir/fixed.csv"
  import_typed "$dir/fixed.csv" "" "the bare 44 left out"
  "$qvdb" export --format csv --table subscribers "$dir/import/NEW.QV2" 2>/dev/null |
    cut -d, -f1 | grep -x -E "'0042|'42|'0043" | sort | tr '\n' ' ' >"$dir/numbers"
  [ "$(cat "$dir/numbers")" = "'0042 '0043 '42 " ] ||
    fail "typed numbers: the database holds [$(cat "$dir/numbers")], not '0042 '0043 '42"
  trip "$dir/typed.csv" "$dir/again.csv" "" ""
  import_typed "$dir/again.csv" "subscribers.csv:4096:1
subscribers.csv:4097:1" "one more trip"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures spreadsheet trips failed" >&2
  exit 1
fi
echo "every spreadsheet trip came back or was refused as it must"
