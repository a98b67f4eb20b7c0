#!/usr/bin/env bash
# The Run benchmark: installs what is missing (ImageMagick among it, for the
# mogrify comparison), starts the local Firebird server, builds, and runs
# build/bench/dwindle-bench-run. Arguments go to the benchmark, e.g.
#   scripts/bench.sh              N = 1000 and 5000
#   scripts/bench.sh 200          a quick look
#   scripts/bench.sh --rtt MS [N] the window's run, its connection through a
#                                 proxy on loopback that adds MS to every round
#                                 trip (N = 1000 unless given), and dwindle-check's
#                                 expected time for it through the same proxy
#   scripts/bench.sh --check [N]  dwindle-check beside the window's run on the
#                                 same database (N = 200 1000 2000 unless given)
#   scripts/bench.sh --restore [N] dwindle-restore taking the window's run back
#                                 from a gbak copy made before it (N = 1000
#                                 unless given): the run's time, the restore's
#                                 plan and its --apply
#   scripts/bench.sh --estimate [LISTING ...]
#                                 dwindle-check's expected time beside the
#                                 window's run, on listings of different kinds:
#                                 small, large, mixed, site (100 000 persons, some
#                                 minutes), distance (mixed at 20 ms through the
#                                 proxy); all five unless named; "small:500"
#                                 for another number of persons
#   scripts/bench.sh --row-cost [N [REPEATS]]
#                                 the window's own processor time per row, per
#                                 pixel shown and per second of the check's work
#                                 (the constants of check/TimeModel.h)
# It prints, per N, the whole run through the window (offscreen), the job's
# floor and `mogrify -quality 40` over the same pictures as files, measured in
# one sitting, and the peak memory of the runs. With --rtt: the run's time,
# the time per picture, the round trips per JPG row, and the check's expected
# time beside the measured one. With --check: the check's time and the run's,
# their ratio, and the check's peak memory from the smallest N to the largest.
# With --restore: the run's time, the restore's beside it, and whether IMAGES
# is as before the run after the restore.
# With --estimate: per listing, the check's expected time, the window's
# measured time, their ratio and the machine's load (a table at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

bash scripts/install-deps.sh
command -v mogrify >/dev/null || fail "mogrify (ImageMagick) is missing"
bash scripts/firebird-start.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target dwindle-bench-run dwindle-check dwindle-restore

echo "bench: $(uptime)"
echo "bench: $(mogrify -version | head -1)"
# The JPEG coder module that mogrify loads, and the libjpeg it is linked with.
coder=$(find /usr/lib -path '*ImageMagick*coders/jpeg.so' 2>/dev/null | head -1)
if [ -n "$coder" ]; then
  echo "bench: ImageMagick's JPEG coder uses $(ldd "$coder" | awk '/libjpeg/ {print $3}' | xargs -r readlink -f)"
fi
exec build/bench/dwindle-bench-run "$@"
