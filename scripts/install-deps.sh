#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, and
# only those that are missing. Safe to run again.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# The Debian release: 12 (bookworm), the main desk, or 13 (trixie), the desk
# of scripts/debian13-desk.sh. Their packages differ only in Firebird's: 12 has
# Firebird 3 (its client library, the local server, its tools and examples),
# 13 has Firebird 4, whose server runs beside the desk (in the Debian 13 tree
# of scripts/firebird4-start.sh), so the desk takes its tools and examples only.
# shellcheck disable=SC1091 # the machine's own file
release=$(. /etc/os-release && printf '%s' "${VERSION_ID:-}")
case "$release" in
  13)
    firebird=(firebird4.0-utils)
    firebird_examples=firebird4.0-examples
    clang_runtime=libclang-rt-19-dev
    ;;
  *)
    firebird=(firebird3.0-server firebird3.0-utils)
    firebird_examples=firebird3.0-examples
    clang_runtime=libclang-rt-14-dev
    ;;
esac

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libjpeg62-turbo-dev firebird-dev libgtest-dev
  # test: libjpeg-turbo's djpeg and cjpeg, the reference for the codec; the
  # scripts' checker; the C++ files' layout (scripts/check-format.sh)
  libjpeg-turbo-progs shellcheck clang-format
  # run: the client library, Firebird's tools (isql-fb, fbsvcmgr) and, on
  # Debian 12, the local server
  libfbclient2 "${firebird[@]}"
  # test: Firebird's own example database (employee.sql), a database of another program
  "$firebird_examples"
  # the Debian package (scripts/package.sh): dependencies from the shared libraries
  dpkg-dev file
  # the window's fonts, and a display for the demo and screenshots; tesseract
  # reads the text of the demo's failure box off the screen
  fonts-dejavu-core xvfb xauth x11-utils xdotool imagemagick tesseract-ocr
)
if [ "${DWINDLE_WITH_FUZZ:-}" = 1 ]; then
  # scripts/fuzz.sh: clang, its libFuzzer and sanitizer runtimes (a package
  # that clang only recommends), xxd for the findings in the log
  packages+=(clang "$clang_runtime" xxd)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
