#!/usr/bin/env bash
# clang-tidy over the code that runs with privilege or in a host's process:
# the copy command, the plug-in with what it shares (src/), and the trace
# stand-in, with the checks of .clang-tidy and this build's compile
# commands. Any finding fails; a line that must stay as it is says why
# beside its NOLINT.
#
# Usage: check_tidy.sh BUILD_DIR SOURCE_DIR
# Without clang-tidy it is skipped (77), or fails where
# QELTEST_REQUIRE_ALL=1.
set -uo pipefail

build=$1
source=$2
# shellcheck source=../support/need.bash
. "$(dirname "$0")/../support/need.bash"
command -v clang-tidy >/dev/null || need "no clang-tidy (apt-get install clang-tidy)"
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json"; exit 1; }

cd "$source" || exit 1
# One file a run, as many at once as there are cores; each run's output
# whole, so that findings do not interleave.
out=$(git ls-files 'programs/qelcacpy/*.cpp' 'src/*.cpp' 'support/libqel/*.cpp' 2>/dev/null ||
  find programs/qelcacpy src support/libqel -name '*.cpp')
findings=$(printf '%s\n' "$out" | xargs -P "$(nproc)" -I{} sh -c \
  'report=$(clang-tidy -p "$0" --quiet "$1" 2>/dev/null); [ -z "$report" ] || printf "%s\n" "$report"' "$build" {})
if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "clang-tidy: $(printf '%s\n' "$findings" | grep -c ': \(warning\|error\):') findings"
  exit 1
fi
echo "clang-tidy: no findings in $(printf '%s\n' "$out" | wc -l) files"
