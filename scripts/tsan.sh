#!/usr/bin/env bash
# The runner and its worker threads under ThreadSanitizer: the runner's
# suites (the road of a row over rows held in memory, with 0 to 5 workers,
# stops, nested runs, the read-ahead bound, work called off) and the workers'
# own, built in build-tsan/ with every library they link. A data race or a
# lock taken in two orders fails the run and prints both stacks. The tests
# that start libjpeg-turbo's djpeg and cjpeg as their reference stay out: a
# child process started from an instrumented test is not what is watched.
#   scripts/tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

bash scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DDWINDLE_TSAN=ON -DDWINDLE_BENCH=OFF -DDWINDLE_TEST_FIREBIRD4=OFF \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build build-tsan -j2 --target dwindle-test-runner
# The reference codec's tests, by name: they compare with djpeg and cjpeg.
reference='*FollowTheReferenceCodec*:*OrientedAndDamagedPicturesAreKept*'
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
  build-tsan/tests/run/dwindle-test-runner --gtest_filter="-$reference"
log "the runner and its workers ran clean under ThreadSanitizer"
