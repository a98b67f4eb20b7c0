#!/usr/bin/env bash
# Makes a Firebird 4 server ready for Dwindle beside the local Firebird 3 one,
# as sites run it: Debian 13's firebird4.0-server, in the Debian 13 tree of
# debian13-tree.sh (made when missing; $DEBIAN13_TREE names another one).
# Installs it there when missing, has it listen on 127.0.0.1:3051 (the
# Firebird 3 server has 3050), starts it without systemd when nothing listens
# there, waits until the port answers, and creates the program's user
# photokeeper (password kd370) when the server does not know it yet, as
# firebird-start.sh does on the Firebird 3 server. Safe to run any number of
# times, also when the server already runs.
#
# Clients on this machine address its databases by the server's own paths,
# which are inside the tree:
#   127.0.0.1/3051:/var/lib/firebird/4.0/data/NAME.fdb
# The SYSDBA password is in <tree>/etc/firebird/4.0/SYSDBA.password.
set -euo pipefail
# shellcheck source=lib.sh disable=SC1091 # followed when shellcheck runs with -x
source "$(dirname "$0")/lib.sh"

FB_VER=4.0
PORT=3051
here=$(cd "$(dirname "$0")" && pwd)

# Everything below writes into the tree or reads root's files there.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- env DEBIAN13_TREE="${DEBIAN13_TREE:-}" bash "$0" "$@"
fi

tree=$(bash "$here/debian13-tree.sh")
inside() { bash "$here/debian13-tree.sh" "$tree" --run "$@"; }

# One run at a time: two starting the server together would both start it.
exec {lock}>"$tree.firebird$FB_VER.lock"
flock "$lock"

# The examples: the suite makes Firebird's example database with the server's
# own script (Firebird 4 refuses Firebird 3's).
bash "$here/debian13-tree.sh" "$tree" --install "firebird$FB_VER-server" "firebird$FB_VER-utils" \
  "firebird$FB_VER-examples"

# The port goes into service-port.conf, the file that Debian's package keeps
# it in (its postinst picks a free one there when another Firebird version is
# installed beside it, and leaves a port of its own choosing alone). Settings
# in it are read before the rest of firebird.conf, and Firebird takes the first
# value of a setting it reads, so the bind address set here wins over the
# package's "localhost" too: by /etc/hosts that may mean ::1, where clients
# asking for 127.0.0.1 would find nothing.
service_port_conf=$tree/etc/firebird/$FB_VER/service-port.conf
wanted=$(printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1' "$PORT")
if [ "$(cat "$service_port_conf" 2>/dev/null)" != "$wanted" ]; then
  log "setting the server's address to 127.0.0.1:$PORT in $service_port_conf"
  printf '%s\n' "$wanted" >"$service_port_conf"
  # A server already running inside still has the old address.
  if inside pidof "/usr/lib/firebird/$FB_VER/bin/fbguard" >/dev/null; then
    log "stopping the server to restart it on its new address"
    inside "/etc/init.d/firebird$FB_VER" stop >/dev/null
  fi
fi

listening() {
  # bash's /dev/tcp: a connect that succeeds means the server accepts.
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null
}

if ! listening; then
  log "starting the server"
  # Its init script, run inside the tree (no systemd there), in a session of
  # its own so that the server outlives the shell that started it. Its output
  # goes nowhere: a server holding a caller's pipe open would keep the caller
  # waiting; it logs to /var/log/firebird/firebird$FB_VER.log in the tree.
  # Nor does it keep this run's lock.
  setsid bash "$here/debian13-tree.sh" "$tree" --run "/etc/init.d/firebird$FB_VER" start \
    </dev/null >/dev/null 2>&1 {lock}>&-
fi

wait_for 20 listening ||
  fail "the server does not answer on 127.0.0.1:$PORT (see $tree/var/log/firebird/firebird$FB_VER.log)"

# shellcheck disable=SC2034 # read by sysdba_password of lib.sh
FIREBIRD_PASSWORD_FILE=$tree/etc/firebird/$FB_VER/SYSDBA.password
SYSDBA_PASSWORD=$(sysdba_password)

# The tree's own fbsvcmgr: the server's version of the tool.
svc() { inside fbsvcmgr "127.0.0.1/$PORT:service_mgr" -user SYSDBA -password "$SYSDBA_PASSWORD" "$@"; }

ensure_photokeeper
log "ready on 127.0.0.1:$PORT (databases in $tree/var/lib/firebird/$FB_VER/data)"
