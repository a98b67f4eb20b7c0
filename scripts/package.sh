#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, makes a release build of
# the program (without tests and benchmarks) in build-release/ (or the folder
# BUILD), and packs it with CPack. The last line of the output is the package
# file's path:
#   sudo apt install "$(scripts/package.sh | tail -n 1)"
#   scripts/package.sh [BUILD]     (the Debian 13 desk packs in build-debian13-release/)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

[ $# -le 1 ] || fail "usage: $0 [BUILD]"
build=${1:-build-release}
# Everything but the package's path goes to stderr.
{
  bash scripts/install-deps.sh
  # Debian's hardening flags (fortified libc calls, stack protector, a read-only
  # GOT), given on every configure so that they also reach an existing build.
  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DDWINDLE_CONFIG_DIR=/etc -DDWINDLE_TESTS=OFF -DDWINDLE_BENCH=OFF \
        -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
        -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
  cmake --build "$build" -j2
} >&2
status=0
(cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1 || status=$?
cat "$build/cpack.log" >&2
[ "$status" = 0 ] || exit "$status"
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$build/cpack.log" | tail -n 1)
if [ -z "$package" ] || [ ! -f "$package" ]; then
  fail "cpack made no .deb"
fi
echo "$package"
