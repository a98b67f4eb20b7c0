#!/usr/bin/env bash
# The Debian 13 desk: Dwindle built, tested and packaged on Debian 13 (trixie:
# g++ 14, Qt 6.8, libjpeg-turbo 2.1.5, Firebird 4's client library), in the
# Debian 13 tree of scripts/debian13-tree.sh, where Firebird 4's server runs
# too (scripts/firebird4-start.sh). As root, or a user who may sudo:
#
#   scripts/debian13-desk.sh [--no-tests] [--no-package]
#
#   1. makes the tree and both servers ready: the host's Firebird 3 on
#      127.0.0.1:3050 and the tree's Firebird 4 on 127.0.0.1:3051;
#   2. installs the build and test dependencies in the tree (install-deps.sh,
#      which knows Debian 13's names), shows this checkout inside at its own
#      path, and gives the tree the Firebird 3 server's SYSDBA password file,
#      root's alone, at the host's path (Firebird 4's is the tree's own);
#   3. configures and builds in build-debian13/, with ccache in the tree's
#      /var/cache/ccache: kept with the tree, and found again by a checkout in
#      another folder (CI's fresh clones), as the paths under the checkout
#      are hashed relative to it;
#   4. runs the whole suite there, the client library being Firebird 4's: the
#      suites against Firebird 3 with those that need no server, then the fb4.
#      ones. The server addresses name their ports: in the tree, Firebird 4's
#      configuration (service-port.conf) makes 3051 the client's default port;
#   5. checks the Debian package in the tree (scripts/package-check.sh
#      --firebird4, against the tree's server): the one built there in
#      build-debian13-release/, then the one built on Debian 12 by
#      scripts/package.sh on the host (build-release/): lintian, the install
#      with apt-get, dwindle-check --version, the window under Xvfb (its
#      picture in build-debian13/window-debian13.png and window-debian12.png),
#      the removal.
# Each part's time is printed at the end; the checkout is taken out of the
# tree again when this run showed it there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

tests=1
package=1
for option in "$@"; do
  case "$option" in
    --no-tests) tests=0 ;;
    --no-package) package=0 ;;
    *) fail "unknown option $option (usage: $0 [--no-tests] [--no-package])" ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- env DEBIAN13_TREE="${DEBIAN13_TREE:-}" bash "$0" "$@"
fi

root=$(pwd -P)
build="build-debian13"
times=()
part_started=$SECONDS
part_done() {
  times+=("$(printf '%-34s %4d s' "$1" $((SECONDS - part_started)))")
  part_started=$SECONDS
}

# Runs a command inside the tree, in the checkout, as root, with the desk's
# ccache and the variables given before it (NAME=VALUE...).
in_desk() {
  bash scripts/debian13-tree.sh "$tree" --run env CCACHE_DIR=/var/cache/ccache CCACHE_BASEDIR="$root" \
    CCACHE_NOHASHDIR=true sh -c 'cd "$0" && exec env "$@"' "$root" "$@"
}

# 1. The tree, and the two servers.
bash scripts/firebird-start.sh
bash scripts/firebird4-start.sh
tree=$(bash scripts/debian13-tree.sh)
part_done "tree and servers"

# 2. What the desk builds and tests with; the checkout (shown inside until the
# end: CI's clones come and go); Firebird 3's password.
if ! mountpoint -q "$tree$root"; then
  bash scripts/debian13-tree.sh "$tree" --bind "$root"
  # Lazily: a process inside may still have its folder there for a moment.
  trap 'umount --lazy "$tree$root" 2>/dev/null || true' EXIT
fi
in_desk bash scripts/install-deps.sh
password_file=$tree$FIREBIRD_PASSWORD_FILE
if ! cmp -s "$FIREBIRD_PASSWORD_FILE" "$password_file"; then
  install -D -m 600 -o root -g root "$FIREBIRD_PASSWORD_FILE" "$password_file"
fi
# shellcheck disable=SC2016 # expanded by the shell inside the tree
in_desk sh -c 'printf "%s, %s, Qt %s, %s, client library %s\n" "$(. /etc/os-release && echo "$PRETTY_NAME")" \
  "$(g++ --version | head -n 1)" "$(qtpaths6 --qt-version)" "$(djpeg -version 2>&1 | head -n 1)" \
  "$(dpkg-query -W -f="\${Version}" libfbclient2)"' >&2
part_done "dependencies"

# 3. The build.
in_desk ccache --zero-stats >/dev/null
in_desk cmake -S . -B "$build" -G Ninja >/dev/null
in_desk cmake --build "$build" -j2
in_desk ccache --show-stats | grep -E '^(Cacheable calls|  Hits|  Misses)' | head -n 3 >&2 || true
part_done "configure and build"

# 4. The suite, the places of each server's files as the tree sees them
# (tools/TestServer.h): Firebird 3's folder is out of sight.
status=0
if [ "$tests" = 1 ]; then
  in_desk DWINDLE_TEST_SERVER=127.0.0.1/3050 DWINDLE_TEST_LOCAL_DATA_DIR= \
    DWINDLE_TEST_SYSDBA_PASSWORD_FILE="$FIREBIRD_PASSWORD_FILE" \
    ctest --test-dir "$build" --output-on-failure -j2 --timeout 600 -LE firebird4 || status=1
  part_done "suite, Firebird 3 and no server"
  in_desk DWINDLE_TEST_SERVER=127.0.0.1/3051 DWINDLE_TEST_LOCAL_DATA_DIR=/var/lib/firebird/4.0/data \
    DWINDLE_TEST_SYSDBA_PASSWORD_FILE=/etc/firebird/4.0/SYSDBA.password \
    ctest --test-dir "$build" --output-on-failure -j2 --timeout 600 -L firebird4 || status=1
  part_done "suite, Firebird 4"
fi

# 5. The packages: Debian 13's own, and Debian 12's installed on Debian 13.
if [ "$package" = 1 ]; then
  in_desk bash scripts/package-check.sh --firebird4 --build "$build-release" \
    --screenshot "$build/window-debian13.png" || status=1
  part_done "Debian 13 package"
  debian12_package=$(bash scripts/package.sh | tail -n 1)
  in_desk bash scripts/package-check.sh --firebird4 "$debian12_package" \
    --screenshot "$build/window-debian12.png" || status=1
  part_done "Debian 12 package on Debian 13"
fi

log "times:"
printf '  %s\n' "${times[@]}" >&2
[ "$status" = 0 ] || fail "see above"
log "passed"
