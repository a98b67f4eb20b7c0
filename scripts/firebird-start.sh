#!/usr/bin/env bash
# Makes the local Firebird 3 server ready for Dwindle: installs it when it is
# missing, starts it without systemd when nothing listens on 127.0.0.1:3050,
# waits until the port answers, and creates the program's user photokeeper
# (password kd370) when the server does not know it yet. Safe to run any number
# of times, also on a machine where the server already runs.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

FB_VER=3.0
PORT=3050

listening() {
    # bash's /dev/tcp: a connect that succeeds means the server accepts.
    (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null
}

if ! dpkg-query -W -f='${Status}' "firebird$FB_VER-server" 2>/dev/null | grep -q 'install ok installed' ||
   ! command -v fbsvcmgr >/dev/null 2>&1; then
    log "installing firebird$FB_VER-server"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "firebird$FB_VER-server" "firebird$FB_VER-utils" libfbclient2 >/dev/null
fi

if ! listening; then
    log "starting the server"
    # In a session of its own, so that the server outlives the shell (or the
    # terminal) that started it.
    as_root setsid "/etc/init.d/firebird$FB_VER" start >/dev/null
fi

wait_for 20 listening || fail "the server does not answer on 127.0.0.1:$PORT"

SYSDBA_PASSWORD=$(sysdba_password)

svc() { fbsvcmgr 127.0.0.1:service_mgr -user SYSDBA -password "$SYSDBA_PASSWORD" "$@"; }

ensure_photokeeper
log "ready on 127.0.0.1:$PORT"
