#!/usr/bin/env bash
# Holds the folders to their layering, read from the includes alone (a
# ctest of its own, so every test run checks it):
#   core/                 includes only core/
#   db/, picture/         core/ and their own folder; they do not know each
#                         other, and include no widget header
#   run/                  core/, db/, picture/ and its own folder, no widget
#                         header: the runner that the window and the check share
#   app/, check/,         core/, db/, picture/, run/ and their own folder;
#   restore/              check/ and restore/ never include app/ nor each other
#   db/internal/          only from db/ and tests/db/; itself it includes
#                         core/, its own headers and db/BlobPieces.h (the
#                         layer's constants), no component of db/ above it
# and no include climbs a folder ("../"). Prints each include that breaks a
# rule and exits 1; exits 0 when none does.
#   scripts/check-layering.sh [TOP]   (default: the checkout this script is in)
set -euo pipefail
top=${1:-"$(dirname "$0")/.."}
cd "$top"

broken=0
say() {
  printf 'check-layering: %s\n' "$*" >&2
  broken=1
}

# The folders a folder may include from, besides its own.
allowed() {
  case "$1" in
    core) echo "core" ;;
    db) echo "core db" ;;
    picture) echo "core picture" ;;
    run) echo "core db picture run" ;;
    app) echo "core db picture run app" ;;
    check) echo "core db picture run check" ;;
    restore) echo "core db picture run restore" ;;
    *) echo "*" ;;
  esac
}

while IFS= read -r file; do
  folder=${file%%/*}
  may=$(allowed "$folder")
  while IFS= read -r line; do
    number=${line%%:*}
    header=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
    case "$header" in
      *../*) say "$file:$number climbs a folder: \"$header\"" ;;
    esac
    case "$header" in
      db/internal/*)
        case "$file" in
          db/* | tests/db/*) ;;
          *) say "$file:$number includes the database layer's private \"$header\"" ;;
        esac
        ;;
    esac
    case "$file:$header" in
      db/internal/*:db/internal/* | db/internal/*:db/BlobPieces.h | db/internal/*:core/*) ;;
      db/internal/*:db/*) say "$file:$number: db/internal/ runs back up to \"$header\"" ;;
    esac
    [ "$may" = "*" ] && continue
    case "$header" in
      */*) ;;
      *) continue ;; # a header of the same folder
    esac
    from=${header%%/*}
    case " $may " in
      *" $from "*) ;;
      *) say "$file:$number: $folder/ may not include \"$header\"" ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  case "$folder" in
    db | picture | core | run)
      if grep -nE '#[[:space:]]*include[[:space:]]*<(QtWidgets/|QWidget|QApplication|QLabel|QPushButton|QDialog)' "$file" >/dev/null; then
        say "$file includes a widget header: $folder/ knows no window"
      fi
      ;;
  esac
done < <(git ls-files '*.cpp' '*.h')

exit "$broken"
