// main() of sandboxed test programs: the tests run inside the sandbox, with
// the fixture /etc and a private /tmp, or not at all.
#include <gtest/gtest.h>

#include <cstdio>

#include "sandbox.h"
#include "sandbox_env.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string error = qel::sandbox::enter(qeltest::sandboxOptions());
    if (!error.empty()) {
        std::fprintf(stderr, "%s\nThese tests run only inside the sandbox; none was run.\n", error.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
