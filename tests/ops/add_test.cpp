// caProIfTcpAdd end to end: the real services database reading the fixture
// file, the plug-in's copies, and this build's qelcacpy installing them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.h"
#include "libc_fakes.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "trace_recorder.h"

using namespace qeltest;

namespace {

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
    for (std::size_t at = 0; at < kServices.size(); ++i) {
        const std::size_t end = kServices.find('\n', at) + 1;
        if (i == index) text += "#";
        text += kServices.substr(at, end - at);
        at = end;
    }
    return text + appended + "\n";
}

constexpr int kNone = -1;

class AddTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        given(kServices);
    }
};

TEST_F(AddTest, Installs) {
    const struct {
        const char* title;
        const char* service;
        uint32_t port;
        int32_t suppress;
        int32_t result;
        int commented;  // line of kServices commented out
        const char* appended;
        int portAfter;  // what the services database gives for the name then
    } cases[] = {
        {"a new name", "qelcdb2", 50002, 0, 0, kNone,
         "qelcdb2         50002/tcp   # Connection port for QEL instance db1", 50002},
        // The second line of the name stays, and is still what the database finds first.
        {"a name on another port: its first line moves", "moved", 5001, 0, 1024, 5,
         "moved           5001/tcp   # Connection port for QEL instance db1", 5000},
        {"a name registered by another line's alias", "aliased", 7000, 0, 1024, kNone,
         "aliased         7000/tcp   # Connection port for QEL instance db1", 6000},
        // Registered on 5000 by the alias line; its own line writes 05000,
        // which is the number but not the text of the registered port.
        {"a port written with a leading zero is not the registered port's text", "zeroed", 5001,
         0, 1024, kNone, "zeroed          5001/tcp   # Connection port for QEL instance db1", 5000},
        {"a name known only under udp", "udponly", 50003, 0, 0, kNone,
         "udponly         50003/tcp   # Connection port for QEL instance db1", 50003},
        {"without the comment", "qelcdb3", 50004, 1, 0, kNone, "qelcdb3         50004/tcp", 50004},
        {"port 0", "qelcdb4", 0, 0, 0, kNone,
         "qelcdb4         0/tcp   # Connection port for QEL instance db1", 0},
        {"the highest port accepted", "qelcdb5", 65534, 0, 0, kNone,
         "qelcdb5         65534/tcp   # Connection port for QEL instance db1", 65534},
        {"a name of 14 characters", "qelcabcdefgh98", 50005, 1, 0, kNone,
         "qelcabcdefgh98  50005/tcp", 50005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        given(kServices);
        HostRecord rec = record(c.service, c.port, "db1", c.suppress);
        const Aftermath after = add(rec);
        EXPECT_EQ(after.result, c.result);
        EXPECT_EQ(after.services, edited(c.commented, c.appended));
        EXPECT_EQ(readFile("/etc/services-"), kServices) << "the earlier file is kept";
        EXPECT_TRUE(after.copies.empty());
        EXPECT_EQ(registeredPort(c.service), c.portAfter);
        EXPECT_EQ(libc::serviceLookups(),
                  (std::vector<libc::ServiceLookup>{{c.service, -1, "tcp", c.result == 1024}}));
        EXPECT_TRUE(TraceRecorder::of(TraceEvent::kError).empty());
    }
}

TEST_F(AddTest, NothingToDo) {
    const struct {
        const char* title;
        uint32_t port;
        int32_t result;
        std::vector<libc::ServiceLookup> lookups;
    } cases[] = {
        {"the name already has this port", 50001, 512, {{"qelcdb1", -1, "tcp", true}}},
        {"a port above the highest", 65535, 4096, {}},
        {"a port far above it", 0xFFFFFFFFu, 4096, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TraceRecorder::reset(0x8);
        HostRecord rec = record("qelcdb1", c.port);
        const Aftermath after = add(rec);
        EXPECT_EQ(after.result, c.result);
        EXPECT_EQ(after.services, kServices);
        EXPECT_FALSE(after.servicesRead);
        EXPECT_FALSE(after.commandRun);
        EXPECT_TRUE(after.copies.empty()) << "no backup copy";
        EXPECT_EQ(libc::serviceLookups(), c.lookups);
        const auto probes = TraceRecorder::of(TraceEvent::kError);
        if (c.result == 4096) {
            ASSERT_EQ(probes.size(), 1u);
            EXPECT_EQ(probes[0].probe, 10);
            EXPECT_EQ(static_cast<uint32_t>(probes[0].word()), c.port);
        } else {
            EXPECT_TRUE(probes.empty());
        }
    }
}

// Failing reads and writes: the finding plus the code, and the probe that
// carries the code.
TEST_F(AddTest, ReaderAndWriterFailures) {
    const struct {
        const char* title;
        const char* service;  // "qelcdb2": finding 0; "moved": finding 1024
        int32_t result;
        int probe;
        std::size_t copiesLeft;
        void (*arrange)(EditTest&);
    } cases[] = {
        {"unreadable file", "qelcdb2", 5, 20, 0,
         [](EditTest&) { failOpeningTheServicesFile(); }},
        {"unreadable file, name moving", "moved", 1024 + 5, 20, 0,
         [](EditTest&) { failOpeningTheServicesFile(); }},
        {"empty file", "qelcdb2", 6, 20, 0, [](EditTest& t) { writeEtcFile("services", ""); (void)t; }},
        {"copy command not found", "moved", 1024 + 127, 30, 2,
         [](EditTest&) { setenv("PATH", "/nonexistent", 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        c.arrange(*this);
        const std::string before = readFile("/etc/services");
        HostRecord rec = record(c.service, 5001);
        const Aftermath after = add(rec);
        EXPECT_EQ(after.result, c.result);
        EXPECT_EQ(after.services, before) << "nothing installed";
        EXPECT_EQ(after.copies.size(), c.copiesLeft);
        const auto probes = TraceRecorder::of(TraceEvent::kError);
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0].probe, c.probe);
        EXPECT_EQ(probes[0].word(), c.result & 0xFF);
        libc::fakes().fault = nullptr;
        TearDown();
    }
}

TEST_F(AddTest, CopyCommandStatusesComeBack) {
    const struct {
        const char* title;
        void (*arrange)(FakeCopyCommand&);
        int32_t code;
    } cases[] = {
        {"usage", [](FakeCopyCommand& c) { c.exitWith(1); }, 1},
        {"conflict", [](FakeCopyCommand& c) { c.exitWith(4); }, 4},
        {"ended by a signal", [](FakeCopyCommand& c) { c.killWith("TERM"); }, 128},
        {"unchanged", [](FakeCopyCommand& c) { c.exitWith(16); }, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        FakeCopyCommand& command = fakeCommand();
        c.arrange(command);
        HostRecord rec = record("moved", 5001);
        const Aftermath after = add(rec);
        EXPECT_EQ(after.result, 1024 + c.code);
        EXPECT_EQ(command.runs(), 1);
        EXPECT_EQ(command.copy(), edited(5, "moved           5001/tcp   # Connection port for QEL instance db1"));
        EXPECT_EQ(after.copies.size(), c.code == 16 ? 0u : 2u) << "both copies stay unless installed";
        TearDown();
    }
}

// No memory for the new line or for a commented-out line that outgrows the
// line field: the list is released and nothing is installed; the backup
// copy stays.
TEST_F(AddTest, NoMemoryForTheEdit) {
    const std::string start = "moved\t\t5000/tcp\t#";
    const std::string longLine = start + std::string(132 - start.size(), 'x');
    for (const bool longLineFails : {false, true}) {
        SCOPED_TRACE(longLineFails ? "comment-out" : "compose");
        SetUp();
        // The new line is composed first, then the 132 characters commented out.
        given("ftp\t\t21/tcp\n" + longLine + "\n");
        failAllocationAfterRead(longLineFails ? 1 : 0);
        HostRecord rec = record("moved", 5001);
        const Aftermath after = add(rec);
        libc::fakes().fault = nullptr;
        EXPECT_EQ(after.result, 1024 + 9);
        EXPECT_EQ(after.services, original_);
        EXPECT_FALSE(after.commandRun);
        EXPECT_EQ(after.copies.size(), 1u) << "the backup copy stays";
        TearDown();
    }
}

TEST_F(AddTest, NewLineGoesLastAndLongLinesStayWhole) {
    const std::string longComment = "# " + std::string(300, 'c');
    given("moved\t\t5000/tcp\n" + longComment + "\n\n\n");
    HostRecord rec = record("moved", 5001, "db9");
    const Aftermath after = add(rec);
    EXPECT_EQ(after.result, 1024);
    EXPECT_EQ(after.services, "#moved\t\t5000/tcp\n" + longComment +
                                  "\n\n\nmoved           5001/tcp   # Connection port for QEL "
                                  "instance db9\n");
}

}  // namespace
