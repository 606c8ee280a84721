// caProIfTcpDelete end to end, with this build's qelcacpy installing what
// the plug-in writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.h"
#include "libc_fakes.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

const std::string kHeader = "# services of the fixture\nftp\t\t21/tcp\n";

class DeleteTest : public EditTest {};

TEST_F(DeleteTest, CommentsOutTheOneLine) {
    const std::string start = "qelcdb1\t50001/tcp\t# ";
    const std::string longLine = start + std::string(132 - start.size(), 'x');
    const struct {
        const char* title;
        std::string services;
        std::string expected;
    } cases[] = {
        {"whatever port it has", kHeader + "qelcdb1\t\t50777/tcp\n",
         kHeader + "#qelcdb1\t\t50777/tcp\n"},
        {"a udp line of the name is not counted and stays",
         kHeader + "qelcdb1\t50001/udp\nqelcdb1\t50001/tcp\n",
         kHeader + "qelcdb1\t50001/udp\n#qelcdb1\t50001/tcp\n"},
        {"a line of 132 characters keeps every one", kHeader + longLine + "\n",
         kHeader + "#" + longLine + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        given(c.services);
        HostRecord rec = record("qelcdb1", 12345);  // the record's port plays no part
        const Aftermath after = remove(rec);
        EXPECT_EQ(after.result, 0);
        EXPECT_EQ(after.services, c.expected);
        EXPECT_EQ(readFile("/etc/services-"), c.services);
        EXPECT_TRUE(after.copies.empty());
        EXPECT_EQ(registeredPort("qelcdb1"), -1);
        TearDown();
    }
}

TEST_F(DeleteTest, InstallsUnchangedWhenTheLineIsMissingOrDoubled) {
    const struct {
        const char* title;
        std::string services;
        int32_t result;
    } cases[] = {
        {"two lines, on different ports", kHeader + "qelcdb1\t50001/tcp\nqelcdb1\t50002/tcp\n",
         4096 + 16},
        {"only another line's alias", kHeader + "other\t50001/tcp\tqelcdb1\n", 2048 + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        given(c.services);
        HostRecord rec = record("qelcdb1", 0);
        const Aftermath after = remove(rec);
        EXPECT_EQ(after.result, c.result);
        EXPECT_EQ(after.services, c.services);
        EXPECT_TRUE(after.commandRun);
        EXPECT_TRUE(after.copies.empty());
        TearDown();
    }
}

TEST_F(DeleteTest, UnknownNameIsNotRead) {
    given(kHeader + "qelcdb1\t50001/udp\n");
    HostRecord rec = record("qelcdb1", 50001);
    const Aftermath after = remove(rec);
    EXPECT_EQ(after.result, 2048);
    EXPECT_FALSE(after.servicesRead);
    EXPECT_FALSE(after.commandRun);
    EXPECT_TRUE(after.copies.empty());
    EXPECT_EQ(libc::serviceLookups(),
              (std::vector<libc::ServiceLookup>{{"qelcdb1", -1, "tcp", false}}));
}

TEST_F(DeleteTest, ASecondDeleteFindsNothing) {
    given(kHeader + "qelcdb1\t50001/tcp\n");
    HostRecord rec = record("qelcdb1", 50001);
    EXPECT_EQ(remove(rec).result, 0);
    const Aftermath again = remove(rec);
    EXPECT_EQ(again.result, 2048);
    EXPECT_FALSE(again.servicesRead);
    EXPECT_EQ(again.services, kHeader + "#qelcdb1\t50001/tcp\n");
}

TEST_F(DeleteTest, FailuresOfTheReadAndOfMemory) {
    const std::string start = "qelcdb1\t50001/tcp\t# ";
    const std::string longLine = start + std::string(132 - start.size(), 'x');
    const struct {
        const char* title;
        std::string services;
        void (*arrange)();
        int32_t result;
        std::size_t copiesLeft;
    } cases[] = {
        {"the file cannot be opened", kHeader + "qelcdb1\t50001/tcp\n",
         [] { failOpeningTheServicesFile(); },
         5, 0},
        {"no memory for the commented-out line", kHeader + longLine + "\n",
         [] { failAllocationAfterRead(); }, 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        given(c.services);
        c.arrange();
        HostRecord rec = record("qelcdb1", 0);
        const Aftermath after = remove(rec);
        libc::fakes().fault = nullptr;
        EXPECT_EQ(after.result, c.result);
        EXPECT_EQ(after.services, c.services);
        EXPECT_FALSE(after.commandRun);
        EXPECT_EQ(after.copies.size(), c.copiesLeft);
        TearDown();
    }
}

// A copy command that refuses: its status behind the finding, nothing
// installed, both copies left.
TEST_F(DeleteTest, ARefusedInstallComesBackBehindTheFinding) {
    const struct {
        const char* title;
        std::string services;
        int32_t finding;
    } cases[] = {
        {"the line commented out", kHeader + "qelcdb1\t50001/tcp\n", 0},
        {"the name only in an alias", kHeader + "other\t50001/tcp\tqelcdb1\n", 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        given(c.services);
        FakeCopyCommand& command = fakeCommand();
        command.exitWith(4);
        HostRecord rec = record("qelcdb1", 0);
        const Aftermath after = remove(rec);
        EXPECT_EQ(after.result, c.finding + 4);
        EXPECT_EQ(command.runs(), 1);
        EXPECT_EQ(after.services, c.services);
        EXPECT_EQ(after.copies.size(), 2u);
        TearDown();
    }
}

}  // namespace
