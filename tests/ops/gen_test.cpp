// caProIfTcpGen against the sandbox's services database, with the plug-in's
// lookups recorded: which candidates it tries in which order, what it
// proposes, what it writes into the host's list, and what it probes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "case_names.h"
#include "interface/result_codes.h"
#include "libc_fakes.h"
#include "lookup_fixtures.h"
#include "plugin.h"
#include "records.h"
#include "sandbox_env.h"
#include "trace_recorder.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

// Runs the plug-in's gen on a record built for each case and compares what it leaves behind: the
// result, serviceName, port, the probe data and the portHigh of the list's nodes. A GenCase holds
// one row of inputs and expectations; run() turns it into a services file, a record and a node
// list, makes the call and checks the outcome. Lookups are compared by the tests after run(),
// because two of them make thousands and check chosen parts only. The logs and the trace are
// emptied ahead of the call, so what they hold afterwards belongs to it.
constexpr uint32_t kGenId = 0x1B4000C8;
constexpr const char* kBase = "qelcinst";  // the base name of instance "inst"

// Bn, or B itself for n < 0.
std::string candidate(int n, const std::string& base = kBase) { return n < 0 ? base : base + std::to_string(n); }

// Services lines for the candidates from `first` to `last` (-1 is B).
std::string nameLines(int first, int last, const std::string& base = kBase) {
    std::string text;
    // The ports run from 1000 for B (n = -1) through 1001 for B0 to 1098 for B97. They stay below
    // 50000, where the port search starts, so a taken name never blocks a port.
    for (int n = first; n <= last; ++n) text += candidate(n, base) + "\t" + std::to_string(1000 + n + 1) + "/tcp\n";
    return text;
}

// Nodes carrying the candidates from `first` to `last`, each a single port
// given as portHigh 0.
std::vector<NodeRow> nameNodes(int first, int last, const std::string& base = kBase) {
    std::vector<NodeRow> nodes;
    // B gets 40000, B0 40001 and so on, again below the port search. The portHigh of 0 shows
    // whether the port walk reached a node, since that walk replaces it by the node's portLow.
    for (int n = first; n <= last; ++n) nodes.push_back({candidate(n, base), 40000u + static_cast<uint32_t>(n + 1), 0});
    return nodes;
}

// Lookups of the candidates from `first` to `last`, each found under "tcp".
Lookups takenNames(int first, int last, const std::string& base = kBase) {
    Lookups out;
    for (int n = first; n <= last; ++n) out.push_back(byName(candidate(n, base), "tcp", true));
    return out;
}

// The lookups that end a search finding B free and then port 50000 free.
const Lookups kFreeBAndPort = freeName(kBase) + freePort(50000);

struct GenCase {
    const char* title;
    std::string instance;
    std::string services;
    std::vector<NodeRow> nodes;
    int32_t result;
    std::string name;             // serviceName afterwards
    uint32_t port;                // port afterwards
    std::vector<int32_t> probes;  // data of each probe 10
    Lookups lookups;
    std::vector<uint32_t> highs;  // every node's portHigh afterwards
};

class GenTest : public testing::Test {
protected:
    void SetUp() override {
        libc::reset();
        // 0x8 is the trace flag for errors; without it no probe is recorded and probeData() would
        // come back empty.
        TraceRecorder::reset(0x8);
    }

    // Runs one case and checks everything but the lookups, which some cases
    // check in part only.
    void run(const GenCase& c) {
        writeEtcFile("services", c.services);
        // Emptied after the file is written, so that serviceLookups() holds just what gen asks.
        libc::resetLogs();
        TraceRecorder::reset(0x8);
        HostRecord rec;
        rec.setInstance(c.instance);
        RangeList list(c.nodes);
        rec->rangeList = list.head();
        std::memset(rec->serviceName, 'x', sizeof rec->serviceName);  // no terminator
        // 4242 is no port that gen can propose, so a field left untouched cannot pass for a
        // result; a failed search must leave 0 here.
        rec->port = 4242;
        const std::vector<unsigned char> before = rec.hostBytes();

        EXPECT_EQ(Plugin::get().table().gen(&rec.rec()), c.result);
        EXPECT_EQ(std::string(rec->serviceName, strnlen(rec->serviceName, 15)), c.name);
        // The field is cleared first: nothing of what was there stays.
        for (std::size_t i = c.name.size(); i < sizeof rec->serviceName; ++i) EXPECT_EQ(rec->serviceName[i], '\0') << i;
        EXPECT_EQ(rec->port, c.port);
        EXPECT_EQ(probeData(), c.probes);
        EXPECT_EQ(list.highs(), c.highs);
        EXPECT_TRUE(list.onlyHighsMayHaveChanged());
        EXPECT_EQ(rec->rangeList, list.head());
        EXPECT_EQ(rec.hostBytes(), before) << "host's bytes changed";
    }

    // Collects the data words of the error events in order. Function, probe number and the
    // four-byte length are checked on the way, so a probe of another kind fails the test even
    // where the words match.
    static std::vector<int32_t> probeData() {
        std::vector<int32_t> data;
        for (const TraceEvent& e : TraceRecorder::of(TraceEvent::kError)) {
            EXPECT_EQ(e.functionId, kGenId);
            EXPECT_EQ(e.probe, 10);
            EXPECT_EQ(e.data.size(), 4u);
            data.push_back(e.word());
        }
        return data;
    }
};

// The database is searched first, from B upwards, and the list search starts from the candidate
// that the database left free. Where no name is found the nodes' portHigh values stay as given,
// because the port search is not begun.
std::vector<GenCase> nameCases() {
    // B costs one lookup because tcp has it; B0 and port 50000 cost two each because both
    // protocols must miss. With B1 ahead of B0 in the list, the walk passes B1, hits B0 and moves
    // to B1; only a new start at the head finds B1 taken and moves on to B2.
    const Lookups bThenB0 = Lookups{byName(kBase, "tcp", true)} + freeName(candidate(0)) + freePort(50000);
    return {
        {"empty database, no list", "inst", "", {}, 0, kBase, 50000, {}, kFreeBAndPort, {}},
        {"a name under tcp is not asked under udp; one under udp only is taken",
         "inst",
         "qelcinst\t1/tcp\nqelcinst0\t2/udp\n",
         {},
         0,
         candidate(1),
         50000,
         {},
         Lookups{byName(kBase, "tcp", true), byName(candidate(0), "tcp", false), byName(candidate(0), "udp", true)} +
             freeName(candidate(1)) + freePort(50000),
         {}},
        {"B and B0 to B97 taken: B98",
         "inst",
         nameLines(-1, 97),
         {},
         0,
         candidate(98),
         50000,
         {},
         takenNames(-1, 97) + freeName(candidate(98)) + freePort(50000),
         {}},
        {"B98 taken too: B99 is never looked up",
         "inst",
         nameLines(-1, 98),
         {{"", 50000, 0}},
         kGenNoFreeName,
         "",
         0,
         {100},
         takenNames(-1, 98),
         {0}},
        {"a list hit on B moves to B0",
         "inst",
         "",
         {{kBase, 40000, 40000}},
         0,
         candidate(0),
         50000,
         {},
         kFreeBAndPort,
         {40000}},
        {"the list search carries the numbering on and never asks the database",
         "inst",
         "qelcinst\t1/tcp\nqelcinst1\t3/tcp\n",
         {{candidate(0), 40000, 40000}},
         0,
         candidate(1),
         50000,
         {},
         bThenB0,
         {40000}},
        {"every list hit walks again from the head",
         "inst",
         "qelcinst\t1/tcp\n",
         {{candidate(1), 40001, 40001}, {candidate(0), 40000, 40000}},
         0,
         candidate(2),
         50000,
         {},
         bThenB0,
         {40001, 40000}},
        {"nodes carry only the whole name, in its case",
         "inst",
         "",
         {{"qelcins", 40000, 40000}, {"QELCINST", 40001, 40001}, {"qelcinst ", 40002, 40002}, {"", 40003, 40003}},
         0,
         kBase,
         50000,
         {},
         kFreeBAndPort,
         {40000, 40001, 40002, 40003}},
        {"the list search ends at 100; the name walk writes no portHigh",
         "inst",
         "",
         nameNodes(-1, 98),
         kGenNoFreeName,
         "",
         0,
         {100},
         freeName(kBase),
         std::vector<uint32_t>(100, 0)},
    };
}

// One generation: everything run() checks, and the lookups made.
class GenCaseTest : public GenTest, public testing::WithParamInterface<GenCase> {};

TEST_P(GenCaseTest, Generates) {
    run(GetParam());
    EXPECT_EQ(libc::serviceLookups(), GetParam().lookups);
}

INSTANTIATE_TEST_SUITE_P(NameSearch, GenCaseTest, testing::ValuesIn(nameCases()), ByTitle());

// The port search starts at 50000, asks the database and only then walks the ranges. A hit moves
// the port to one past the node's range and starts over at the head. With single ports 50001,
// 50000 and 50002 in that order, 50000 becomes 50001 at the second node, 50002 at the first and
// 50003 at the third, and a last full walk accepts 50003.
std::vector<GenCase> portCases() {
    // B is free in all rows, so the outcome turns on the port alone. A range of 50000 to 65535
    // pushes the port past 65533: the name is still proposed, the port is 0 and the probe gives
    // 65534, not one past the range.
    const Lookups names = freeName(kBase);
    return {
        {"50000 under tcp, 50001 under udp: 50002",
         "inst",
         "a\t50000/tcp\nb\t50001/udp\n",
         {},
         0,
         kBase,
         50002,
         {},
         names + Lookups{byPort(50000, "tcp", true), byPort(50001, "tcp", false), byPort(50001, "udp", true)} +
             freePort(50002),
         {}},
        {"a single-port node blocks its port; an accepted port visits every node",
         "inst",
         "",
         {{"", 40000, 0}, {"", 50000, 0}, {"", 45000, 0}},
         0,
         kBase,
         50001,
         {},
         kFreeBAndPort,
         {40000, 50000, 45000}},
        {"a port that a range hit moves to is not asked of the database",
         "inst",
         "held\t50001/tcp\n",
         {{"", 50000, 50000}},
         0,
         kBase,
         50001,
         {},
         kFreeBAndPort,
         {50000}},
        {"a node whose portHigh is below its portLow blocks no port",
         "inst",
         "",
         {{"", 50000, 49999}},
         0,
         kBase,
         50000,
         {},
         kFreeBAndPort,
         {49999}},
        {"every range hit walks again from the head",
         "inst",
         "",
         {{"", 50001, 50001}, {"", 50000, 50000}, {"", 50002, 0}},
         0,
         kBase,
         50003,
         {},
         kFreeBAndPort,
         {50001, 50000, 50002}},
        {"a range past the last port: no port; nodes behind it never looked at",
         "inst",
         "",
         {{"", 50000, 65535}, {"", 40000, 0}},
         kGenNoFreePort,
         kBase,
         0,
         {65534},
         kFreeBAndPort,
         {65535, 0}},
        {"the range list leaves 65533", "inst", "", {{"", 50000, 65532}}, 0, kBase, 65533, {}, kFreeBAndPort, {65532}},
    };
}

INSTANTIATE_TEST_SUITE_P(PortSearch, GenCaseTest, testing::ValuesIn(portCases()), ByTitle());

// Every port from 50000 up to `last` under "tcp": each costs one lookup
// that reads the services file up to its line.
const std::string kThreeNamesTaken = nameLines(-1, 2);  // B to B2 taken: B3

// run() does not look at the lookups member, so it stays empty and the test checks their number
// and both ends instead. The node's portHigh goes from 0 to 40000 because the list is walked once
// the database has a free port.
TEST_F(GenTest, DatabaseFullOfPortsButTheLast) {
    run({"",
         "inst",
         kThreeNamesTaken + portLines(50000, 65532, "tcp"),
         {{"", 40000, 0}},
         0,
         candidate(3),
         65533,
         {},
         {},
         {40000}});
    const Lookups& made = libc::serviceLookups();
    // Six lookups settle the name: one each for B, B0, B1 and B2, and two for the free B3. Then
    // come 15533 hits for the ports 50000 to 65532 and two misses for 65533, 15541 in all. The
    // size must hold before single entries are read.
    ASSERT_EQ(made.size(), 6u + (65533 - 50000) + 2);
    EXPECT_EQ(made[6], byPort(50000, "tcp", true));
    EXPECT_EQ(Lookups(made.end() - 3, made.end()), Lookups{byPort(65532, "tcp", true)} + freePort(65533));
}

// Every port taken: the list is never looked at.
TEST_F(GenTest, DatabaseFullOfPorts) {
    run({"",
         "inst",
         kThreeNamesTaken + portLines(50000, 65533, "tcp"),
         {{"", 40000, 0}},
         kGenNoFreePort,
         candidate(3),
         0,
         {65534},
         {},
         {0}});
    const Lookups& made = libc::serviceLookups();
    // Each of the 15534 ports is hit under tcp, so each costs one lookup and udp is not asked.
    // 65534 appears in the probe but is not itself looked up.
    ASSERT_EQ(made.size(), 6u + (65534 - 50000));
    EXPECT_EQ(made.back(), byPort(65533, "tcp", true));
}

// Instance names too long for some candidates: only those that fit the 14
// characters of serviceName are tried, and the search fails with the
// counter at the number that would not fit.
std::vector<GenCase> longInstanceCases() {
    // With "qelc" in front, nine characters make a B of 13, which leaves room for one digit: B9
    // fits and B10 does not, hence probe 10. Ten make B exactly 14 long, so B0 is already too long
    // and the probe gives 0. Eleven make B itself 15 long, so the search fails before the first
    // lookup, again with 0.
    const std::string nine = "abcdefghi", ten = "abcdefghij", eleven = "abcdefghijk";
    const std::string b9 = "qelc" + nine, b10 = "qelc" + ten;
    return {
        {"9 characters: B9 is the last candidate",
         nine,
         nameLines(-1, 8, b9),
         {},
         0,
         candidate(9, b9),
         50000,
         {},
         takenNames(-1, 8, b9) + freeName(candidate(9, b9)) + freePort(50000),
         {}},
        {"9 characters, B to B9 taken",
         nine,
         nameLines(-1, 9, b9),
         {},
         kGenNoFreeName,
         "",
         0,
         {10},
         takenNames(-1, 9, b9),
         {}},
        {"9 characters, B to B9 in the list",
         nine,
         "",
         nameNodes(-1, 9, b9),
         kGenNoFreeName,
         "",
         0,
         {10},
         freeName(b9),
         std::vector<uint32_t>(11, 0)},
        {"10 characters: B fits", ten, "", {}, 0, b10, 50000, {}, freeName(b10) + freePort(50000), {}},
        {"10 characters, B taken: B0 does not fit",
         ten,
         nameLines(-1, -1, b10),
         {},
         kGenNoFreeName,
         "",
         0,
         {0},
         takenNames(-1, -1, b10),
         {}},
        {"11 characters: nothing fits, nothing is looked up", eleven, "", {}, kGenNoFreeName, "", 0, {0}, {}, {}},
    };
}

INSTANTIATE_TEST_SUITE_P(LongInstanceNames, GenCaseTest, testing::ValuesIn(longInstanceCases()), ByTitle());

// Fills the whole field so that nothing ends the name. Read within the field it is too long for
// any candidate, which gives probe 0 and no lookup; hostName is compared as well, to show that
// neither field was written.
TEST_F(GenTest, InstanceNameWithoutTerminatorIsReadWithinItsField) {
    writeEtcFile("services", "");
    HostRecord rec;
    std::memset(rec->instanceName, 'i', sizeof rec->instanceName);
    const tcpipRecord copy = rec.rec();
    EXPECT_EQ(Plugin::get().table().gen(&rec.rec()), kGenNoFreeName);
    EXPECT_EQ(probeData(), std::vector<int32_t>{0});
    EXPECT_TRUE(libc::serviceLookups().empty());
    EXPECT_EQ(std::memcmp(rec->instanceName, copy.instanceName, sizeof copy.instanceName), 0);
    EXPECT_EQ(std::memcmp(rec->hostName, copy.hostName, sizeof copy.hostName), 0);
}

// Flags without the error bit.
struct NoErrorTraces {
    const char* title;
    uint32_t flags;
};

const NoErrorTraces kNoErrorTraces[] = {{"none", 0u}, {"entry, exit and others", 0x403u}};

class NoErrorTracesTest : public GenTest, public testing::WithParamInterface<NoErrorTraces> {};

// The failure must come back as the result whether or not it is traced. Flags of 0 must leave no
// exit event, while 0x403, which lacks the error bit 0x8, must leave one that carries the same
// result.
TEST_P(NoErrorTracesTest, NoProbe) {
    const uint32_t flags = GetParam().flags;
    Plugin::get();  // loaded before tracing is recorded
    TraceRecorder::reset(flags);
    HostRecord rec;
    rec.setInstance("abcdefghijk");  // too long for any candidate
    EXPECT_EQ(Plugin::get().table().gen(&rec.rec()), kGenNoFreeName);
    EXPECT_TRUE(TraceRecorder::of(TraceEvent::kError).empty());
    const auto exits = TraceRecorder::of(TraceEvent::kExit);
    EXPECT_EQ(exits.size(), flags == 0 ? 0u : 1u);
    for (const TraceEvent& e : exits) EXPECT_EQ(e.result, kGenNoFreeName);
}

INSTANTIATE_TEST_SUITE_P(, NoErrorTracesTest, testing::ValuesIn(kNoErrorTraces), ByTitle());

}  // namespace
