#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts the local
# Firebird servers (Firebird 3 on port 3050; Firebird 4 on 3051, in a Debian
# 13 tree made once) and runs the whole suite, its real-server suites against
# both servers.
#   scripts/test.sh             the normal build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/,
#                               against Firebird 3 alone
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build=build
options=()
case "${1:-}" in
  "" | --sanitize) ;;
  *) fail "unknown option $1 (usage: $0 [--sanitize])" ;;
esac
if [ "${1:-}" = "--sanitize" ]; then
  build="build-asan"
  options=(-DDWINDLE_SANITIZE=ON -DDWINDLE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DDWINDLE_TEST_FIREBIRD4=OFF)
  # Leaks inside system libraries are suppressed (tests/lsan.supp); ours are
  # not. The leak checker must not scan the thread-local storage of the
  # loaded client library: that makes it crash rather than report.
  export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:use_tls=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

bash scripts/install-deps.sh
bash scripts/firebird-start.sh
if [ "$build" = build ]; then
  bash scripts/firebird4-start.sh
fi
cmake -S . -B "$build" -G Ninja "${options[@]}"
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600
