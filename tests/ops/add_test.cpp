// caProIfTcpAdd end to end: the real services database reading the fixture
// file, the plug-in's copies, and this build's qelcacpy installing them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "common/shell_status.h"
#include "edit_fixture.h"
#include "interface/result_codes.h"
#include "libc_fakes.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "trace_recorder.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

// Adds a service through the plug-in and checks everything the call leaves behind: result,
// services file, backup, temporary copies, database lookups and error probes. Each test starts
// from this text, or replaces it with given(), and tables supply the cases. A result is a sum of a
// finding, such as a name moving from another port, and a failure code, so the tables write it as
// one. Line numbers in the tables count from 0 in this text, so inserting a line here shifts them.
const std::string kServices =
    "# services of the fixture\n"
    "ftp\t\t21/tcp\n"
    "qelcdb1\t\t50001/tcp\t# instance db1\n"
    "qelcdb1\t\t50001/udp\n"
    "udponly\t\t50002/udp\n"
    "moved\t\t5000/tcp\t# first\n"
    "moved\t\t5000/tcp\t# second\n"
    "zeroalias\t5000/tcp\tzeroed\n"
    "zeroed\t\t05000/tcp\n"
    "other\t\t6000/tcp\taliased\n"
    "# a trailing comment\n"
    "\n";

// kServices with line `index` (from 0) commented out and `appended` added.
std::string edited(int index, const std::string& appended) {
    std::string text;
    int i = 0;
    // Each pass copies one line with its newline. The text must end in a newline: without one,
    // find() would return npos, `end` would wrap to 0 and the loop would never finish. edited(5,
    // ...) puts "#" before the first "moved" line.
    for (std::size_t at = 0; at < kServices.size(); ++i) {
        const std::size_t end = kServices.find('\n', at) + 1;
        if (i == index) text += "#";
        text += kServices.substr(at, end - at);
        at = end;
    }
    return text + appended + "\n";
}

// No line has this index, so edited() comments nothing out and only appends.
constexpr int kNone = -1;

class AddTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // Runs after the base SetUp(); a test that needs another file calls given() again, which
        // replaces this one.
        given(kServices);
    }
};

// One successful add: what goes in, what the file becomes, and what a lookup of the name gives
// afterwards.
struct Install {
    const char* title;
    const char* service;
    uint32_t port;
    int32_t suppress;
    int32_t result;
    int commented;  // line of kServices commented out
    const char* appended;
    // Differs from `port` where an earlier line still carries the name, because the new line goes
    // last and the database takes the first match. For "moved" the line with index 6 still gives
    // 5000 after 5001 is appended.
    int portAfter;  // what the services database gives for the name then
};

const Install kInstalls[] = {
    {"a new name", "qelcdb2", 50002, 0, 0, kNone, "qelcdb2         50002/tcp   # Connection port for QEL instance db1",
     50002},
    // The second line of the name stays, and is still what the database finds first.
    {"a name on another port: its first line moves", "moved", 5001, 0, kAddMovedFromOtherPort, 5,
     "moved           5001/tcp   # Connection port for QEL instance db1", 5000},
    {"a name registered by another line's alias", "aliased", 7000, 0, kAddMovedFromOtherPort, kNone,
     "aliased         7000/tcp   # Connection port for QEL instance db1", 6000},
    // Registered on 5000 by the alias line; its own line writes 05000,
    // which is the number but not the text of the registered port.
    {"a port written with a leading zero is not the registered port's text", "zeroed", 5001, 0, kAddMovedFromOtherPort,
     kNone, "zeroed          5001/tcp   # Connection port for QEL instance db1", 5000},
    {"a name known only under udp", "udponly", 50003, 0, 0, kNone,
     "udponly         50003/tcp   # Connection port for QEL instance db1", 50003},
    {"without the comment", "qelcdb3", 50004, 1, 0, kNone, "qelcdb3         50004/tcp", 50004},
    {"port 0", "qelcdb4", 0, 0, 0, kNone, "qelcdb4         0/tcp   # Connection port for QEL instance db1", 0},
    {"the highest port accepted", "qelcdb5", 65534, 0, 0, kNone,
     "qelcdb5         65534/tcp   # Connection port for QEL instance db1", 65534},
    {"a name of 14 characters", "qelcabcdefgh98", 50005, 1, 0, kNone, "qelcabcdefgh98  50005/tcp", 50005},
};

class InstallTest : public AddTest, public testing::WithParamInterface<Install> {};

TEST_P(InstallTest, Installs) {
    const Install& c = GetParam();
    HostRecord rec = record(c.service, c.port, "db1", c.suppress);
    const Aftermath after = add(rec);
    EXPECT_EQ(after.result, c.result);
    EXPECT_EQ(after.services, edited(c.commented, c.appended));
    // Compared with the text before the edit, which shows that the backup was taken before the new
    // file was put in place.
    EXPECT_EQ(readFile("/etc/services-"), kServices) << "the earlier file is kept";
    EXPECT_TRUE(after.copies.empty());
    // Asks the database itself, so the appended line must also be readable as an entry, not just
    // match as text.
    EXPECT_EQ(registeredPort(c.service), c.portAfter);
    // The plug-in looks the name up once, under tcp only. The last field says whether it was
    // found, and in this table that is so exactly when the name moves.
    EXPECT_EQ(libc::serviceLookups(),
              (std::vector<libc::ServiceLookup>{{c.service, -1, "tcp", c.result == kAddMovedFromOtherPort}}));
    EXPECT_TRUE(TraceRecorder::of(TraceEvent::kError).empty());
}

INSTANTIATE_TEST_SUITE_P(, InstallTest, testing::ValuesIn(kInstalls), ByTitle());

// Calls that end before the services file is opened. `lookups` tells how far each one got.
struct NothingToDo {
    const char* title;
    uint32_t port;
    int32_t result;
    std::vector<libc::ServiceLookup> lookups;
};

// The range check comes before the lookup, so a port that is too high leaves no lookup at all,
// while the registered port needs one to be recognised. The limit lies between 65534, which is
// installed above, and 65535.
const NothingToDo kNothingToDo[] = {
    {"the name already has this port", 50001, kAddAlreadyRegistered, {{"qelcdb1", -1, "tcp", true}}},
    {"a port above the highest", 65535, kAddPortOutOfRange, {}},
    {"a port far above it", 0xFFFFFFFFu, kAddPortOutOfRange, {}},
};

class NothingToDoTest : public AddTest, public testing::WithParamInterface<NothingToDo> {};

TEST_P(NothingToDoTest, ReadsNothingAndRunsNothing) {
    const NothingToDo& c = GetParam();
    HostRecord rec = record("qelcdb1", c.port);
    const Aftermath after = add(rec);
    EXPECT_EQ(after.result, c.result);
    EXPECT_EQ(after.services, kServices);
    EXPECT_FALSE(after.servicesRead);
    EXPECT_FALSE(after.commandRun);
    EXPECT_TRUE(after.copies.empty()) << "no backup copy";
    EXPECT_EQ(libc::serviceLookups(), c.lookups);
    const auto probes = TraceRecorder::of(TraceEvent::kError);
    if (c.result == kAddPortOutOfRange) {
        // Stops the test here if there is no probe, since the next lines index the first one.
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0].probe, 10);
        // The traced word is signed, so 0xFFFFFFFF comes back as -1 and needs the cast to compare
        // equal.
        EXPECT_EQ(static_cast<uint32_t>(probes[0].word()), c.port);
    } else {
        EXPECT_TRUE(probes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(, NothingToDoTest, testing::ValuesIn(kNothingToDo), ByTitle());

// Failing reads and writes: the finding plus the code, and the probe that
// carries the code.
struct Failure {
    const char* title;
    const char* service;  // "qelcdb2": no finding; "moved": kAddMovedFromOtherPort
    // Finding and code added together. With "moved" and an unreadable file this is
    // kAddMovedFromOtherPort + kReaderCannotOpen.
    int32_t result;
    int probe;
    std::size_t copiesLeft;
    void (*arrange)(EditTest&);
};

const Failure kFailures[] = {
    {"unreadable file", "qelcdb2", kReaderCannotOpen, 20, 0, [](EditTest&) { EditTest::failOpeningTheServicesFile(); }},
    {"unreadable file, name moving", "moved", kAddMovedFromOtherPort + kReaderCannotOpen, 20, 0,
     [](EditTest&) { EditTest::failOpeningTheServicesFile(); }},
    {"empty file", "qelcdb2", kReaderIncompleteRead, 20, 0, [](EditTest&) { writeEtcFile("services", ""); }},
    {"copy command not found", "moved", kAddMovedFromOtherPort + kShellNotFound, 30, 2,
     [](EditTest&) { setenv("PATH", "/nonexistent", 1); }},
};

class FailureTest : public AddTest, public testing::WithParamInterface<Failure> {};

TEST_P(FailureTest, ReaderAndWriterFailures) {
    const Failure& c = GetParam();
    c.arrange(*this);
    // Read after arrange(), because the "empty file" case replaces the file there.
    const std::string before = readFile("/etc/services");
    HostRecord rec = record(c.service, 5001);
    const Aftermath after = add(rec);
    EXPECT_EQ(after.result, c.result);
    EXPECT_EQ(after.services, before) << "nothing installed";
    EXPECT_EQ(after.copies.size(), c.copiesLeft);
    const auto probes = TraceRecorder::of(TraceEvent::kError);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].probe, c.probe);
    // The probe carries the code without the finding, so fileCode() takes the finding off the
    // expected result before comparing.
    EXPECT_EQ(probes[0].word(), fileCode(c.result));
}

INSTANTIATE_TEST_SUITE_P(, FailureTest, testing::ValuesIn(kFailures), ByTitle());

// How the copy command ends, and the code the plug-in makes of it. The fake command stands in for
// the real one, so nothing has to go wrong in the file system.
struct CommandStatus {
    const char* title;
    void (*arrange)(FakeCopyCommand&);
    int32_t code;
};

// Usage and conflict come back as the command's own exit status. Death by a signal and an
// unchanged file are given writer codes instead.
const CommandStatus kCommandStatuses[] = {
    {"usage", [](FakeCopyCommand& c) { c.exitWith(kCopyUsage); }, kCopyUsage},
    {"conflict", [](FakeCopyCommand& c) { c.exitWith(kCopyConflict); }, kCopyConflict},
    {"ended by a signal", [](FakeCopyCommand& c) { c.killWith("TERM"); }, kWriterCommandKilled},
    {"unchanged", [](FakeCopyCommand& c) { c.exitWith(kCopyUnchanged); }, kWriterInstalledUnchanged},
};

class CommandStatusTest : public AddTest, public testing::WithParamInterface<CommandStatus> {};

TEST_P(CommandStatusTest, ComesBack) {
    const CommandStatus& c = GetParam();
    // Held by reference, so that runs() and copy() can be asked after the add.
    FakeCopyCommand& command = fakeCommand();
    c.arrange(command);
    HostRecord rec = record("moved", 5001);
    const Aftermath after = add(rec);
    EXPECT_EQ(after.result, kAddMovedFromOtherPort + c.code);
    EXPECT_EQ(command.runs(), 1);
    // The edited text reaches the command in full even when the command then fails.
    EXPECT_EQ(command.copy(), edited(5, "moved           5001/tcp   # Connection port for QEL instance db1"));
    // kWriterInstalledUnchanged counts as installed, so it leaves no copies although its code is
    // not 0.
    EXPECT_EQ(after.copies.size(), c.code == kWriterInstalledUnchanged ? 0u : 2u)
        << "both copies stay unless installed";
}

INSTANTIATE_TEST_SUITE_P(, CommandStatusTest, testing::ValuesIn(kCommandStatuses), ByTitle());

// No memory for the new line or for a commented-out line that outgrows the
// line field: the list is released and nothing is installed; the backup
// copy stays.
struct NoMemory {
    const char* title;
    int failing;  // the allocation after the read that fails, from 0
};

// The order matters: allocation 0 is the new line and allocation 1 the commented-out one. If the
// plug-in swapped them, both cases would still fail with the same code, but the titles would be
// wrong.
const NoMemory kNoMemory[] = {
    // The new line is composed first, then the 132 characters commented out.
    {"to compose", 0},
    {"to comment out", 1},
};

class NoMemoryTest : public AddTest, public testing::WithParamInterface<NoMemory> {};

TEST_P(NoMemoryTest, ForTheEdit) {
    const std::string start = "moved\t\t5000/tcp\t#";
    // The start has 17 characters, so 115 of "x" make 132. With "#" in front the line has 133 and
    // no longer fits the field, which forces the second allocation.
    const std::string longLine = start + std::string(132 - start.size(), 'x');
    given("ftp\t\t21/tcp\n" + longLine + "\n");
    failAllocationAfterRead(GetParam().failing);
    HostRecord rec = record("moved", 5001);
    const Aftermath after = add(rec);
    // Ends the simulated failure before the checks, which allocate memory themselves.
    libc::fakes().fault = nullptr;
    EXPECT_EQ(after.result, kAddMovedFromOtherPort + kReaderNoMemoryForNode);
    EXPECT_EQ(after.services, original_);
    EXPECT_FALSE(after.commandRun);
    // One copy, not two: the backup is made before the edit, and the edited text is never written.
    EXPECT_EQ(after.copies.size(), 1u) << "the backup copy stays";
}

INSTANTIATE_TEST_SUITE_P(, NoMemoryTest, testing::ValuesIn(kNoMemory), ByTitle());

// The comment line has 302 characters, far beyond the 132 of the line field, and must come through
// uncut. The blank lines at the end stay too, and the new line goes after them instead of filling
// one.
TEST_F(AddTest, NewLineGoesLastAndLongLinesStayWhole) {
    const std::string longComment = "# " + std::string(300, 'c');
    given("moved\t\t5000/tcp\n" + longComment + "\n\n\n");
    HostRecord rec = record("moved", 5001, "db9");
    const Aftermath after = add(rec);
    EXPECT_EQ(after.result, kAddMovedFromOtherPort);
    EXPECT_EQ(after.services, "#moved\t\t5000/tcp\n" + longComment +
                                  "\n\n\nmoved           5001/tcp   # Connection port for QEL "
                                  "instance db9\n");
}

}  // namespace
