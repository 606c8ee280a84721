// main() of the copy command's tests: they run inside the sandbox, whose
// /etc holds the services file, the access token file and the groups as
// plain files of its own, or not at all, and with a logger of their own at
// /dev/log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "copy_fixture.h"
#include "fake_syslog.h"
#include "sandbox.h"
#include "sandbox_env.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string tokenFile = qeltest::kTokenFile;
    // Only the sandbox's /etc is private; a token file elsewhere would be the machine's.
    if (tokenFile.rfind("/etc/", 0) != 0) {
        std::fprintf(stderr, "The token file %s is not under /etc; these tests cannot run.\n", tokenFile.c_str());
        return 1;
    }
    qel::sandbox::Options options = qeltest::sandboxOptions();
    options.etcFiles[tokenFile.substr(5)] = {std::string(qeltest::kToken) + "\n", 0640};
    // The machine's groups, and one that lists the set-uid tests' second user.
    options.etcFiles["group"] = {
        qeltest::readFile("/etc/group") + "qelcopytest:x:" + std::to_string(qeltest::kListedGroup) + ":nobody\n", 0644};
    const std::string error = qel::sandbox::enter(options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\nThese tests run only inside the sandbox; none was run.\n", error.c_str());
        return 1;
    }
    qeltest::FakeSyslog logger;
    if (!logger.error().empty()) {
        std::fprintf(stderr, "cannot stand in for the system logger: %s\nNo test was run.\n", logger.error().c_str());
        return 1;
    }
    qeltest::setSyslog(&logger);
    const int result = RUN_ALL_TESTS();
    qeltest::setSyslog(nullptr);
    return result;
}
