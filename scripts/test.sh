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
# Each run but the package test is a workflow preset of CMakePresets.json
# (configure, build, test); `cmake --workflow --preset NAME` does one by
# hand. Each builds in build/CONFIGURE-PRESET (i386-memcheck tests the i386
# build).
#
# Environment:
#   QEL_JOBS             parallel build jobs and tests (default: the number
#                        of cores)
#   QEL_PRESETS          what to run, in this order: workflow presets and
#                        package (default: i386 x86_64 x86_64-asan i386-asan
#                        i386-memcheck fuzz package)
#   QEL_FUZZ_SECONDS     how long each fuzz target runs (default: 60; the fuzz
#                        test preset allows 90 minutes in all)
#   QELTEST_REQUIRE_ALL  1: a test that lacks something of the machine fails
#                        instead of skipping (.ci/run sets it)
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
scripts/install-deps.sh
echo "--- dependencies in place after $((SECONDS - started)) s"

presets=${QEL_PRESETS:-i386 x86_64 x86_64-asan i386-asan i386-memcheck fuzz package}
export QEL_JOBS=${QEL_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$QEL_JOBS
export CTEST_PARALLEL_LEVEL=$QEL_JOBS
export QEL_FUZZ_SECONDS=${QEL_FUZZ_SECONDS:-60}
failed=()

# One line for each test that skipped for want of something of the machine
# (see tests/support/requirements.h), from CTest's log of the run in BUILD.
skipped() {
  awk '/: Skipped$/ { getline why }
       /^\[  SKIPPED \] [^ ]+ \(/ { print "skipped " $4 ": " why }' \
    "build/$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}

for preset in $presets; do
  echo "=== $preset"
  started=$SECONDS
  status=0
  case $preset in
    # No build of its own: the Debian packages, built and installed into a
    # throwaway system.
    package) tests/package/package_test.sh || status=$? ;;
    *)
      cmake --workflow --preset "$preset" || status=$?
      skipped "${preset%-memcheck}"
      ;;
  esac
  if [ "$status" -eq 0 ]; then
    echo "--- $preset passed in $((SECONDS - started)) s"
  else
    echo "--- $preset FAILED after $((SECONDS - started)) s"
    failed+=("$preset")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed in $SECONDS s: $presets"
