#!/usr/bin/env bash
# The runner and its worker threads under ThreadSanitizer, built in
# build-tsan/ with every library they link:
# - the runner's suites (the road of a row over rows held in memory, with 0
#   to 5 workers, stops, nested runs, the read-ahead bound, work called off)
#   and the workers' own; the tests that start libjpeg-turbo's djpeg and
#   cjpeg as their reference stay out there, as they add nothing on threads;
# - the window's Run against the real server (offscreen): the program's own
#   workers beside the window's thread, a click on Run during a run (a nested
#   run), stops, and the dwindle-check that those tests start, built the same
#   way, with its own workers.
# A data race or a lock taken in two orders fails the run and prints both
# stacks. The libraries that are not built with it are in tests/tsan.supp.
#   scripts/tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

bash scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DDWINDLE_TSAN=ON -DDWINDLE_BENCH=OFF -DDWINDLE_TEST_FIREBIRD4=OFF \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build build-tsan -j2 --target dwindle-test-runner dwindle-test-run
# The reference codec's tests, by name: they compare with djpeg and cjpeg.
reference='*FollowTheReferenceCodec*:*OrientedAndDamagedPicturesAreKept*'
# The window's tests start children (dwindle-check, djpeg) from a process
# with threads: each child execs at once, which die_after_fork=0 lets it do.
export TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
build-tsan/tests/run/dwindle-test-runner --gtest_filter="-$reference"
bash scripts/firebird-start.sh
QT_QPA_PLATFORM=offscreen build-tsan/tests/app/run/dwindle-test-run
log "the runner, its workers and the window's Run ran clean under ThreadSanitizer"
