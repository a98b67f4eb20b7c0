#!/usr/bin/env bash
# Holds the C++ files to the house's layout (.clang-format), a ctest of its
# own: every tracked .cpp and .h file as clang-format would write it, apart
# from the files a script makes (their layout is the script's; they are made
# again, never mended by hand). Prints what clang-format would change, file
# and line, and exits 1; exits 0 when nothing drifts. Lines between
# "// clang-format off" and "// clang-format on" (the window's table of
# controls) are the formatter's to leave alone.
# The layout is the one clang-format 14 writes (Debian 12's); another major
# version lays some lines out otherwise, so there the check is skipped (exit
# 77, which ctest reports as skipped) rather than failed.
#   scripts/check-format.sh [TOP]   (default: the checkout this script is in)
set -euo pipefail
top=${1:-"$(dirname "$0")/.."}
cd "$top"

# Made by scripts/firebird-messages.sh.
made=(db/FbMessages.cpp)

files=()
while IFS= read -r file; do
  for m in "${made[@]}"; do
    [ "$file" = "$m" ] && continue 2
  done
  files+=("$file")
done < <(git ls-files '*.cpp' '*.h')

house_major=14
major=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$major" != "$house_major" ]; then
  echo "check-format: clang-format ${major:-of unknown version} here; the layout is clang-format $house_major's: skipped"
  exit 77
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ files listed by git in $PWD" >&2
  exit 1
fi
clang-format --dry-run -Werror "${files[@]}"
