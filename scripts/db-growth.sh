#!/usr/bin/env bash
# What a run does to the database file, measured as a site meets it, on a
# fresh HR database of N generated portraits (default 1000, all typed JPG) on
# the local Firebird server:
#   1. before the run;
#   2. after a rehearsal (dwindle-check --rehearse: every write made, then
#      rolled back), and after a sweep (gfix -sweep), which gives the space
#      that the rolled-back pictures took back to the database's free pages;
#   3. after a run of the whole program through its window (offscreen: Connect,
#      Run, the window closed, so the run is committed);
#   4. after the space is given back the way the README tells a site: the
#      database shut for everyone else (gfix -shut single), a gbak backup, a
#      restore to a new file, the two files swapped.
# At each step it prints the file's size and the README's query of the
# picture bytes (as the program's user sees them); the pictures must be the
# same after the restore as after the run. Everything it made (databases,
# backup) is removed at the end.
#
#   scripts/db-growth.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

N=${1:-1000}
if ! [[ "$N" =~ ^[0-9]+$ ]] || [ "$N" -eq 0 ]; then
  echo "usage: $0 [N]" >&2
  exit 2
fi

bash scripts/install-deps.sh >&2
bash scripts/firebird-start.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target dwindle-seed dwindle-bench-run dwindle-check >&2

SYSDBA_PASSWORD=$(sysdba_password)
PW=$SYSDBA_PASSWORD
DB=$FIREBIRD_DATA/dwindle-growth-$$-$(date +%s).fdb
NEW=${DB%.fdb}-new.fdb
OLD=${DB%.fdb}-old.fdb
work=$(mktemp -d)
BACKUP=$work/hr.fbk

drop() { # the database at $1, whatever its state
  as_root test -e "$1" || return 0
  gfix -online normal -user SYSDBA -password "$PW" "127.0.0.1:$1" 2>/dev/null || true
  echo 'drop database;' | sysdba_isql "127.0.0.1:$1" >/dev/null 2>&1 || as_root rm -f "$1"
}
cleanup() {
  local status=$?
  set +e
  for f in "$DB" "$NEW" "$OLD"; do drop "$f"; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

size() { as_root stat -c %s "$1"; }
# The README's query, as the program's user: the number of pictures and the
# sum of their bytes, one line "PICTURES BYTES".
pictures() {
  isql-fb -q -user PHOTOKEEPER -password kd370 "127.0.0.1:$1" <<'EOF' | awk 'NF == 2 && $1 ~ /^[0-9]+$/ {print $1, $2}'
select count(*) as pictures, sum(octet_length(image)) as picture_bytes from images;
EOF
}

log "seeding $N generated portraits into $DB"
as_root build/dwindle-seed --database "$DB" --count "$N" --seed 2024 >&2
before_size=$(size "$DB")
before_pictures=$(pictures "$DB")

log "the rehearsal: dwindle-check --rehearse, rolled back"
printf '[PAXTOR]\nSERVER=127.0.0.1\nPATH=%s\n' "$DB" >"$work/paxtor.ini"
rehearsal=$(build/dwindle-check --settings "$work/paxtor.ini" --rehearse | sed -n 's/^run now   //p')
rehearsed_size=$(size "$DB")
rehearsed_pictures=$(pictures "$DB")
[ "$rehearsed_pictures" = "$before_pictures" ] ||
  fail "the rehearsal left '$rehearsed_pictures' (pictures, bytes), there were '$before_pictures'"
log "a sweep: gfix -sweep"
gfix -sweep -user SYSDBA -password "$PW" "127.0.0.1:$DB"
swept_size=$(size "$DB")

log "the run: the whole program through its window, Connect, Run, closed"
run=$(build/bench/dwindle-bench-run --window 127.0.0.1 "$DB")
[ "$(printf '%s\n' "$run" | wc -l)" -eq 1 ] || fail "the run: $run"
after_size=$(size "$DB")
after_pictures=$(pictures "$DB")

log "giving the space back: shut, backup, restore to a new file, swap"
gfix -shut single -force 0 -user SYSDBA -password "$PW" "127.0.0.1:$DB"
gbak -b -user SYSDBA -password "$PW" "127.0.0.1:$DB" "$BACKUP"
gbak -c -user SYSDBA -password "$PW" "$BACKUP" "127.0.0.1:$NEW"
as_root mv "$DB" "$OLD"
as_root mv "$NEW" "$DB"
restored_size=$(size "$DB")
restored_pictures=$(pictures "$DB")
backup_size=$(stat -c %s "$BACKUP")

[ "$restored_pictures" = "$after_pictures" ] ||
  fail "the restored database holds '$restored_pictures' (pictures, bytes), the run left '$after_pictures'"

mb() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1000000}'; }
pct() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%+.0f %%", 100 * (a - b) / b}'; }
row() { # label, file bytes, "pictures bytes"
  # shellcheck disable=SC2086 # $3 is two figures
  set -- "$1" "$2" $3
  printf '%-26s | %13s | %6s | %-7s | %8s | %14s | %6s\n' "$1" "$2" "$(mb "$2")" "$(pct "$2" "$before_size")" \
    "$3" "$4" "$(mb "$4")"
}
echo "database file of $N generated portraits (run: $(printf '%s' "$run" | awk '{printf "%.1f s", $1}'); backup file $(mb "$backup_size") MB)"
echo "the rehearsal said: $rehearsal"
printf '%-26s | %13s | %6s | %-7s | %8s | %14s | %6s\n' "" "file bytes" "MB" "change" "pictures" "picture bytes" "MB"
row "before the run" "$before_size" "$before_pictures"
row "after a rehearsal" "$rehearsed_size" "$rehearsed_pictures"
row "after a sweep" "$swept_size" "$rehearsed_pictures"
row "after the run" "$after_size" "$after_pictures"
row "after backup and restore" "$restored_size" "$restored_pictures"
