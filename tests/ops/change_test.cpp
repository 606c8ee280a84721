// caProIfTcpChange end to end, with this build's qelcacpy installing what
// the plug-in writes. When nothing is edited the copy equals the file, and
// qelcacpy says so with 16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.h"
#include "libc_fakes.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

const std::string kHeader = "# services of the fixture\nftp\t\t21/tcp\n";
const std::string kOld = "qelcold\t\t5000/tcp\t# instance\n";
const std::string kNew = "qelcnew\t\t6000/tcp\n";
// The database has qelcold on 5000, but the file has no line of that name.
const std::string kAlias = "another\t\t5000/tcp\tqelcold\n";
const std::string kAppended = "qelcnew         6000/tcp   # Connection port for QEL instance db2\n";

std::string times(const std::string& line, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += line;
    return text;
}

class ChangeTest : public EditTest {};

TEST_F(ChangeTest, EditsAndFindingsByCount) {
    const struct {
        int oldLines;
        int newLines;
        int32_t result;
    } cases[] = {
        {1, 0, 0},
        {1, 1, 1024},
        {1, 2, 16384 + 16},
        {0, 0, 4096 + 16},
        {0, 1, 4096 + 1024 + 16},
        {0, 2, 4096 + 16384 + 16},
        {2, 0, 16384 + 16},
        {2, 1, 1024 + 16384 + 16},
        {2, 2, 16384 + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldLines << " old, " << c.newLines << " new lines");
        SetUp();
        const std::string old = c.oldLines == 0 ? kAlias : times(kOld, c.oldLines);
        given(kHeader + old + times(kNew, c.newLines));
        HostRecord oldRec = record("qelcold", 5000), newRec = record("qelcnew", 6000, "db2");
        const Aftermath after = change(oldRec, newRec);
        EXPECT_EQ(after.result, c.result);
        std::string expected = original_;
        if (c.oldLines == 1 && c.newLines <= 1) {
            expected = kHeader + "#" + kOld + times(kNew, c.newLines) + (c.newLines == 0 ? kAppended : "");
        }
        EXPECT_EQ(after.services, expected);
        EXPECT_TRUE(after.copies.empty());
        EXPECT_TRUE(after.commandRun) << "the file is installed again after every read";
        EXPECT_EQ(libc::serviceLookups(),
                  (std::vector<libc::ServiceLookup>{{"qelcold", -1, "tcp", true}}));
        TearDown();
    }
}

TEST_F(ChangeTest, RefusedWithoutReading) {
    given(kHeader + kOld);
    const struct {
        const char* title;
        const char* oldName;
        uint32_t oldPort;
        const char* newName;
        uint32_t newPort;
        int32_t result;
        std::vector<libc::ServiceLookup> lookups;
    } cases[] = {
        {"the same entry", "qelcold", 5000, "qelcold", 5000, 256, {}},
        {"the same entry, on a port out of range and unknown", "nosuch", 70000, "nosuch", 70000,
         256, {}},
        {"an old name the database lacks", "nosuch", 5000, "qelcnew", 6000, 4096,
         {{"nosuch", -1, "tcp", false}}},
        {"an old name on another port", "qelcold", 5001, "qelcnew", 6000, 8192,
         {{"qelcold", -1, "tcp", true}}},
        {"another old port comes before a new port out of range", "qelcold", 5001, "qelcnew",
         65535, 8192, {{"qelcold", -1, "tcp", true}}},
        {"a new port out of range", "qelcold", 5000, "qelcnew", 65535, 32768,
         {{"qelcold", -1, "tcp", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        HostRecord oldRec = record(c.oldName, c.oldPort), newRec = record(c.newName, c.newPort);
        const Aftermath after = change(oldRec, newRec);
        EXPECT_EQ(after.result, c.result);
        EXPECT_EQ(after.services, original_);
        EXPECT_FALSE(after.servicesRead);
        EXPECT_FALSE(after.commandRun);
        EXPECT_TRUE(after.copies.empty());
        EXPECT_EQ(libc::serviceLookups(), c.lookups);
    }
}

TEST_F(ChangeTest, OnlyTheInstanceOrTheCommentChanged) {
    given(kHeader + kOld);
    HostRecord oldRec = record("qelcold", 5000, "db1", 0);
    HostRecord newRec = record("qelcold", 5000, "db7", 1);
    const Aftermath after = change(oldRec, newRec);
    EXPECT_EQ(after.result, 256);
    EXPECT_EQ(after.services, original_);
    EXPECT_FALSE(after.servicesRead);
}

TEST_F(ChangeTest, Moves) {
    const struct {
        const char* title;
        std::string services;
        const char* newName;
        uint32_t newPort;
        int32_t suppress;
        std::string expected;
    } cases[] = {
        {"to another port", kHeader + kOld, "qelcold", 6000, 0,
         kHeader + "#" + kOld + "qelcold         6000/tcp   # Connection port for QEL instance db2\n"},
        {"to another name on the same port", kHeader + kOld, "qelcnew", 5000, 1,
         kHeader + "#" + kOld + "qelcnew         5000/tcp\n"},
        // The database gives 5000 for the alias; the C library would read
        // "05000" itself as octal.
        {"from a port written with a leading zero", kHeader + kAlias + "qelcold\t05000/tcp\n",
         "qelcold", 6000, 1,
         kHeader + kAlias + "#qelcold\t05000/tcp\nqelcold         6000/tcp\n"},
        {"past a udp line, which stays", kHeader + "qelcold\t5000/udp\n" + kOld, "qelcnew", 65534,
         1, kHeader + "qelcold\t5000/udp\n#" + kOld + "qelcnew         65534/tcp\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        given(c.services);
        HostRecord oldRec = record("qelcold", 5000);
        HostRecord newRec = record(c.newName, c.newPort, "db2", c.suppress);
        const Aftermath after = change(oldRec, newRec);
        EXPECT_EQ(after.result, 0);
        EXPECT_EQ(after.services, c.expected);
        if (c.services.find(kAlias) == std::string::npos) {
            EXPECT_EQ(registeredPort(c.newName), static_cast<int>(c.newPort));
        }
        TearDown();
    }
}

// No memory for the new line, or for the old line once "#" makes it too
// long for the line field: nothing is installed, and the new line already
// composed is released (the sanitizer and memcheck runs see a leak).
TEST_F(ChangeTest, FailuresOfTheReadAndOfMemory) {
    const std::string start = "qelcold\t\t5000/tcp\t# ";
    const std::string longOld = start + std::string(132 - start.size(), 'x') + "\n";
    const struct {
        const char* title;
        std::string services;
        void (*arrange)();
        int32_t result;
        std::size_t copiesLeft;
    } cases[] = {
        {"the file cannot be opened", kHeader + kOld, [] { failOpeningTheServicesFile(); }, 5, 0},
        {"no memory for the new line", kHeader + kOld, [] { failAllocationAfterRead(); }, 9, 1},
        // The new line is composed first (allocation 0).
        {"no memory to comment out a long old line", kHeader + longOld,
         [] { failAllocationAfterRead(1); }, 9, 1},
        {"no memory to comment out a long old line, the new one there", kHeader + longOld + kNew,
         [] { failAllocationAfterRead(0); }, 1024 + 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        given(c.services);
        c.arrange();
        HostRecord oldRec = record("qelcold", 5000), newRec = record("qelcnew", 6000);
        const Aftermath after = change(oldRec, newRec);
        libc::fakes().fault = nullptr;
        EXPECT_EQ(after.result, c.result);
        EXPECT_EQ(after.services, original_);
        EXPECT_FALSE(after.commandRun);
        EXPECT_EQ(after.copies.size(), c.copiesLeft);
        TearDown();
    }
}

// A copy command that refuses: its status behind the findings, nothing
// installed, both copies left.
TEST_F(ChangeTest, ARefusedInstallComesBackBehindTheFindings) {
    const struct {
        const char* title;
        std::string services;
        int32_t findings;
    } cases[] = {
        {"the line moved", kHeader + kOld, 0},
        {"no old line in the file", kHeader + kAlias, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        given(c.services);
        FakeCopyCommand& command = fakeCommand();
        command.exitWith(4);
        HostRecord oldRec = record("qelcold", 5000), newRec = record("qelcnew", 6000, "db2");
        const Aftermath after = change(oldRec, newRec);
        EXPECT_EQ(after.result, c.findings + 4);
        EXPECT_EQ(command.runs(), 1);
        EXPECT_EQ(after.services, original_);
        EXPECT_EQ(after.copies.size(), 2u);
        TearDown();
    }
}

}  // namespace
