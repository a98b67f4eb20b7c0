#!/usr/bin/env bash
# The demo: installs what is missing, builds, starts the local Firebird server,
# creates the demo HR database when it is missing, writes the demo's own
# settings file naming it (build/demo-settings/paxtor.ini), and runs the
# program on it: build/tools/dwindle, the program with its settings folder
# given, so that the site's /etc/paxtor.ini and the database it names are never
# read, let alone touched.
#
# With a display, it opens the window on the demo database.
#
# Without one, the window runs under an Xvfb of its own, and the script waits
# for each state it shows: the window, the connection (the server lists the
# program's attachment), the run under way (the server counts its first
# written-back row), and the run's end: the demo data ends with a row whose
# bytes are not JPEG data, so the run stops there with the failure box (a run
# that ends without it fails the demo). The screenshots go to FOLDER (default
# demo/): 1-start, 2-connected, 3-running, 4-end (the whole screen, with the
# box). The program is then ended without committing, so the demo database
# stays as it was.
#
#   scripts/demo.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

OUT=${1:-demo}
PROGRAM=build/tools/dwindle

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target dwindle-at dwindle-seed
SETTINGS=$(bash scripts/make-demo-db.sh build | tail -n 1)
DEMO_DB=$(sed -n 's/^PATH=//p' "$SETTINGS/paxtor.ini")

if [ -n "${DISPLAY:-}" ]; then
  log "opening the window \"$DWINDLE_CAPTION\" ($PROGRAM) on the demo database 127.0.0.1:$DEMO_DB," \
    "with the demo's settings file $SETTINGS/paxtor.ini (/etc/paxtor.ini is not read)"
  log "click Connect, then Run: the run stops at the demo's damaged row with \"JPEG error #53.\";" \
    "closing the window then makes the demo database's shrunk pictures permanent"
  exec "$PROGRAM" "$SETTINGS"
fi

mkdir -p "$OUT"
rm -f "$OUT"/1-start.png "$OUT"/2-connected.png "$OUT"/3-running.png "$OUT"/4-end.png
SYSDBA_PASSWORD=$(sysdba_password)
work=$(mktemp -d)
app=
cleanup() {
  local status=$?
  set +e
  # Ended without the normal exit: nothing of this run is committed.
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null && wait "$app" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

start_xvfb || fail "Xvfb did not start"
log "running $PROGRAM on $DISPLAY on the demo database 127.0.0.1:$DEMO_DB (settings: $SETTINGS/paxtor.ini)"
"$PROGRAM" "$SETTINGS" >"$work/dwindle.log" 2>&1 &
app=$!
broken() {
  cat "$work/dwindle.log" >&2
  fail "$@"
}

# The window $1 as the PNG file $2.
grab() { import -window "$1" -strip "$2" 2>/dev/null; }
# The window $1 is drawn and holds still: two looks a fifth of a second apart
# are the same, and it is not one plain colour.
settled() {
  grab "$1" "$work/a.png" && sleep 0.2 && grab "$1" "$work/b.png" && cmp -s "$work/a.png" "$work/b.png" &&
    [ "$(convert "$work/a.png" -format '%[fx:standard_deviation > 0.01]' info:)" = 1 ]
}
shot() { # window, name
  grab "$1" "$OUT/$2.png" || fail "could not take $OUT/$2.png"
  log "saved $OUT/$2.png"
}
# A box of the program: a shown window of its process besides the main window.
box() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" | head -n 1 || true; }
has_box() { [ -n "$(box)" ]; }
alive() { kill -0 "$app" 2>/dev/null; }
ended_or() { ! alive || "$@"; }
# Waits up to $1 seconds for the command after it; fails at once when the
# program has ended.
wait_while_alive() {
  local seconds=$1
  shift
  wait_for "$seconds" ended_or "$@" && alive
}
# The server lists the program's attachment to the demo database.
connected() { [ "$(program_attachments "$DEMO_DB" "$app")" = 1 ]; }
# The server counts a row that the program has written back.
writing() {
  local updates
  # shellcheck disable=SC2016 # the dollars are the server's, not the shell's
  updates=$(printf 'SET HEADING OFF;\nSELECT COALESCE(SUM(r.MON$RECORD_UPDATES), 0) FROM MON$ATTACHMENTS a
JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID
WHERE a.MON$REMOTE_PID = %d AND a.MON$USER = '\''PHOTOKEEPER'\'';\n' "$app" |
    sysdba_isql "127.0.0.1:$DEMO_DB" | tr -d '[:space:]')
  [ "${updates:-0}" -gt 0 ] 2>/dev/null
}
connected_or_box() { connected || has_box; }
writing_or_box() { writing || has_box; }

wid=$(wait_for_window 30 "$DWINDLE_CAPTION") || broken "no window"
wait_for 10 settled "$wid" || broken "the window was not drawn"
shot "$wid" 1-start

click_connect "$wid"
wait_while_alive 30 connected_or_box || broken "no connection within 30 s, or the program ended"
if has_box; then
  grab "$(box)" "$work/box.png"
  broken "Connect showed a box: $(text_in_picture "$work/box.png" | tr '\n' ' ')"
fi
# The pointer leaves the window, so that no button is drawn hovered.
xdotool mousemove 1270 590
wait_for 10 settled "$wid" || broken "the window did not settle after Connect"
shot "$wid" 2-connected

click_run "$wid"
xdotool mousemove 1270 590
wait_while_alive 60 writing_or_box || broken "the run wrote no row within 60 s, or the program ended"
shot "$wid" 3-running

# The run's end: the failure box at the damaged row. A window that holds
# still for three seconds without a box is a run that ended without reaching
# that row (not the demo database, or its damaged row is gone).
still() { grab "$wid" "$work/c.png" && sleep 3 && grab "$wid" "$work/d.png" && cmp -s "$work/c.png" "$work/d.png"; }
box_or_still() { has_box || still; }
wait_while_alive 600 box_or_still || broken "neither a failure box nor the run's end within 600 s, or the program ended"
if ! has_box; then
  shot root 4-end
  broken "the run ended without the failure box at the demo's damaged row"
fi
id=$(box)
wait_for 10 settled "$id" || broken "the box was not drawn"
wait_for 10 settled root || broken "the screen did not settle with the box"
[ "$(box)" = "$id" ] || broken "the box went away"
shot root 4-end
grab "$id" "$work/box.png"
log "the run ended with the failure box; tesseract reads on it: $(text_in_picture "$work/box.png" | grep -v '^[[:space:]]*$' | tr '\n' ' ')"
