#!/bin/sh
# Usage: wine_full_disk_test.sh WINE_RUN PREFIX WORK_DIR UPCONV DBLIST SAMPLE
# Runs the Windows programs under Wine with the size of the files they
# write limited, which fails their writes as a full disk does, and checks
# that each run fails with 255 and one message and leaves the earlier file
# as it was and no temporary file behind. A wineserver started under the
# limit could not save its registry, so this test starts one without it, in
# a Wine prefix of its own, and stops it at the end.
set -eu
wine_run=$1 prefix=$2 work=$3 upconv=$4 dblist=$5 sample=$6

export WINEPREFIX="$prefix"
"$wine_run" "$prefix" cmd /c exit
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
trap 'wineserver -k' EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# limited BYTES PROGRAM ARGUMENT...: runs in WORK_DIR, messages in $work.err
limited() {
  limit=$1
  shift
  status=0
  (cd "$work" && trap '' XFSZ &&
    exec prlimit --fsize="$limit" "$wine_run" "$prefix" "$@") \
    >"$work.out" 2>"$work.err" || status=$?
}

# expect WHAT STATUS MESSAGES FILE SAVED: checks the last limited run
expect() {
  [ "$status" -eq "$2" ] || fail "$1: status $status, not $2"
  printf "$3" | cmp -s - "$work.err" || fail "$1: messages $(od -c "$work.err")"
  [ -s "$work.out" ] && fail "$1: wrote to the standard output"
  cmp -s "$work/$4" "$5" || fail "$1: $4 changed"
  leftover=$(ls "$work" | grep -v -x -e IMAGE.410 -e SITE.QV2 -e SITE.TXT || true)
  [ -z "$leftover" ] || fail "$1: left $leftover"
}

rm -rf "$work"
mkdir -p "$work"
cp "$sample" "$work/IMAGE.410"
head -c 3000 /dev/zero | tr '\0' '\245' >"$work/SITE.QV2"
cp "$work/SITE.QV2" "$work.earlier"

upconv_banner='QV-410/420 Database Converter.\r\nVersion 1.20 - QV-410 images to QV-420 database files.\r\n'
dblist_banner='QV-420 Database Text Converter.\r\nVersion 1.20 - text listing of QV-420 database files\r\n'

# The sample's database file has 1432 bytes.
limited 1000 "$upconv" IMAGE.410 site
expect "upconv on a full disk" 255 \
  "${upconv_banner}Writing to: SITE.QV2\r\nFile write error: SITE.QV2\r\n" \
  SITE.QV2 "$work.earlier"

limited 1048576 "$upconv" IMAGE.410 site
[ "$status" -eq 0 ] || fail "upconv with room: status $status"
cp "$work/SITE.QV2" "$work.database"

# The sample's listing has 8641 bytes.
echo "earlier listing" >"$work/SITE.TXT"
cp "$work/SITE.TXT" "$work.earlier"
limited 4096 "$dblist" site
expect "dblist on a full disk" 255 \
  "${dblist_banner}File write error: SITE.TXT\r\n" SITE.TXT "$work.earlier"
cmp -s "$work/SITE.QV2" "$work.database" || fail "dblist changed SITE.QV2"

limited 1048576 "$dblist" site
[ "$status" -eq 0 ] || fail "dblist with room: status $status"
[ "$(wc -c <"$work/SITE.TXT")" -gt 8000 ] || fail "dblist with room: short listing"

rm -f "$work.out" "$work.err" "$work.earlier" "$work.database"
[ "$failures" -eq 0 ] && echo "full disk: every run failed cleanly"
exit "$failures"
