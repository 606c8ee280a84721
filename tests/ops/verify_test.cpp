// caProIfTcpVerify against the sandbox's services database, with the
// plug-in's lookups recorded: every result it can give, which lookups lead
// there, and which nodes of the host's list it writes.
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

// Runs the plug-in's verify on one record per case and checks the result, the questions to the
// database and the portHigh values left in the list. The name is looked for in the database and,
// if it is free there, in the list; a name already tied to this port ends the call at once.
// Otherwise the port is checked, first against its upper limit, then in the database and then in
// the list. Results are sums of codes, so a finding on the name and one on the port can come back
// together.
constexpr const char* kServices =
    "# fixture\n"
    "named\t\t5000/tcp\n"
    "named\t\t5010/udp\n"
    "udponly\t\t6000/udp\n"
    "udpsame\t\t6001/udp\n"
    "top\t\t65535/tcp\n"
    "shared\t\t7000/tcp\n"
    "other\t\t7000/udp\n"
    "udpport\t\t7100/udp\n";

// A name found under tcp is not asked under udp, so it costs one lookup; a name known only under
// udp costs two.
Lookups tcpName(const std::string& name) { return {byName(name, "tcp", true)}; }
Lookups udpName(const std::string& name) { return {byName(name, "tcp", false), byName(name, "udp", true)}; }

struct VerifyCase {
    const char* title;
    const char* name;
    // All 32 bits count: 5000 + 65536 is 70536, whose low 16 bits are 5000, yet it must not match
    // the entry "named". Above 65534 neither the database nor the list is asked about the port,
    // but a pair already in place at 65535 is still reported as such.
    uint32_t port;
    std::vector<NodeRow> nodes;
    int32_t result;
    Lookups lookups;
    std::vector<uint32_t> highs;  // every node's portHigh afterwards
};

// A portHigh of 0 becomes portLow when a walk uses the node, which shows how far it came. For port
// 8500 and nodes 9000, 8000 to 8999 and 8500, the first becomes 9000, the second holds the port
// and ends the walk, and the third stays 0. The name walk writes only to the node with the name.
// The first such node decides: with "listed" at 8500 and again at 8600, port 8600 gives name in
// use from the first and port in use from the second.
const VerifyCase kCases[] = {
    // The pair is in place; the port is not checked.
    {"name under tcp with this port: no node is looked at",
     "named",
     5000,
     {{"named", 9000, 0}, {"", 5000, 0}},
     kVerifyNameDefinedWithPort,
     tcpName("named"),
     {0, 0}},
    {"name under tcp with this port, 65535",
     "top",
     65535,
     {{"", 65535, 0}},
     kVerifyNameDefinedWithPort,
     tcpName("top"),
     {0}},
    {"name under tcp with this port, which udp knows for another name",
     "shared",
     7000,
     {},
     kVerifyNameDefinedWithPort,
     tcpName("shared"),
     {}},
    {"first node with the name, single port",
     "listed",
     8000,
     {{"other", 8000, 0}, {"listed", 8000, 0}, {"listed", 8000, 0}},
     kVerifyNameDefinedWithPort,
     freeName("listed"),
     {0, 8000, 0}},
    {"first node with the name holds 65535",
     "listed",
     65535,
     {{"listed", 65000, 65535}},
     kVerifyNameDefinedWithPort,
     freeName("listed"),
     {65535}},
    // The name is in use otherwise, the port passes.
    {"name under tcp with another port",
     "named",
     5001,
     {{"", 40000, 0}},
     kVerifyNameInUse,
     tcpName("named") + freePort(5001),
     {40000}},
    {"name under udp only, another port",
     "udponly",
     6002,
     {},
     kVerifyNameInUse,
     udpName("udponly") + freePort(6002),
     {}},
    {"first node with the name does not hold the port",
     "listed",
     8600,
     {{"listed", 8500, 0}, {"", 8700, 0}},
     kVerifyNameInUse,
     freeName("listed") + freePort(8600),
     {8500, 8700}},
    // The name passes, the port is in use.
    {"port under tcp: udp is not asked",
     "free",
     7000,
     {},
     kVerifyPortInUse,
     freeName("free") + Lookups{byPort(7000, "tcp", true)},
     {}},
    {"port under udp only",
     "free",
     7100,
     {},
     kVerifyPortInUse,
     freeName("free") + Lookups{byPort(7100, "tcp", false), byPort(7100, "udp", true)},
     {}},
    {"port in a nameless node's range; the walk ends at it",
     "free",
     8500,
     {{"", 9000, 0}, {"", 8000, 8999}, {"", 8500, 0}},
     kVerifyPortInUse,
     freeName("free") + freePort(8500),
     {9000, 8999, 0}},
    {"a node from 0 to 0 holds port 0", "free", 0, {{"", 0, 0}}, kVerifyPortInUse, freeName("free") + freePort(0), {0}},
    {"an empty name is looked up, never compared with nameless nodes",
     "",
     8800,
     {{"", 8800, 0}},
     kVerifyPortInUse,
     freeName("") + freePort(8800),
     {8800}},
    {"only the whole name, in its case, matches a node",
     "listed",
     8100,
     {{"listedx", 8100, 8100}, {"LISTED", 9000, 9000}, {"liste", 9001, 0}},
     kVerifyPortInUse,
     freeName("listed") + freePort(8100),
     {8100, 9000, 0}},
    // Both in use.
    {"name under udp only with this very port",
     "udpsame",
     6001,
     {},
     kVerifyNameInUse + kVerifyPortInUse,
     udpName("udpsame") + Lookups{byPort(6001, "tcp", false), byPort(6001, "udp", true)},
     {}},
    {"name under tcp with another port, port under tcp",
     "named",
     7000,
     {},
     kVerifyNameInUse + kVerifyPortInUse,
     tcpName("named") + Lookups{byPort(7000, "tcp", true)},
     {}},
    {"a later node with the name holds the port",
     "listed",
     8600,
     {{"listed", 8500, 8500}, {"listed", 8600, 8600}},
     kVerifyNameInUse + kVerifyPortInUse,
     freeName("listed") + freePort(8600),
     {8500, 8600}},
    // The port is above 65534 and never looked up.
    {"name free, port 65535", "free", 65535, {{"", 65535, 0}}, kVerifyPortOutOfRange, freeName("free"), {0}},
    {"name free, port far above", "free", 0x80000000u, {}, kVerifyPortOutOfRange, freeName("free"), {}},
    {"name under tcp with another port, port 65535",
     "named",
     65535,
     {},
     kVerifyPortOutOfRange + kVerifyNameInUse,
     tcpName("named"),
     {}},
    {"the port is compared as a whole 32-bit value",
     "named",
     5000 + 65536,
     {},
     kVerifyPortOutOfRange + kVerifyNameInUse,
     tcpName("named"),
     {}},
    {"first node with the name does not hold a port above 65534",
     "listed",
     65535,
     {{"listed", 8500, 0}},
     kVerifyPortOutOfRange + kVerifyNameInUse,
     freeName("listed"),
     {8500}},
    // Both pass.
    {"name free, port 65534 free", "free", 65534, {}, 0, freeName("free") + freePort(65534), {}},
    {"nodes with neither the name nor the port",
     "listed",
     8100,
     {{"listedx", 8000, 8000}, {"LISTED", 9000, 9000}, {"liste", 9001, 0}},
     0,
     freeName("listed") + freePort(8100),
     {8000, 9000, 9001}},
};

class VerifyTest : public testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyTest, GivesTheResultWithItsLookups) {
    const VerifyCase& c = GetParam();
    writeEtcFile("services", kServices);
    const proIfTable& table = Plugin::get().table();  // loaded before tracing is recorded
    // Emptied after the services file is written and the plug-in is loaded, so the log holds only
    // the lookups of verify.
    libc::resetLogs();
    // All trace bits are on, so the empty list of error events below means that verify raised no
    // probe, not that probes were switched off.
    TraceRecorder::reset(0xFFFFFFFF);
    HostRecord rec;
    rec.setService(c.name);
    rec.setInstance("inst");
    rec->port = c.port;
    RangeList list(c.nodes);
    rec->rangeList = list.head();
    // Copied once the record is complete, list pointer included: verify may answer only through
    // its result and the nodes' portHigh.
    const tcpipRecord fields = rec.rec();
    const std::vector<unsigned char> before = rec.hostBytes();

    EXPECT_EQ(table.verify(&rec.rec()), c.result);
    EXPECT_EQ(libc::serviceLookups(), c.lookups);
    EXPECT_EQ(list.highs(), c.highs);
    EXPECT_TRUE(list.onlyHighsMayHaveChanged());
    EXPECT_EQ(std::memcmp(&rec.rec(), &fields, sizeof fields), 0) << "the record changed";
    EXPECT_EQ(rec.hostBytes(), before);
    EXPECT_TRUE(TraceRecorder::of(TraceEvent::kError).empty());
    const auto exits = TraceRecorder::of(TraceEvent::kExit);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].functionId, 0x1B4000C9u);
    EXPECT_EQ(exits[0].result, c.result);
}

INSTANTIATE_TEST_SUITE_P(, VerifyTest, testing::ValuesIn(kCases), ByTitle());

TEST(Verify, NameFillingTheWholeFieldIsReadWithinIt) {
    writeEtcFile("services", "");
    libc::resetLogs();
    HostRecord rec;
    // With 15 n's and no terminator here and in the node, a copy or comparison that looks for the
    // end of the string would run past the field.
    std::memset(rec->serviceName, 'n', sizeof rec->serviceName);  // no terminator
    rec->port = 8100;
    const std::string name(15, 'n');
    HostRangeNode node("", 8100, 0);
    std::memset(node->serviceName, 'n', sizeof node->serviceName);
    rec->rangeList = node.get();
    // The node carries the same 15 bytes, so it decides the name check.
    EXPECT_EQ(Plugin::get().table().verify(&rec.rec()), kVerifyNameDefinedWithPort);
    // The database is asked for exactly 15 characters and has no entries, so the search goes on to
    // the list.
    EXPECT_EQ(libc::serviceLookups(), freeName(name));
    // The single-port node was used: its portHigh of 0 was replaced by portLow, 8100.
    EXPECT_EQ(node->portHigh, 8100u);
}

}  // namespace
