#!/usr/bin/env bash
# A Debian 13 (trixie) system in a folder of this machine, for what has to run
# on the Debian release that sites run: their Firebird 4 server, and a desk
# that builds and tests Dwindle with that release's compiler and libraries.
#
#   scripts/debian13-tree.sh [DIR]                   makes the tree when it is
#                                                    not there yet; prints its path
#   scripts/debian13-tree.sh [DIR] --run CMD...      runs CMD as root inside it
#   scripts/debian13-tree.sh [DIR] --install PKG...  apt-get installs the
#                                                    packages it lacks of these
#   scripts/debian13-tree.sh [DIR] --bind HOSTDIR    shows the host's folder at
#                                                    the same path inside it
#   scripts/debian13-tree.sh [DIR] --path            prints its path only
#   scripts/debian13-tree.sh [DIR] --umount          takes down what it mounted
#
# DIR defaults to $DEBIAN13_TREE, else /var/cache/dwindle/debian13. The tree is
# made once, by debootstrap (the minbase variant), from the Debian mirror that
# this machine's apt uses ($DEBIAN13_MIRROR overrides it). It is built in
# DIR.tmp and renamed to DIR only when complete, so a run that is interrupted
# leaves no half tree behind: the next run starts that build again.
# --run, --install and --bind mount what programs inside need (/proc, /sys,
# /dev, /dev/pts, a /dev/shm of its own) and leave it mounted, since a server
# started inside keeps using it; each of them is a no-op when already done.
# The tree keeps its own /tmp and /run, so the lock and shared memory files of
# a server inside never meet those of the host's servers.
# To delete the tree: --umount first (it refuses while a process runs inside),
# then rm -rf --one-file-system; a folder shown inside by --bind would
# otherwise go with it.
set -euo pipefail
# shellcheck source=lib.sh disable=SC1091 # followed when shellcheck runs with -x
source "$(dirname "$0")/lib.sh"

SUITE=trixie
tree=${DEBIAN13_TREE:-/var/cache/dwindle/debian13}
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  tree=$1
  shift
fi
case "$tree" in
  /*) ;;
  *) tree=$PWD/$tree ;;
esac
tree=${tree%/}
[ -n "$tree" ] || fail "the tree cannot be /"
action=${1:-}
[ $# -eq 0 ] || shift
case "$action" in
  "" | --path | --umount) [ $# -eq 0 ] || fail "$action takes no arguments" ;;
  --run | --install) [ $# -gt 0 ] || fail "$action needs arguments" ;;
  --bind) [ $# -eq 1 ] || fail "--bind takes one host folder" ;;
  *) fail "unknown option $action (usage: $0 [DIR] [--path | --run CMD... | --install PKG... | --bind HOSTDIR | --umount])" ;;
esac
if [ "$action" = --path ]; then
  printf '%s\n' "$tree"
  exit 0
fi

# Everything below mounts, chroots or installs: root's work.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- bash "$0" "$tree" ${action:+"$action"} "$@"
fi

# The file that says a tree is one of ours and complete: written last, before
# the rename.
MARKER=etc/dwindle-debian13-tree
# The environment of commands inside: none of the host's variables (the host's
# library paths or compiler settings mean nothing there), but these.
PATH_INSIDE=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# The mount points at or under the folder $1, one a line.
mounts_under() {
  local mountpoint
  while read -r _ _ _ _ mountpoint _; do
    mountpoint=$(printf '%b' "$mountpoint") # mountinfo writes a blank as \040
    case "$mountpoint" in
      "$1" | "$1"/*) printf '%s\n' "$mountpoint" ;;
    esac
  done </proc/self/mountinfo
}

# Unmounts everything at or under $1, the deepest first.
unmount_under() {
  local mountpoint
  mounts_under "$1" | sort -r | while read -r mountpoint; do
    umount "$mountpoint" || return 1
  done
}

# Mounts (mount's arguments before the last) on $root/$last unless something
# is mounted there already.
mount_once() {
  local target=$root/${*: -1}
  mountpoint -q "$target" && return 0
  mkdir -p "$target"
  mount "${@:1:$#-1}" "$target"
}

# What programs inside the tree $root expect of a running system.
mount_system() {
  mount_once -t proc -o nosuid,nodev,noexec proc /proc
  mount_once -t sysfs -o ro,nosuid,nodev,noexec sysfs /sys
  if ! mountpoint -q "$root/dev"; then
    mount --bind /dev "$root/dev"
    # Read-only (its devices still read and write): a tree deleted while
    # mounted then cannot take the host's device files with it.
    mount -o remount,bind,ro "$root/dev"
  fi
  mount_once --bind /dev/pts /dev/pts
  # A /dev/shm of its own (not the host's), where POSIX shared memory and
  # named semaphores of programs inside live.
  mount_once -t tmpfs -o mode=1777,nosuid,nodev shm /dev/shm
  # The tree shares the host's network, so it takes the host's name servers
  # (for apt inside) and host names; copied only when they differ.
  local file
  for file in /etc/resolv.conf /etc/hosts; do
    if [ -e "$file" ] && ! cmp -s "$file" "$root$file"; then
      rm -f "$root$file"
      cp -L "$file" "$root$file"
    fi
  done
}

# Runs the command $2... inside the tree $1, as root, in a clean environment.
in_tree() {
  root=$1
  shift
  mount_system
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH="$PATH_INSIDE" DEBIAN_FRONTEND=noninteractive "$@"
}

# The URI of the Debian archive whose apt label on this machine is $1, for the
# suite $2 (e.g. Debian bookworm); nothing when apt has none.
host_archive() {
  # shellcheck disable=SC2016 # $(...) are apt's own fields, not the shell's
  apt-get indextargets --format '$(LABEL) $(CODENAME) $(REPO_URI)' 2>/dev/null |
    awk -v label="$1" -v suite="$2" '$1 == label && $2 == suite { sub("/$", "", $3); print $3; exit }'
}

build_tree() {
  local work=$tree.tmp mirror security host_suite started=$SECONDS
  if ! command -v debootstrap >/dev/null 2>&1; then
    log "installing debootstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
  fi
  # shellcheck disable=SC1091 # the host's own file
  host_suite=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
  mirror=${DEBIAN13_MIRROR:-}
  if [ -z "$mirror" ]; then
    mirror=$(host_archive Debian "$host_suite")
    if [ -z "$mirror" ]; then
      # apt names its targets only once it has fetched their lists.
      apt-get update -qq || true
      mirror=$(host_archive Debian "$host_suite")
    fi
    mirror=${mirror:-http://deb.debian.org/debian}
  fi
  security=$(host_archive Debian-Security "$host_suite-security")
  security=${security:-http://deb.debian.org/debian-security}

  if [ -e "$work" ]; then
    log "removing the unfinished tree $work of an earlier run"
    unmount_under "$work" || fail "cannot unmount what is mounted under $work"
    rm -rf --one-file-system "$work"
  fi
  mkdir -p "$(dirname "$tree")"
  log "making a Debian 13 tree in $tree from $mirror (a minute or so)"
  # netbase: /etc/services and /etc/protocols, which network programs look up
  # and minbase lacks.
  if ! debootstrap --variant=minbase --include=netbase "$SUITE" "$work" "$mirror" >"$tree.log" 2>&1; then
    tail -n 20 "$tree.log" >&2
    unmount_under "$work" || true
    fail "debootstrap failed: see $tree.log"
  fi

  # The release's updates and security fixes too, as a site's apt has them.
  rm -f "$work/etc/apt/sources.list"
  cat >"$work/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $SUITE $SUITE-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $SUITE-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  # Packages installed here must not start their services: a server would
  # start on its package's default port, which the host's may hold. Whoever
  # needs one inside starts it, configured for this machine.
  printf '#!/bin/sh\nexit 101\n' >"$work/usr/sbin/policy-rc.d"
  chmod 755 "$work/usr/sbin/policy-rc.d"
  printf 'debian13\n' >"$work/etc/debian_chroot"
  in_tree "$work" apt-get update -qq || {
    unmount_under "$work" || true
    fail "apt-get update inside $work failed"
  }
  in_tree "$work" apt-get clean
  unmount_under "$work" || fail "cannot unmount what is mounted under $work"
  printf 'made by scripts/debian13-tree.sh on %s from %s\n' "$(date -u +%FT%TZ)" "$mirror" >"$work/$MARKER"
  mv "$work" "$tree"
  log "made $tree in $((SECONDS - started)) s"
}

# One run at a time makes, mounts or installs; a --run leaves the lock first.
mkdir -p "$(dirname "$tree")"
exec {lock}>"$tree.lock"
flock "$lock"

# The processes whose root is the tree $1 (a server started inside, say).
processes_inside() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$1" ] && printf '%s\n' "${proc#/proc/}"
  done
  return 0
}

if [ "$action" = --umount ]; then
  inside=$(processes_inside "$tree")
  [ -z "$inside" ] || fail "processes run inside $tree (pids $(printf '%s' "$inside" | tr '\n' ' ')): stop them first"
  unmount_under "$tree" || fail "cannot unmount what is mounted under $tree"
  exit 0
fi
if [ ! -e "$tree" ]; then
  build_tree
elif [ ! -f "$tree/$MARKER" ]; then
  fail "$tree exists but is not a complete tree of this script: move it away first"
fi

case "$action" in
  "") printf '%s\n' "$tree" ;;
  --bind)
    host_dir=$(realpath -e "$1") || fail "no folder $1"
    root=$tree
    mount_system
    mount_once --bind "$host_dir" "$host_dir"
    ;;
  --install)
    missing=()
    for package in "$@"; do
      # shellcheck disable=SC2016 # ${Status} is dpkg-query's field
      in_tree "$tree" dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
      log "installing ${missing[*]} in $tree"
      in_tree "$tree" apt-get update -qq
      in_tree "$tree" apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
      in_tree "$tree" apt-get clean
    fi
    ;;
  --run)
    root=$tree
    mount_system
    exec {lock}>&-
    exec chroot "$tree" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
      PATH="$PATH_INSIDE" DEBIAN_FRONTEND=noninteractive "$@"
    ;;
esac
