#!/usr/bin/env bash
# Makes the demo ready: the demo HR database on the local Firebird server (a
# few hundred generated portraits, made only when the database is missing) and
# the demo's own paxtor.ini naming it, in BUILD_DIR/demo-settings/, a folder
# that only the demo uses. The site's settings (/etc/paxtor.ini) are neither
# read nor written. Safe to run any number of times. The last line printed is
# the settings folder.
#
#   scripts/make-demo-db.sh [BUILD_DIR]      (default: build)
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
SEED="$BUILD/dwindle-seed"
DEMO_DB=$FIREBIRD_DATA/dwindle-demo.fdb
SETTINGS="$BUILD/demo-settings"

[ -x "$SEED" ] || fail "$SEED is missing: build the project first"

"$ROOT/scripts/firebird-start.sh"

# dwindle-seed reads the SYSDBA password from the server's password file.
as_root "$SEED" --database "$DEMO_DB" --demo --if-missing >&2

mkdir -p "$SETTINGS"
printf '; The demo'\''s settings: written by scripts/make-demo-db.sh on every demo\n[PAXTOR]\nSERVER=127.0.0.1\nPATH=%s\n' \
  "$DEMO_DB" >"$SETTINGS/paxtor.ini"
log "demo database 127.0.0.1:$DEMO_DB ready, settings in $SETTINGS/paxtor.ini"
echo "$SETTINGS"
