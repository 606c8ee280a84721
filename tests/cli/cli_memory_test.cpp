// What qeltcp holds while it adds to a large services file, beside what the
// plug-in holds itself: the plug-in's add in a bare host (edit_host) reads
// the file, builds its list and writes its copies; qeltcp's add on the same
// file may hold the file's text and little more on top of that, not a
// second and third text nor the file's lines.
#include <gtest/gtest.h>

#include <string>

#include "cli_edit_fixture.h"
#include "command_runner.h"

namespace qeltest {
namespace {

// `count` entry lines, none on the ports the test adds.
std::string largeServices(int count) {
    std::string text = "# a large services file\n";
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        text += "big" + number + "\t\t" + std::to_string(1 + i % 30000) + (i % 2 == 0 ? "/tcp" : "/udp") +
                "\tbig-alias" + number + "\t# an entry of a large file\n";
    }
    return text;
}

using MemoryTest = EditFixture;

TEST_F(MemoryTest, AddHoldsAtMostTwiceTheFileBesideThePlugin) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory and its shadow resident";
#endif
    const std::string services = largeServices(100000);
    given(services);
    const Outcome host = run(programCommand(QELTEST_EDIT_HOST, {"add", "qelbig1", "50001", "big1"}));
    ASSERT_EQ(host.exitCode, 0) << host;
    given(services);
    const Outcome qeltcp = run(qeltcpCommand({"add", "big1", "qelbig1", "50001"}));
    ASSERT_EQ(qeltcp.exitCode, 0) << qeltcp;
    const std::string after = readFile("/etc/services");
    ASSERT_EQ(after.compare(0, services.size(), services), 0);
    EXPECT_EQ(after.compare(services.size(), 8, "qelbig1 "), 0);
    EXPECT_NE(after.find(" 50001/tcp", services.size()), std::string::npos);

    const long fileKiB = static_cast<long>(services.size() / 1024);
    EXPECT_LE(qeltcp.maxResidentKiB - host.maxResidentKiB, 2 * fileKiB)
        << "qeltcp add " << qeltcp.maxResidentKiB << " KiB, the plug-in's add in a bare host " << host.maxResidentKiB
        << " KiB, the file " << fileKiB << " KiB";
}

}  // namespace
}  // namespace qeltest
