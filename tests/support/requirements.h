// What a test needs of the machine it runs on, beyond the sandbox: the real
// services files beside the checkout, root outside a user namespace, a tool
// installed. A test whose need is not met skips with one line that names
// the need and how to meet it. Where the environment variable
// QELTEST_REQUIRE_ALL is set to 1 (.ci/run sets it), an unmet need fails
// the test instead, so that a run there can never pass by skipping.
#ifndef QELTEST_REQUIREMENTS_H
#define QELTEST_REQUIREMENTS_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qeltest {

// Whether the tests run as root outside a user namespace, as CI runs them:
// only there are there set-id files, loop devices, mounts of every kind and
// a second user.
inline bool isRealRoot() {
    std::ifstream map("/proc/self/uid_map");
    std::stringstream text;
    text << map.rdbuf();
    return getuid() == 0 && text.str().find("4294967295") != std::string::npos;
}
inline constexpr const char* kNeedsRealRoot = "needs root outside a user namespace (run the tests as root, as CI does)";

inline bool everyNeedRequired() {
    const char* value = std::getenv("QELTEST_REQUIRE_ALL");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace qeltest

// QELTEST_NEED(met, why): goes on only when `met`; otherwise skips the test,
// or fails it where every need is required. `why` is streamed: say what is
// missing and what provides it.
#define QELTEST_NEED(met, why)                                                   \
    if (met) {                                                                   \
    } else if (::qeltest::everyNeedRequired())                                   \
        FAIL() << "required here (QELTEST_REQUIRE_ALL=1), but not met: " << why; \
    else                                                                         \
        GTEST_SKIP() << why

#endif
