#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, and
# only those that are missing. Safe to run again.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libjpeg62-turbo-dev firebird-dev libgtest-dev
  # test: libjpeg-turbo's djpeg and cjpeg, the reference for the codec; the
  # scripts' checker; the C++ files' layout (scripts/check-format.sh)
  libjpeg-turbo-progs shellcheck clang-format
  # run: the client library and the local server
  libfbclient2 firebird3.0-server firebird3.0-utils
  # test: Firebird's own example database (employee.sql), a database of another program
  firebird3.0-examples
  # the Debian package (scripts/package.sh): dependencies from the shared libraries
  dpkg-dev file
  # the window's fonts, and a display for the demo and screenshots; tesseract
  # reads the text of the demo's failure box off the screen
  fonts-dejavu-core xvfb xauth x11-utils xdotool imagemagick tesseract-ocr
)
if [ "${DWINDLE_WITH_FUZZ:-}" = 1 ]; then
  # scripts/fuzz.sh: clang, its libFuzzer and sanitizer runtimes (a package
  # that clang only recommends), xxd for the findings in the log
  packages+=(clang libclang-rt-14-dev xxd)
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
