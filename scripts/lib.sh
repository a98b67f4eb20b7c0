# shellcheck shell=bash
# shellcheck disable=SC2034 # its settings are read by the scripts that source it
# What the scripts in scripts/ share; each of them sources it first:
#   source "$(dirname "$0")/lib.sh"
# Messages go to stderr as "NAME: ...", NAME being the script's file name
# without .sh (or $LOG_NAME when set before sourcing).

LOG_NAME=${LOG_NAME:-$(basename "$0" .sh)}
# ccache takes the paths under the checkout as relative to it, so that a
# fresh clone elsewhere (CI's) finds what an earlier build compiled.
CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export CCACHE_BASEDIR
# The title of the program's main window.
DWINDLE_CAPTION='Korvane Resize Employee Pictures'
# The local server as a settings file's SERVER names it (the Firebird 3
# server's port, 3050, is Firebird's default).
FIREBIRD_SERVER=127.0.0.1
# Where Debian's Firebird 3 server package keeps the SYSDBA password.
FIREBIRD_PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password
# The folder of the server's databases.
FIREBIRD_DATA=/var/lib/firebird/3.0/data

log() { printf '%s: %s\n' "$LOG_NAME" "$*" >&2; }
fail() {
  log "FAILED: $*"
  exit 1
}

# Runs a command as root: directly when the script already is, else by sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Waits up to $1 seconds for the command after it to succeed, trying it every
# tenth of a second; returns 1 when the time is up.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  while true; do
    "$@" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Prints the SYSDBA password of the local server. The package writes it as
# ISC_PASSWORD="..." into its password file, readable by root only.
sysdba_password() {
  local password
  password=$(as_root sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$FIREBIRD_PASSWORD_FILE") || return 1
  if [ -z "$password" ]; then
    log "no SYSDBA password in $FIREBIRD_PASSWORD_FILE"
    return 1
  fi
  printf '%s\n' "$password"
}

# Creates the program's user photokeeper (password kd370) on a server when
# it does not know it yet; svc, defined by the caller, runs that server's
# fbsvcmgr as SYSDBA with the arguments given.
ensure_photokeeper() {
  if svc action_display_user sec_username PHOTOKEEPER | grep -qi '^photokeeper\b'; then
    log "user photokeeper exists"
  else
    log "creating user photokeeper"
    svc action_add_user sec_username PHOTOKEEPER sec_password kd370
  fi
}

# isql-fb as SYSDBA, the password taken from $SYSDBA_PASSWORD (set it once with
# SYSDBA_PASSWORD=$(sysdba_password)); arguments go to isql-fb.
sysdba_isql() { isql-fb -q -user SYSDBA -password "$SYSDBA_PASSWORD" "$@"; }

# The desk's settings file, which the checks run as root set aside while they
# write one of their own, and then put back exactly as it was: content, mode,
# owner and times, or no file when there was none.
SITE_SETTINGS=/etc/paxtor.ini
site_settings_saved=0
site_settings_had=0

# Sets the desk's file aside into the folder $1 and writes one that names the
# database $2 on the local server ($FIREBIRD_SERVER).
replace_site_settings() {
  if [ -e "$SITE_SETTINGS" ] || [ -L "$SITE_SETTINGS" ]; then
    cp -a "$SITE_SETTINGS" "$1/original-paxtor.ini"
    site_settings_had=1
  fi
  site_settings_saved=1
  rm -f "$SITE_SETTINGS"
  printf '[PAXTOR]\nSERVER=%s\nPATH=%s\n' "$FIREBIRD_SERVER" "$2" >"$SITE_SETTINGS"
}

# Puts the desk's file back from the folder $1 (for a cleanup trap). Fails when
# it is not back as it was; the original then stays in $1.
restore_site_settings() {
  if [ "$site_settings_saved" = 1 ]; then
    rm -f "$SITE_SETTINGS"
    if [ "$site_settings_had" = 1 ]; then
      cp -a "$1/original-paxtor.ini" "$SITE_SETTINGS" ||
        log "could not restore $SITE_SETTINGS: the original is in $1/original-paxtor.ini"
    fi
  fi
  [ "$site_settings_had" = 0 ] || cmp -s "$1/original-paxtor.ini" "$SITE_SETTINGS"
}

# The number of attachments of process $2 as the program's user to the
# database $1 on the local server ($FIREBIRD_SERVER), as the server lists them.
program_attachments() {
  printf "SET HEADING OFF;\nSELECT COUNT(*) FROM MON\$ATTACHMENTS WHERE MON\$REMOTE_PID = %d AND MON\$USER = 'PHOTOKEEPER';\n" "$2" |
    sysdba_isql "$FIREBIRD_SERVER:$1" | tr -d '[:space:]'
}

# An X server of the script's own on a free display: Xvfb picks the number
# and writes it to fd 3. Exports DISPLAY and sets XVFB_PID; stop_xvfb ends it.
# -noreset: an X server resets when its last client leaves, and a program that
# connects during the reset aborts with "could not connect to display".
XVFB_PID=
# shellcheck disable=SC2120 # the screen's size is optional
start_xvfb() {
  local screen=${1:-1280x600x24} file
  file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$file" 2>/dev/null &
  XVFB_PID=$!
  if ! wait_for 10 test -s "$file"; then
    rm -f "$file"
    return 1
  fi
  DISPLAY=":$(head -n 1 "$file")"
  export DISPLAY
  rm -f "$file"
}
stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  fi
  return 0
}

# The id of a shown window titled exactly $1 on $DISPLAY, or nothing.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window_named() { [ -n "$(window_named "$1")" ]; }
# Waits up to $1 seconds for a window titled $2 to be shown and prints its id.
wait_for_window() {
  wait_for "$1" has_window_named "$2" || return 1
  window_named "$2"
}

# Clicks the middle of a button of the program's window $1 (no window manager
# runs under Xvfb, so the window's geometry is its client area). The buttons'
# places are the window's own figures (app/WindowControls.h: left, top, width,
# height in the layout's units of a window 975 wide), scaled as the window
# scales them, by its width over 975; tests/app/ScriptClicksTest.cpp holds
# them to the window's table.
click_button() {
  local wid=$1 left=$2 top=$3 width=$4 height=$5 WIDTH
  eval "$(xdotool getwindowgeometry --shell "$wid" | grep "^WIDTH=")"
  xdotool mousemove --window "$wid" $(((2 * left + width) * WIDTH / (2 * 975))) \
    $(((2 * top + height) * WIDTH / (2 * 975))) click 1
}
click_connect() { click_button "$1" 16 8 75 25; }
click_run() { click_button "$1" 104 8 75 25; }

# The text that the PNG picture $1 shows, as tesseract reads it, the picture
# scaled up three times first (at the screen's size it misses small marks
# such as a final full stop).
text_in_picture() {
  convert "$1" -resize 300% -colorspace Gray png:- | tesseract stdin stdout 2>/dev/null
}
