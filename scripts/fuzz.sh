#!/usr/bin/env bash
# Fuzzes every target for a bounded time: installs clang and its fuzzer and
# sanitizer runtimes when missing, builds the fuzz targets in build-fuzz/
# (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for SECONDS (default 60) on a copy of its kept corpus, one job each.
# A finding fails the script, and the input that caused it is printed as a
# hex dump; it stays in build-fuzz/campaign/TARGET/artifacts/.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
root=$PWD

seconds="${1:-60}"
targets=(jpeg text settings)

DWINDLE_WITH_FUZZ=1 bash scripts/install-deps.sh

started=$SECONDS
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DDWINDLE_FUZZ=ON -DDWINDLE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target jpeg_seed_corpus "${targets[@]/#/fuzz_}"
echo "fuzz: configure and build took $((SECONDS - started)) s"

# Options of each target: inputs up to the size that reaches all of its code
# (a settings value is cut at 2047 characters), and the JPEG target's extra
# inputs, the codec tests' sources.
declare -A options=(
  [jpeg]="-max_len=65536"
  [text]="-max_len=4096"
  [settings]="-max_len=8192"
)
seeds="$root/build-fuzz/campaign/jpeg-seeds"
rm -rf "$seeds"
build-fuzz/tests/fuzz/jpeg_seed_corpus "$seeds" >/dev/null
declare -A extra=([jpeg]="$seeds" [text]="" [settings]="")

failed=()
for t in "${targets[@]}"; do
  work="$root/build-fuzz/campaign/$t"
  rm -rf "$work/corpus" "$work/artifacts" "$work"/fuzz-*.log
  mkdir -p "$work/corpus" "$work/artifacts"
  cp tests/fuzz/"$t"/corpus/* "$work/corpus/"
  echo "fuzz: $t for $seconds s on $(ls "$work/corpus" | wc -l) kept inputs"
  started=$SECONDS
  status=0
  # -jobs=1 runs the target in a child whose output goes to fuzz-0.log in the
  # current folder; libFuzzer prints that log when the job ends.
  (cd "$work" && "$root/build-fuzz/tests/fuzz/fuzz_$t" -jobs=1 -max_total_time="$seconds" -timeout=30 \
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
