#!/usr/bin/env bash
# The README's picture of a run in progress (docs/running.png): the real
# program under Xvfb, caught while both picture boxes show a portrait.
#
# The boxes hold a row's pictures only while that row is painted and written
# back, so the script makes that moment last, the way a site meets it: a
# second connection (a colleague's unsaved change) holds one portrait's row,
# the run waits at that row's write-back with both boxes painted, the script
# takes the window, and the colleague cancels, so the run goes on to its end.
#
#   scripts/screenshot.sh [OUT] [N]      (default docs/running.png, 5 portraits)
#
# The window is the program's own, run by build/tools/dwindle,
# which reads paxtor.ini from a folder of the script's instead of /etc (the
# site's settings stay untouched). The database is the script's own and is
# removed at the end; the shot fails when a picture box shows one plain colour.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

OUT=${1:-docs/running.png}
N=${2:-5}
if ! [[ "$N" =~ ^[0-9]+$ ]] || [ "$N" -lt 2 ]; then
  echo "usage: $0 [OUT] [N >= 2]" >&2
  exit 2
fi

bash scripts/install-deps.sh >&2
bash scripts/firebird-start.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target dwindle-at dwindle-seed >&2

SYSDBA_PASSWORD=$(sysdba_password)
DB=$FIREBIRD_DATA/dwindle-screenshot-$$-$(date +%s).fdb
work=$(mktemp -d)
app=
COLLEAGUE_PID=
cleanup() {
  local status=$?
  set +e
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$COLLEAGUE_PID" ] && kill "$COLLEAGUE_PID" 2>/dev/null && wait "$COLLEAGUE_PID" 2>/dev/null
  stop_xvfb
  echo 'drop database;' | sysdba_isql "127.0.0.1:$DB" >/dev/null 2>&1
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
sql() { sysdba_isql "127.0.0.1:$DB"; }

as_root build/dwindle-seed --database "$DB" --count "$N" --seed 2024 >&2
printf '[PAXTOR]\nSERVER=127.0.0.1\nPATH=%s\n' "$DB" >"$work/paxtor.ini"

# The second portrait in the run's order that is written back (over 50000
# bytes): the run waits at its write-back.
held=$(sql <<'EOF' | awk '$1 ~ /^[0-9]+$/ {print $1; exit}'
select i.imageid from employees e inner join persons p on e.employeeid = p.employeeid
  inner join images i on p.imageid = i.imageid
where octet_length(i.image) > 50000 order by p.lastname, p.firstname rows 2 to 2;
EOF
)
[ -n "$held" ] || fail "fewer than two of the $N portraits are over 50000 bytes"

# The colleague: changes that row and keeps the change open until told.
coproc COLLEAGUE { sysdba_isql "127.0.0.1:$DB" 2>&1; }
echo "update images set imagetype = imagetype where imageid = $held; select 'held' as state from rdb\$database;" \
  >&"${COLLEAGUE[1]}"
timeout 10 grep -q -m 1 held <&"${COLLEAGUE[0]}" || fail "the colleague's connection did not take the row"

start_xvfb || fail "Xvfb did not start"
build/tools/dwindle "$work" >"$work/dwindle.log" 2>&1 &
app=$!
wid=$(wait_for_window 20 "$DWINDLE_CAPTION") || { cat "$work/dwindle.log" >&2; fail "no window"; }

# The run waits at the held row when the server lists its update as active.
waiting() {
  sql <<'EOF' | grep -q '^ *1 *$'
select count(*) from mon$statements s join mon$attachments a on s.mon$attachment_id = a.mon$attachment_id
where a.mon$user = 'PHOTOKEEPER' and s.mon$state = 1 and s.mon$sql_text containing 'update images';
EOF
}
click_connect "$wid"
attached() { [ "$(program_attachments "$DB" "$app")" = 1 ]; }
wait_for 15 attached || { cat "$work/dwindle.log" >&2; fail "the server lists no attachment of the program"; }
click_run "$wid"
# The pointer leaves the window, so that no button is drawn hovered.
xdotool mousemove 1270 590
wait_for 30 waiting || { cat "$work/dwindle.log" >&2; fail "the run did not reach the held row"; }
sleep 0.5
import -window "$wid" -strip "$work/shot.png"

echo 'rollback; quit;' >&"${COLLEAGUE[1]}"
wait "$COLLEAGUE_PID" 2>/dev/null || true
COLLEAGUE_PID=
# A termination request is refused while the run goes on; once it has ended,
# the program ends normally.
ended() {
  kill -TERM "$app" 2>/dev/null || true
  sleep 0.4
  ! kill -0 "$app" 2>/dev/null
}
wait_for 120 ended || fail "the program did not end after the run"
code=0
wait "$app" || code=$?
app=
[ "$code" = 0 ] || { cat "$work/dwindle.log" >&2; fail "the program ended with code $code"; }

# Each picture box (313 x 313 at (328, 16) and (648, 16)) must show a picture.
for x in 328 648; do
  spread=$(convert "$work/shot.png" -crop "313x313+$x+16" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$spread" 'BEGIN {exit !(s > 0.02)}' || fail "the picture box at x = $x shows no picture (spread $spread)"
done
mkdir -p "$(dirname "$OUT")"
cp "$work/shot.png" "$OUT"
log "saved $OUT ($(stat -c %s "$OUT") bytes): the run waiting at portrait $held's write-back"
