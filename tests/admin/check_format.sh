#!/usr/bin/env bash
# Every tracked C and C++ source is laid out as .clang-format says (the
# public header and the example host as include/ and examples/ say). A file
# that is not prints what clang-format would change; mend it with
#   clang-format -i FILE
#
# Usage: check_format.sh SOURCE_DIR
# Without clang-format it is skipped (77), or fails where
# QELTEST_REQUIRE_ALL=1.
set -uo pipefail

# shellcheck source=../support/need.bash
. "$(dirname "$0")/../support/need.bash"
cd "$1" || exit 1
command -v clang-format >/dev/null || need "no clang-format (apt-get install clang-format)"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.c' '*.cpp' '*.h')
else
  files=$(find . -path ./build -prune -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
unformatted=0
for file in $files; do
  if ! clang-format --dry-run --Werror --style=file "$file" 2>/dev/null; then
    echo "not formatted: $file"
    clang-format --style=file "$file" | diff -u "$file" - | head -n 20
    unformatted=$((unformatted + 1))
  fi
done
if [ "$unformatted" -ne 0 ]; then
  echo "clang-format: $unformatted files differ; run clang-format -i on each"
  exit 1
fi
echo "clang-format: all $(printf '%s\n' "$files" | wc -l) files formatted"
