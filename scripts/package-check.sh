#!/usr/bin/env bash
# Checks the Debian package on this machine, as an IT department would meet it
# (as root; CI runs it after the tests):
#   1. builds the package with scripts/package.sh; lintian must report no error,
#      the package's copyright file must name the Expat licence, and its
#      AppStream metainfo file must validate together with the desktop entry
#      it launches;
#   2. installs it with apt-get; its desktop entry must validate, its three
#      programs (dwindle-check and dwindle-restore answering --version), their
#      manual pages, icon, metainfo file and the site's SQL files must be in
#      place, and nothing of it may lie under /etc;
#   3. runs the installed photokeeper-create.sql on the check's database with
#      the HR tables, as the site guide tells, and finds the user's four
#      rights; starts the installed /usr/bin/dwindle under Xvfb against the
#      local Firebird server through /etc/paxtor.ini, clicks Connect, finds the
#      program's attachment in the server's MON$ATTACHMENTS, and ends the
#      program with a termination request: it must exit with code 0 and detach;
#   4. removes the package and the check's database, and puts /etc/paxtor.ini
#      back exactly as it was (or removes it when there was none), also when a
#      step fails.
#
#   scripts/package-check.sh [--firebird4] [--build BUILD | PACKAGE] [--screenshot PNG]
#   --firebird4       the local server is Firebird 4 on 127.0.0.1:3051 with its
#                     files on this system (/etc/firebird/4.0, /var/lib/firebird/4.0):
#                     the Debian 13 tree's, where scripts/debian13-desk.sh runs
#                     this check; it must be running already (firebird4-start.sh)
#   --build BUILD     scripts/package.sh builds in BUILD (default build-release)
#   PACKAGE           checks this .deb instead of building one (the Debian 13
#                     desk checks the one built on Debian 12 too); the lintian
#                     and file checks hold for it alike
#   --screenshot PNG  the window after Connect, as a picture
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

firebird4=0
build="build-release"
package=
screenshot=
while [ $# -gt 0 ]; do
  case "$1" in
    --firebird4) firebird4=1 ;;
    --build)
      [ $# -ge 2 ] || fail "--build needs a folder"
      build=$2
      shift
      ;;
    --screenshot)
      [ $# -ge 2 ] || fail "--screenshot needs a file"
      screenshot=$(realpath -m "$2")
      shift
      ;;
    -*) fail "unknown option $1 (usage: $0 [--firebird4] [--build BUILD | PACKAGE] [--screenshot PNG])" ;;
    *)
      [ -z "$package" ] || fail "one package at a time"
      package=$(realpath -e "$1") || fail "no package $1"
      ;;
  esac
  shift
done
if [ "$firebird4" = 1 ]; then
  FIREBIRD_SERVER=127.0.0.1/3051
  FIREBIRD_PASSWORD_FILE=/etc/firebird/4.0/SYSDBA.password
  FIREBIRD_DATA=/var/lib/firebird/4.0/data
fi

INI=$SITE_SETTINGS
DB=$FIREBIRD_DATA/dwindle-package-check.fdb
COPYRIGHT=/usr/share/doc/dwindle/copyright
METAINFO=/usr/share/metainfo/org.example.dwindle.metainfo.xml
SITE_SQL=(/usr/share/dwindle/photokeeper-create.sql /usr/share/dwindle/photokeeper-drop.sql)

[ "$(id -u)" -eq 0 ] || fail "run as root: the check installs a package and writes $INI"
if dpkg-query -W -f='${Status}' dwindle 2>/dev/null | grep -q 'install ok installed'; then
  fail "dwindle is installed on this machine; the check installs and removes its own build: remove it first"
fi

work=$(mktemp -d)
installed=0
database=0
app=
cleanup() {
  local status=$?
  set +e
  if [ -n "$app" ] && kill -0 "$app" 2>/dev/null; then
    kill -KILL "$app"
    wait "$app" 2>/dev/null
  fi
  stop_xvfb
  # The site's settings file, exactly as it was: content, mode, owner, times.
  local restored=0
  restore_site_settings "$work" && restored=1
  [ "$database" = 1 ] && printf 'DROP DATABASE;\n' | sysdba_isql "$FIREBIRD_SERVER:$DB" >/dev/null
  if [ "$installed" = 1 ]; then
    log "removing the package"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq dwindle >/dev/null
  fi
  [ "$restored" = 1 ] && rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Tools of this check only.
tools=()
for p in lintian desktop-file-utils appstream; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || tools+=("$p")
done
if [ ${#tools[@]} -gt 0 ]; then
  log "installing ${tools[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${tools[@]}" >/dev/null
fi

if [ -z "$package" ]; then
  package=$(bash scripts/package.sh "$build" | tail -n 1)
fi
log "package $package"

log "lintian"
lintian --fail-on error "$package" || fail "lintian reports errors"
dpkg-deb -x "$package" "$work/root"
for f in "$COPYRIGHT" "$METAINFO"; do
  [ -f "$work/root$f" ] || fail "the package holds no $f"
done
grep -qx 'License: Expat' "$work/root$COPYRIGHT" || fail "the package's copyright file names no Expat licence"
# The package's files as a tree: besides the file itself, appstreamcli checks
# that its name matches its id and that the desktop entry it launches is there.
# --strict: a warning or hint fails the check too; only pedantic notes pass.
# The one exception: AppStream before 1.0 (Debian 12's 0.16) notes the
# developer tag of AppStream 1.0 as unknown, and may say no more than that.
log "appstreamcli"
if ! appstreamcli validate-tree --no-net --strict "$work/root" >"$work/appstream.txt" 2>&1; then
  cat "$work/appstream.txt" >&2
  appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
  notes=$(grep -E '^ +[EWIP]: ' "$work/appstream.txt" | sed -E 's/^ +//; s/:[0-9~]+: /: /')
  if [ "${appstream_version%%.*}" != 0 ] || [ "$notes" != "I: org.example.dwindle: unknown-tag developer" ]; then
    fail "the AppStream metainfo does not validate"
  fi
  log "appstreamcli $appstream_version predates the developer tag of AppStream 1.0: accepted"
fi

log "installing with apt-get"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null
[ -x /usr/bin/dwindle ] || fail "/usr/bin/dwindle is missing"
[ -x /usr/bin/dwindle-check ] || fail "/usr/bin/dwindle-check is missing"
[ -x /usr/bin/dwindle-restore ] || fail "/usr/bin/dwindle-restore is missing"
for page in dwindle dwindle-check dwindle-restore; do
  [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "the manual page $page(1) is missing"
done
/usr/bin/dwindle-check --version | grep -q '^dwindle-check [0-9]' || fail "dwindle-check --version names no version"
/usr/bin/dwindle-restore --version | grep -q '^dwindle-restore [0-9]' || fail "dwindle-restore --version names no version"
desktop-file-validate /usr/share/applications/dwindle.desktop || fail "the desktop entry does not validate"
[ -f /usr/share/icons/hicolor/32x32/apps/dwindle.png ] || fail "the 32 x 32 icon is missing"
[ -f "$METAINFO" ] || fail "$METAINFO is missing"
for f in "${SITE_SQL[@]}"; do
  cmp -s "$f" "packaging/sql/$(basename "$f")" || fail "$f is missing or differs from packaging/sql/"
done
if dpkg -L dwindle | grep -q '^/etc'; then
  fail "the package installs into /etc: $(dpkg -L dwindle | grep '^/etc' | tr '\n' ' ')"
fi

# The local server, the check's own database, and /etc/paxtor.ini naming it.
if [ "$firebird4" = 1 ]; then
  port_answers() { (exec 3<>/dev/tcp/127.0.0.1/3051) 2>/dev/null; }
  wait_for 20 port_answers || fail "no Firebird 4 server answers on 127.0.0.1:3051 (scripts/firebird4-start.sh starts it)"
else
  bash scripts/firebird-start.sh
fi
SYSDBA_PASSWORD=$(sysdba_password)
if [ -e "$DB" ]; then
  printf 'DROP DATABASE;\n' | sysdba_isql "$FIREBIRD_SERVER:$DB" >/dev/null || fail "cannot drop the leftover $DB"
fi
database=1
printf "CREATE DATABASE '%s:%s';\n" "$FIREBIRD_SERVER" "$DB" | sysdba_isql >/dev/null
# The HR tables, and the program's user set up from the installed file with the
# site guide's own command; the server must then hold exactly its four rights.
printf '%s\n' 'CREATE TABLE EMPLOYEES (EMPLOYEEID INTEGER);' \
  'CREATE TABLE PERSONS (EMPLOYEEID INTEGER, FIRSTNAME VARCHAR(40), LASTNAME VARCHAR(40), IMAGEID INTEGER);' \
  'CREATE TABLE IMAGES (IMAGEID INTEGER, IMAGE BLOB, IMAGETYPE VARCHAR(10));' | sysdba_isql "$FIREBIRD_SERVER:$DB"
sysdba_isql -i "${SITE_SQL[0]}" "$FIREBIRD_SERVER:$DB" || fail "${SITE_SQL[0]} does not run"
rights=$(printf "SET HEADING OFF;\nSELECT COUNT(*) FROM RDB\$USER_PRIVILEGES WHERE RDB\$USER = 'PHOTOKEEPER';\n" | sysdba_isql "$FIREBIRD_SERVER:$DB" | tr -d '[:space:]')
[ "$rights" = 4 ] || fail "photokeeper-create.sql gave PHOTOKEEPER $rights rights, not 4"
# The installed check on that database: no rows, and rights enough for Run.
printf '[PAXTOR]\nSERVER=%s\nPATH=%s\n' "$FIREBIRD_SERVER" "$DB" >"$work/check.ini"
/usr/bin/dwindle-check --settings "$work/check.ini" >"$work/check.txt" ||
  fail "dwindle-check ended with $? on the check's database: $(cat "$work/check.txt")"
grep -qx 'rights    enough for Run' "$work/check.txt" || fail "dwindle-check finds the rights short: $(cat "$work/check.txt")"
# Attachments of the dwindle process $1 as the program's user, seen by the server.
attached() { [ "$(program_attachments "$DB" "$1")" = 1 ]; }
detached() { [ "$(program_attachments "$DB" "$1")" = 0 ]; }

replace_site_settings "$work" "$DB"

start_xvfb || fail "Xvfb did not start"
log "starting /usr/bin/dwindle on $DISPLAY"
/usr/bin/dwindle >"$work/dwindle.log" 2>&1 &
app=$!
wid=$(wait_for_window 20 "$DWINDLE_CAPTION") || { cat "$work/dwindle.log" >&2; fail "no window"; }
xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window carries no 32 x 32 icon"

click_connect "$wid"
wait_for 15 attached "$app" || { cat "$work/dwindle.log" >&2; fail "the server lists no attachment of the program"; }
log "connected: the server lists the program's attachment as PHOTOKEEPER"
if [ -n "$screenshot" ]; then
  import -window "$wid" "$screenshot" || fail "no screenshot of the window"
  log "the window: $screenshot"
fi

# A termination request goes through the close guard: no run, so the program
# ends normally, commits and detaches. A watchdog ends a program that hangs.
kill -TERM "$app"
(sleep 15 && kill -KILL "$app") 2>/dev/null &
watchdog=$!
code=0
wait "$app" || code=$?
kill "$watchdog" 2>/dev/null || true
pid=$app
app=
[ "$code" = 0 ] || { cat "$work/dwindle.log" >&2; fail "the program ended with code $code on SIGTERM"; }
wait_for 10 detached "$pid" || fail "the server still lists the program's attachment after its end"
log "the program ended with code 0 and detached"

log "removing the package"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq dwindle >/dev/null
installed=0
if [ -e /usr/bin/dwindle ] || [ -e /usr/share/applications/dwindle.desktop ] || [ -e "$METAINFO" ]; then
  fail "the package left files behind"
fi
log "passed"
