# Sourced by the tests' shell scripts. `need WHY...` ends a test that lacks
# something of the machine, saying what and how to get it: it is skipped
# (exit 77, the tests' SKIP_RETURN_CODE; NEED_SKIP_STATUS overrides it), or
# fails where QELTEST_REQUIRE_ALL=1, as CI runs the tests, so that a missing
# tool cannot pass for a pass (tests/support/requirements.h does the same
# for the C++ tests). NEED_PREFIX, when set, heads the line.
need() {
  if [ "${QELTEST_REQUIRE_ALL:-}" = 1 ]; then
    echo "${NEED_PREFIX:-}required here (QELTEST_REQUIRE_ALL=1), but not met: $*"
    exit 1
  fi
  echo "${NEED_PREFIX:-}skipped: $*"
  exit "${NEED_SKIP_STATUS:-77}"
}
