// caProIfTcpDelete end to end, with this build's qelcacpy installing what
// the plug-in writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "edit_fixture.h"
#include "interface/result_codes.h"
#include "libc_fakes.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

// Deletes a service and checks that its line is commented out, not removed. The call first asks
// the database for the name under tcp and stops if it is unknown. Otherwise it reads the file,
// makes a backup, counts the tcp lines of that name and comments the line out if there is exactly
// one. The file is installed even when nothing was edited, and the result adds the finding to the
// code of the failing or unchanged install.
const std::string kHeader = "# services of the fixture\nftp\t\t21/tcp\n";

class DeleteTest : public EditTest {};

// A line of 132 characters, the line field's width.
const std::string kLongLine = [] {
    // The start has 20 characters and 112 of "x" fill the line up to 132. The "#" then needs a
    // 133rd place, so the line must be allocated anew.
    const std::string start = "qelcdb1\t50001/tcp\t# ";
    return start + std::string(132 - start.size(), 'x');
}();

// Files with exactly one tcp line of the name, the only case in which the text changes.
struct OneLine {
    const char* title;
    std::string services;
    std::string expected;
};

const OneLine kOneLine[] = {
    {"whatever port it has", kHeader + "qelcdb1\t\t50777/tcp\n", kHeader + "#qelcdb1\t\t50777/tcp\n"},
    {"a udp line of the name is not counted and stays", kHeader + "qelcdb1\t50001/udp\nqelcdb1\t50001/tcp\n",
     kHeader + "qelcdb1\t50001/udp\n#qelcdb1\t50001/tcp\n"},
    {"a line of 132 characters keeps every one", kHeader + kLongLine + "\n", kHeader + "#" + kLongLine + "\n"},
};

class OneLineTest : public DeleteTest, public testing::WithParamInterface<OneLine> {};

TEST_P(OneLineTest, IsCommentedOut) {
    const OneLine& c = GetParam();
    given(c.services);
    HostRecord rec = record("qelcdb1", 12345);  // the record's port plays no part
    const Aftermath after = remove(rec);
    EXPECT_EQ(after.result, 0);
    EXPECT_EQ(after.services, c.expected);
    EXPECT_EQ(readFile("/etc/services-"), c.services);
    EXPECT_TRUE(after.copies.empty());
    // Holds for the case with the udp line too, so this lookup does not count udp entries.
    EXPECT_EQ(registeredPort("qelcdb1"), -1);
}

INSTANTIATE_TEST_SUITE_P(, OneLineTest, testing::ValuesIn(kOneLine), ByTitle());

struct NotOneLine {
    const char* title;
    std::string services;
    int32_t result;
};

const NotOneLine kNotOneLine[] = {
    {"two lines, on different ports", kHeader + "qelcdb1\t50001/tcp\nqelcdb1\t50002/tcp\n",
     kDeleteSeveralLines + kWriterInstalledUnchanged},
    {"only another line's alias", kHeader + "other\t50001/tcp\tqelcdb1\n", kDeleteNoEntry + kWriterInstalledUnchanged},
};

class NotOneLineTest : public DeleteTest, public testing::WithParamInterface<NotOneLine> {};

TEST_P(NotOneLineTest, InstallsUnchanged) {
    const NotOneLine& c = GetParam();
    given(c.services);
    HostRecord rec = record("qelcdb1", 0);
    const Aftermath after = remove(rec);
    EXPECT_EQ(after.result, c.result);
    EXPECT_EQ(after.services, c.services);
    // Tells these cases from an unknown name, which gives kDeleteNoEntry alone and never starts
    // the command.
    EXPECT_TRUE(after.commandRun);
    EXPECT_TRUE(after.copies.empty());
}

INSTANTIATE_TEST_SUITE_P(, NotOneLineTest, testing::ValuesIn(kNotOneLine), ByTitle());

TEST_F(DeleteTest, UnknownNameIsNotRead) {
    given(kHeader + "qelcdb1\t50001/udp\n");
    HostRecord rec = record("qelcdb1", 50001);
    const Aftermath after = remove(rec);
    EXPECT_EQ(after.result, kDeleteNoEntry);
    EXPECT_FALSE(after.servicesRead);
    EXPECT_FALSE(after.commandRun);
    EXPECT_TRUE(after.copies.empty());
    EXPECT_EQ(libc::serviceLookups(), (std::vector<libc::ServiceLookup>{{"qelcdb1", -1, "tcp", false}}));
}

// The "#" hides the line from the database, so the second call already stops at the lookup. It
// also leaves the line with a single "#".
TEST_F(DeleteTest, ASecondDeleteFindsNothing) {
    given(kHeader + "qelcdb1\t50001/tcp\n");
    HostRecord rec = record("qelcdb1", 50001);
    EXPECT_EQ(remove(rec).result, 0);
    const Aftermath again = remove(rec);
    EXPECT_EQ(again.result, kDeleteNoEntry);
    // The first call did read the file, so this value covers the second call only.
    EXPECT_FALSE(again.servicesRead);
    EXPECT_EQ(again.services, kHeader + "#qelcdb1\t50001/tcp\n");
}

struct Failure {
    const char* title;
    std::string services;
    void (*arrange)();
    int32_t result;
    std::size_t copiesLeft;
};

const Failure kFailures[] = {
    {"the file cannot be opened", kHeader + "qelcdb1\t50001/tcp\n", [] { EditTest::failOpeningTheServicesFile(); },
     kReaderCannotOpen, 0},
    {"no memory for the commented-out line", kHeader + kLongLine + "\n", [] { EditTest::failAllocationAfterRead(); },
     kReaderNoMemoryForNode, 1},
};

class FailureTest : public DeleteTest, public testing::WithParamInterface<Failure> {};

TEST_P(FailureTest, OfTheReadAndOfMemory) {
    const Failure& c = GetParam();
    given(c.services);
    c.arrange();
    HostRecord rec = record("qelcdb1", 0);
    const Aftermath after = remove(rec);
    // Ends the simulated failure before the checks allocate.
    libc::fakes().fault = nullptr;
    EXPECT_EQ(after.result, c.result);
    EXPECT_EQ(after.services, c.services);
    EXPECT_FALSE(after.commandRun);
    EXPECT_EQ(after.copies.size(), c.copiesLeft);
}

INSTANTIATE_TEST_SUITE_P(, FailureTest, testing::ValuesIn(kFailures), ByTitle());

// A copy command that refuses: its status behind the finding, nothing
// installed, both copies left.
struct RefusedInstall {
    const char* title;
    std::string services;
    int32_t finding;
};

// The finding is 0 when a line was commented out, so the result is then the command's status
// alone. With only an alias it is kDeleteNoEntry + kCopyConflict.
const RefusedInstall kRefusedInstalls[] = {
    {"the line commented out", kHeader + "qelcdb1\t50001/tcp\n", 0},
    {"the name only in an alias", kHeader + "other\t50001/tcp\tqelcdb1\n", kDeleteNoEntry},
};

class RefusedInstallTest : public DeleteTest, public testing::WithParamInterface<RefusedInstall> {};

TEST_P(RefusedInstallTest, ComesBackBehindTheFinding) {
    const RefusedInstall& c = GetParam();
    given(c.services);
    FakeCopyCommand& command = fakeCommand();
    command.exitWith(kCopyConflict);
    HostRecord rec = record("qelcdb1", 0);
    const Aftermath after = remove(rec);
    EXPECT_EQ(after.result, c.finding + kCopyConflict);
    // The refused command is not tried a second time.
    EXPECT_EQ(command.runs(), 1);
    EXPECT_EQ(after.services, c.services);
    EXPECT_EQ(after.copies.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(, RefusedInstallTest, testing::ValuesIn(kRefusedInstalls), ByTitle());

}  // namespace
