#!/usr/bin/env bash
# The test command. On a fresh Debian 12 machine it installs what is missing,
# then configures, builds and runs every test of every build: the shipped
# 32-bit x86 plug-in, the x86-64 one, and both under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits 0 only when all of it passes.
#
# Environment:
#   QEL_JOBS     parallel jobs (default: the number of cores)
#   QEL_PRESETS  builds to run (default: i386 x86_64 x86_64-asan i386-asan)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${QEL_JOBS:-$(nproc)}
presets=${QEL_PRESETS:-i386 x86_64 x86_64-asan i386-asan}
failed=()

for preset in $presets; do
  echo "=== $preset"
  if cmake --preset "$preset" >/dev/null &&
     cmake --build --preset "$preset" -j "$jobs" &&
     ctest --preset "$preset" -j "$jobs"; then
    continue
  fi
  failed+=("$preset")
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed: $presets"
