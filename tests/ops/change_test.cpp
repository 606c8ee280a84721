// caProIfTcpChange end to end, with this build's qelcacpy installing what
// the plug-in writes. When nothing is edited the copy equals the file, and
// qelcacpy says so with 16.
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

// Changes an old service entry into a new one and checks the result, the file and the copies left.
// The call first compares the two records, looks up the old name and checks the ports; only then
// does it read the file, count the lines of both entries, edit and install. The tables follow that
// order: refusals before the read, findings from the count, then failures of reading, memory and
// installing. Findings and codes add up to one result, so a single call can report several.
const std::string kHeader = "# services of the fixture\nftp\t\t21/tcp\n";
const std::string kOld = "qelcold\t\t5000/tcp\t# instance\n";
const std::string kNew = "qelcnew\t\t6000/tcp\n";
// The database has qelcold on 5000, but the file has no line of that name.
const std::string kAlias = "another\t\t5000/tcp\tqelcold\n";
// The name is padded to 16 columns. "db2" has to match the instance in the new record of the tests
// that expect this line.
const std::string kAppended = "qelcnew         6000/tcp   # Connection port for QEL instance db2\n";

// Gives an empty text for n = 0, so a count of zero lines needs no special case.
std::string times(const std::string& line, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += line;
    return text;
}

class ChangeTest : public EditTest {};

// How many lines of the old and of the new entry the file holds.
struct LineCount {
    const char* title;
    int oldLines;
    int newLines;
    int32_t result;
};

// The file is edited only with one old line and at most one new one. With 1 and 0 the old line is
// commented out and the new one appended; with 1 and 1 the new line is already there and only the
// old one is commented out. All other rows leave the text alone and therefore carry
// kWriterInstalledUnchanged. Findings add up: 2 old and 1 new give kChangeNewLineOnce +
// kChangeLinesDoubled, but 2 and 2 count as doubled just once.
const LineCount kLineCounts[] = {
    {"1 old, 0 new", 1, 0, 0},
    {"1 old, 1 new", 1, 1, kChangeNewLineOnce},
    {"1 old, 2 new", 1, 2, kChangeLinesDoubled + kWriterInstalledUnchanged},
    {"0 old, 0 new", 0, 0, kChangeOldEntryMissing + kWriterInstalledUnchanged},
    {"0 old, 1 new", 0, 1, kChangeOldEntryMissing + kChangeNewLineOnce + kWriterInstalledUnchanged},
    {"0 old, 2 new", 0, 2, kChangeOldEntryMissing + kChangeLinesDoubled + kWriterInstalledUnchanged},
    {"2 old, 0 new", 2, 0, kChangeLinesDoubled + kWriterInstalledUnchanged},
    {"2 old, 1 new", 2, 1, kChangeNewLineOnce + kChangeLinesDoubled + kWriterInstalledUnchanged},
    {"2 old, 2 new", 2, 2, kChangeLinesDoubled + kWriterInstalledUnchanged},
};

class LineCountTest : public ChangeTest, public testing::WithParamInterface<LineCount> {};

TEST_P(LineCountTest, EditsAndFindings) {
    const LineCount& c = GetParam();
    // With no old line the database must still know the name, or the call would be refused before
    // reading. The alias line provides that.
    const std::string old = c.oldLines == 0 ? kAlias : times(kOld, c.oldLines);
    given(kHeader + old + times(kNew, c.newLines));
    HostRecord oldRec = record("qelcold", 5000), newRec = record("qelcnew", 6000, "db2");
    const Aftermath after = change(oldRec, newRec);
    EXPECT_EQ(after.result, c.result);
    std::string expected = original_;
    // The same condition as in the table: every other count must leave the original text.
    if (c.oldLines == 1 && c.newLines <= 1) {
        expected = kHeader + "#" + kOld + times(kNew, c.newLines) + (c.newLines == 0 ? kAppended : "");
    }
    EXPECT_EQ(after.services, expected);
    EXPECT_TRUE(after.copies.empty());
    EXPECT_TRUE(after.commandRun) << "the file is installed again after every read";
    // Only the old name is looked up; whether the new one exists is decided from the lines in the
    // file.
    EXPECT_EQ(libc::serviceLookups(), (std::vector<libc::ServiceLookup>{{"qelcold", -1, "tcp", true}}));
}

INSTANTIATE_TEST_SUITE_P(, LineCountTest, testing::ValuesIn(kLineCounts), ByTitle());

// Calls turned down on the records and the database alone. `lookups` shows whether the call got as
// far as asking.
struct Refusal {
    const char* title;
    const char* oldName;
    uint32_t oldPort;
    const char* newName;
    uint32_t newPort;
    int32_t result;
    std::vector<libc::ServiceLookup> lookups;
};

const Refusal kRefusals[] = {
    {"the same entry", "qelcold", 5000, "qelcold", 5000, kChangeSameEntry, {}},
    {"the same entry, on a port out of range and unknown", "nosuch", 70000, "nosuch", 70000, kChangeSameEntry, {}},
    {"an old name the database lacks",
     "nosuch",
     5000,
     "qelcnew",
     6000,
     kChangeOldEntryMissing,
     {{"nosuch", -1, "tcp", false}}},
    {"an old name on another port",
     "qelcold",
     5001,
     "qelcnew",
     6000,
     kChangeOldPortDiffers,
     {{"qelcold", -1, "tcp", true}}},
    {"another old port comes before a new port out of range",
     "qelcold",
     5001,
     "qelcnew",
     65535,
     kChangeOldPortDiffers,
     {{"qelcold", -1, "tcp", true}}},
    {"a new port out of range",
     "qelcold",
     5000,
     "qelcnew",
     65535,
     kChangePortOutOfRange,
     {{"qelcold", -1, "tcp", true}}},
};

class RefusalTest : public ChangeTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, RefusedWithoutReading) {
    const Refusal& c = GetParam();
    given(kHeader + kOld);
    HostRecord oldRec = record(c.oldName, c.oldPort), newRec = record(c.newName, c.newPort);
    const Aftermath after = change(oldRec, newRec);
    EXPECT_EQ(after.result, c.result);
    EXPECT_EQ(after.services, original_);
    EXPECT_FALSE(after.servicesRead);
    EXPECT_FALSE(after.commandRun);
    EXPECT_TRUE(after.copies.empty());
    EXPECT_EQ(libc::serviceLookups(), c.lookups);
}

INSTANTIATE_TEST_SUITE_P(, RefusalTest, testing::ValuesIn(kRefusals), ByTitle());

// Name and port alone make an entry. Another instance or comment setting does not count as a
// change, so the comment in the file keeps its old instance.
TEST_F(ChangeTest, OnlyTheInstanceOrTheCommentChanged) {
    given(kHeader + kOld);
    HostRecord oldRec = record("qelcold", 5000, "db1", 0);
    HostRecord newRec = record("qelcold", 5000, "db7", 1);
    const Aftermath after = change(oldRec, newRec);
    EXPECT_EQ(after.result, kChangeSameEntry);
    EXPECT_EQ(after.services, original_);
    EXPECT_FALSE(after.servicesRead);
}

// A change that succeeds with result 0: one line commented out, one appended.
struct Move {
    const char* title;
    std::string services;
    const char* newName;
    uint32_t newPort;
    int32_t suppress;
    std::string expected;
};

const Move kMoves[] = {
    {"to another port", kHeader + kOld, "qelcold", 6000, 0,
     kHeader + "#" + kOld + "qelcold         6000/tcp   # Connection port for QEL instance db2\n"},
    {"to another name on the same port", kHeader + kOld, "qelcnew", 5000, 1,
     kHeader + "#" + kOld + "qelcnew         5000/tcp\n"},
    // The database gives 5000 for the alias; the C library would read
    // "05000" itself as octal.
    {"from a port written with a leading zero", kHeader + kAlias + "qelcold\t05000/tcp\n", "qelcold", 6000, 1,
     kHeader + kAlias + "#qelcold\t05000/tcp\nqelcold         6000/tcp\n"},
    {"past a udp line, which stays", kHeader + "qelcold\t5000/udp\n" + kOld, "qelcnew", 65534, 1,
     kHeader + "qelcold\t5000/udp\n#" + kOld + "qelcnew         65534/tcp\n"},
};

class MoveTest : public ChangeTest, public testing::WithParamInterface<Move> {};

TEST_P(MoveTest, Moves) {
    const Move& c = GetParam();
    given(c.services);
    HostRecord oldRec = record("qelcold", 5000);
    HostRecord newRec = record(c.newName, c.newPort, "db2", c.suppress);
    const Aftermath after = change(oldRec, newRec);
    EXPECT_EQ(after.result, 0);
    EXPECT_EQ(after.services, c.expected);
    // The alias line stays and comes first, so the database would still give 5000 for "qelcold"
    // instead of the new 6000.
    if (c.services.find(kAlias) == std::string::npos) {
        EXPECT_EQ(registeredPort(c.newName), static_cast<int>(c.newPort));
    }
}

INSTANTIATE_TEST_SUITE_P(, MoveTest, testing::ValuesIn(kMoves), ByTitle());

// No memory for the new line, or for the old line once "#" makes it too
// long for the line field: nothing is installed, and the new line already
// composed is released (the sanitizer and memcheck runs see a leak).
const std::string kLongOld = [] {
    // The start has 20 characters, so 112 of "x" bring the line to 132, and "#" makes it 133.
    const std::string start = "qelcold\t\t5000/tcp\t# ";
    return start + std::string(132 - start.size(), 'x') + "\n";
}();

// Failures after the checks have passed. `copiesLeft` tells whether the backup had been made by
// then.
struct Failure {
    const char* title;
    std::string services;
    void (*arrange)();
    int32_t result;
    std::size_t copiesLeft;
};

const Failure kFailures[] = {
    {"the file cannot be opened", kHeader + kOld, [] { EditTest::failOpeningTheServicesFile(); }, kReaderCannotOpen, 0},
    {"no memory for the new line", kHeader + kOld, [] { EditTest::failAllocationAfterRead(); }, kReaderNoMemoryForNode,
     1},
    // The new line is composed first (allocation 0).
    {"no memory to comment out a long old line", kHeader + kLongOld, [] { EditTest::failAllocationAfterRead(1); },
     kReaderNoMemoryForNode, 1},
    {"no memory to comment out a long old line, the new one there", kHeader + kLongOld + kNew,
     [] { EditTest::failAllocationAfterRead(0); }, kChangeNewLineOnce + kReaderNoMemoryForNode, 1},
};

class FailureTest : public ChangeTest, public testing::WithParamInterface<Failure> {};

TEST_P(FailureTest, OfTheReadAndOfMemory) {
    const Failure& c = GetParam();
    given(c.services);
    // Arranged after given(), so the failure cannot strike while the fixture writes the file.
    c.arrange();
    HostRecord oldRec = record("qelcold", 5000), newRec = record("qelcnew", 6000);
    const Aftermath after = change(oldRec, newRec);
    // Cleared before the checks, which need memory of their own.
    libc::fakes().fault = nullptr;
    EXPECT_EQ(after.result, c.result);
    EXPECT_EQ(after.services, original_);
    EXPECT_FALSE(after.commandRun);
    EXPECT_EQ(after.copies.size(), c.copiesLeft);
}

INSTANTIATE_TEST_SUITE_P(, FailureTest, testing::ValuesIn(kFailures), ByTitle());

// A copy command that refuses: its status behind the findings, nothing
// installed, both copies left.
struct RefusedInstall {
    const char* title;
    std::string services;
    int32_t findings;
};

// In the second case nothing is edited, but the command still runs. Its refusal then takes the
// place that kWriterInstalledUnchanged has when the install succeeds.
const RefusedInstall kRefusedInstalls[] = {
    {"the line moved", kHeader + kOld, 0},
    {"no old line in the file", kHeader + kAlias, kChangeOldEntryMissing},
};

class RefusedInstallTest : public ChangeTest, public testing::WithParamInterface<RefusedInstall> {};

TEST_P(RefusedInstallTest, ComesBackBehindTheFindings) {
    const RefusedInstall& c = GetParam();
    given(c.services);
    FakeCopyCommand& command = fakeCommand();
    command.exitWith(kCopyConflict);
    HostRecord oldRec = record("qelcold", 5000), newRec = record("qelcnew", 6000, "db2");
    const Aftermath after = change(oldRec, newRec);
    EXPECT_EQ(after.result, c.findings + kCopyConflict);
    EXPECT_EQ(command.runs(), 1);
    EXPECT_EQ(after.services, original_);
    // The backup and the edited text both remain, because the install did not happen.
    EXPECT_EQ(after.copies.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(, RefusedInstallTest, testing::ValuesIn(kRefusedInstalls), ByTitle());

}  // namespace
