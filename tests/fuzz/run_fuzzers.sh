#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for a bounded time, side by side,
# from seed corpora made from the real services files and from the
# regression inputs. Fails when a target finds anything (a failed check, a
# sanitizer report, a leak, a timeout); the finding is in ARTIFACTS.
#
# Usage: tests/fuzz/run_fuzzers.sh BUILD_DIR DATA_DIR [SECONDS]
#   BUILD_DIR  the fuzz preset's build (build/fuzz)
#   DATA_DIR   real services files (the seeds are made from them). Where it
#              is missing the targets start from the regression inputs and
#              their corpora alone, or, with QELTEST_REQUIRE_ALL=1, this fails.
#   SECONDS    how long each target runs (default: $QEL_FUZZ_SECONDS, else 60)
# Corpora grow in BUILD_DIR/corpus/TARGET between runs; findings go to
# BUILD_DIR/artifacts/TARGET/. Keep a finding, once fixed, as a regression
# input in tests/fuzz/regressions/TARGET/.
set -euo pipefail

build=$(cd "$1" && pwd)
data=$2
seconds=${3:-${QEL_FUZZ_SECONDS:-60}}
here=$(cd "$(dirname "$0")" && pwd)
targets=(reader edit)
declare -A max_len=([reader]=16384 [edit]=4096)

rm -rf "$build/seeds"
mkdir -p "$build/seeds/reader" "$build/seeds/edit"
if [ -d "$data" ]; then
  "$build/bin/fuzz_seeds" "$data" "$build/seeds"
elif [ "${QELTEST_REQUIRE_ALL:-}" = 1 ]; then
  echo "required here (QELTEST_REQUIRE_ALL=1), but not met: the real services files are not here: no folder $data" >&2
  exit 1
else
  echo "skipped: seeds from the real services files: no folder $data (configure with -DQELTEST_SERVICES_DATA=DIR to use a folder elsewhere)"
fi

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  rm -f "$build/artifacts/$target"/*
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${max_len[$target]}" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "$build/seeds/$target" "$here/regressions/$target" \
    > "$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log=$build/fuzz_$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  findings=$(find "$build/artifacts/$target" -type f | wc -l)
  echo "fuzz_$target: ${runs:-?} executions in ${seconds} s, $findings findings, exit $status"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ] || [ -z "$runs" ]; then
    failed=1
    tail -n 40 "$log"
  fi
done
exit $failed
