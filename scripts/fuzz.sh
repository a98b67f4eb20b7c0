#!/usr/bin/env bash
# Fuzzes every target for a bounded time: installs clang and its fuzzer and
# sanitizer runtimes when missing, builds the whole project with clang in
# build-fuzz/ (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer: the
# one clang build that CI makes) and runs each target for SECONDS (default 60)
# on a copy of its kept corpus, one job each. A finding fails the script, and
# the input that caused it is printed as a hex dump; it stays in
# build-fuzz/campaign/TARGET/artifacts/ (build-fuzz-fast/ with --fast).
#   scripts/fuzz.sh [--fast] [SECONDS_PER_TARGET] [TARGET...]
#   --fast  the fuzz targets alone, without the sanitizers, in build-fuzz-fast/:
#           about twice the executions a second (most of the time is spent in
#           libjpeg, which neither build instruments), for long campaigns
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
root=$PWD

build="build-fuzz"
cmake_options=(-DDWINDLE_FUZZ=ON -DDWINDLE_BENCH=OFF)
everything=1
if [ "${1:-}" = "--fast" ]; then
  shift
  build="build-fuzz-fast"
  cmake_options+=(-DDWINDLE_FUZZ_SANITIZE=OFF)
  everything=0
fi
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets=(jpeg text settings)
[ $# -gt 0 ] && targets=("$@")

DWINDLE_WITH_FUZZ=1 bash scripts/install-deps.sh

started=$SECONDS
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja "${cmake_options[@]}" >/dev/null
if [ "$everything" = 1 ]; then
  cmake --build "$build" -j2
else
  cmake --build "$build" -j2 --target dwindle-fuzz-jpeg-seeds "${targets[@]/#/dwindle-fuzz-}"
fi
echo "fuzz: configure and build took $((SECONDS - started)) s"

# Options of each target: inputs up to the size that reaches all of its code
# (a settings value is cut at 2047 characters), and the JPEG target's extra
# inputs, the codec tests' sources.
declare -A options=(
  [jpeg]="-max_len=65536"
  [text]="-max_len=4096"
  [settings]="-max_len=8192"
)
seeds="$root/$build/campaign/jpeg-seeds"
rm -rf "$seeds"
"$build"/tests/fuzz/dwindle-fuzz-jpeg-seeds "$seeds" >/dev/null
declare -A extra=([jpeg]="$seeds" [text]="" [settings]="")

failed=()
for t in "${targets[@]}"; do
  work="$root/$build/campaign/$t"
  rm -rf "$work/corpus" "$work/artifacts" "$work"/fuzz-*.log
  mkdir -p "$work/corpus" "$work/artifacts"
  cp tests/fuzz/"$t"/corpus/* "$work/corpus/"
  echo "fuzz: $t for $seconds s on $(find "$work/corpus" -type f | wc -l) kept inputs"
  started=$SECONDS
  status=0
  # -jobs=1 runs the target in a child whose output goes to fuzz-0.log in the
  # current folder; libFuzzer prints that log when the job ends.
  # shellcheck disable=SC2086 # a target's options and extra folders are lists
  (cd "$work" && "$root/$build/tests/fuzz/dwindle-fuzz-$t" -jobs=1 -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2048 -print_final_stats=1 ${options[$t]} -artifact_prefix="$work/artifacts/" \
      corpus "$root/tests/fuzz/$t/regressions" ${extra[$t]}) || status=$?
  echo "fuzz: $t ran $((SECONDS - started)) s, exit status $status"
  found=0
  for input in "$work"/artifacts/*; do
    [ -e "$input" ] || continue
    case "$(basename "$input")" in
      slow-unit-*) echo "fuzz: $t: a slow input (not a finding): $input" ;;
      *) found=1 ;;
    esac
    echo "fuzz: $t: $(basename "$input"), $(stat -c %s "$input") bytes:"
    xxd "$input"
  done
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed+=("$t")
  fi
done

[ ${#failed[@]} -eq 0 ] || fail "findings in ${failed[*]}"
echo "fuzz: no findings"
