#!/usr/bin/env bash
# The test command. On a fresh Debian 12 machine it installs what is missing,
# then configures, builds and runs every test of every build: the shipped
# 32-bit x86 plug-in, the x86-64 one, and both under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the i386 tests again under valgrind's
# memcheck, and each fuzz target for a bounded time; last, it builds the
# Debian packages and installs them into a throwaway system
# (tests/package/package_test.sh, which needs root). Exits 0 only when all
# of it passes.
#
# Environment:
#   QEL_JOBS          parallel jobs (default: the number of cores)
#   QEL_PRESETS       what to run (default: i386 x86_64 x86_64-asan i386-asan
#                     i386-memcheck fuzz package)
#   QEL_FUZZ_SECONDS  how long each fuzz target runs (default: 60)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${QEL_JOBS:-$(nproc)}
presets=${QEL_PRESETS:-i386 x86_64 x86_64-asan i386-asan i386-memcheck fuzz package}
fuzz_seconds=${QEL_FUZZ_SECONDS:-60}
failed=()

# The real services files that the tests use also seed the fuzz targets.
services_data() {
  local cached
  cached=$(sed -n 's/^QELTEST_SERVICES_DATA:PATH=//p' build/i386/CMakeCache.txt 2>/dev/null || true)
  echo "${cached:-$(cd .. && pwd)/shared/data/services}"
}

# One line for each test that skipped for want of something of the machine
# (see tests/support/requirements.h), from CTest's log of the run.
skipped() {
  awk '/: Skipped$/ { getline why }
       /^\[  SKIPPED \] [^ ]+ \(/ { print "skipped " $4 ": " why }' \
    "build/$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

# check TEST_PRESET BUILD: the tests, then the ones that skipped.
check() {
  local status=0
  ctest --preset "$1" -j "$jobs" || status=$?
  skipped "$2"
  return $status
}

run() {
  case $1 in
    i386-memcheck) build i386 && check i386-memcheck i386 ;;
    fuzz) build fuzz && tests/fuzz/run_fuzzers.sh build/fuzz "$(services_data)" "$fuzz_seconds" ;;
    package) QEL_JOBS=$jobs tests/package/package_test.sh ;;
    *) build "$1" && check "$1" "$1" ;;
  esac
}

for preset in $presets; do
  echo "=== $preset"
  if run "$preset"; then
    continue
  fi
  failed+=("$preset")
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed: $presets"
