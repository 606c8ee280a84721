// Hostile and broken records and range lists through the entry points: text
// fields without a terminator, instance names too long, ports at and past
// the top, ranges upside down, a list of 10,000 nodes, names that collide
// with every candidate. Records and nodes end at an inaccessible page, so
// that a read or write past them faults; a record for the delete ends right
// behind its service name, the only field that the delete reads. Each case
// has its result, and every byte that the entry point may not write stays
// as it was; the services file is as the case says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "edit_fixture.h"
#include "guarded_request.h"
#include "hosts.h"
#include "interface/result_codes.h"
#include "plugin.h"
#include "sandbox_env.h"
#include "services_api.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

// Selects the entry point in call() and the fields it may write in writableBy(), so a new value
// needs a branch in both.
enum class Op { kQuery, kGen, kVerify, kAdd, kChange, kDelete };

// GuardedMemory puts the end of a record at the guard page, so the record starts aligned only if
// its size is a multiple of this. With an alignment of 8, a name ending at byte 31 would give a
// record of 32 bytes, and the one byte between stays readable.
constexpr std::size_t kAlign = alignof(tcpipRecord);
// A record for the delete: up to its service name, rounded up to the
// record's alignment, so that it still starts aligned in front of the guard.
constexpr std::size_t kUpToServiceName =
    (offsetof(tcpipRecord, serviceName) + sizeof(tcpipRecord::serviceName) + kAlign - 1) / kAlign * kAlign;

// A byte range [begin, end) of a record that the entry point may write.
struct Writable {
    // Counted from the start of the record, so they compare directly with the byte index in
    // expectUnchanged().
    std::size_t begin, end;
};

// Covers the field at its full width, so bytes behind a terminator inside the field count as
// writable too.
#define FIELD(f) \
    Writable { offsetof(tcpipRecord, f), offsetof(tcpipRecord, f) + sizeof(tcpipRecord::f) }

// An empty list means that no byte of the record may change. Writes to the range nodes are not
// described here; expectNodesUnchanged() judges those.
std::vector<Writable> writableBy(Op op) {
    switch (op) {
        case Op::kQuery: return {FIELD(hostName), FIELD(hostAddress), FIELD(port)};
        case Op::kGen: return {FIELD(serviceName), FIELD(port)};
        case Op::kVerify:
        case Op::kAdd:
        case Op::kChange:
        case Op::kDelete: return {};
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out an Op without a case.
    return {};
}

#undef FIELD

using Request = GuardedRequest;

// The cases fill this by position, so a case that sets a late member must also give the ones
// before it.
struct HostileCase {
    const char* title;
    Op op;
    std::string services;                // /etc/services before
    // Runs before the test takes its snapshots, so whatever it sets is part of the state that must
    // survive the call.
    std::function<void(Request&)> fill;  // the record and list
    int32_t result;
    // A `{}` in a case is an absent value, which means the file must equal `services`; it does not
    // mean an empty file.
    std::optional<std::string> servicesAfter = std::nullopt;  // unchanged when not given
    // The test calls this without checking it, so it must hold a function. A `{}` here would
    // replace the default by an empty std::function, and calling that throws
    // std::bad_function_call; pass `[](Request&) {}` to reach the member behind it.
    std::function<void(Request&)> expect = [](Request&) {};   // the fields written
    // When this is smaller than the record, GuardedRequest empties the service name alone, and
    // `fill` must keep away from fields past the guard.
    std::size_t recordBytes = sizeof(tcpipRecord);
};

// A change case has to touch newRec() in its `fill`. Otherwise the new record is first created
// here, after the snapshots, and the comparison of its bytes runs over an empty vector.
int32_t call(Op op, Request& r) {
    const proIfTable& t = Plugin::get().table();
    switch (op) {
        case Op::kQuery: return t.query(&r.rec());
        case Op::kGen: return t.gen(&r.rec());
        case Op::kVerify: return t.verify(&r.rec());
        case Op::kAdd: return t.add(&r.rec());
        case Op::kChange: return t.change(&r.rec(), &r.newRec());
        case Op::kDelete: return t.del(&r.rec());
    }
    return -1;
}

// Every byte outside `writable` is as it was.
void expectUnchanged(const std::vector<unsigned char>& before, const GuardedMemory& now,
                     const std::vector<Writable>& writable, const char* what) {
    // Counted and reported once, so a stray write over a whole field gives one failure and not
    // hundreds. Bytes that no one set still hold the host's pattern and are compared as well.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool mayChange =
            std::any_of(writable.begin(), writable.end(), [i](const Writable& w) { return i >= w.begin && i < w.end; });
        if (!mayChange && now.data()[i] != before[i]) ++changed;
    }
    EXPECT_EQ(changed, 0u) << what << ": bytes changed that the entry point may not write";
}

// A node is as it was, but for a portHigh of 0 that became portLow.
void expectNodesUnchanged(const std::vector<svceRangeRecord>& before, const std::vector<svceRangeRecord*>& now) {
    // The comparison takes in the whole node, so a changed `next` link or a byte behind the name's
    // terminator counts too.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        svceRangeRecord expected = before[i];
        // The fill-in is allowed, not demanded: a node given as 7001 and 0 passes as 7001 and 0 or
        // as 7001 and 7001, but not as 7001 and 7002. A case that demands it says so in its
        // `expect`.
        if (expected.portHigh == 0 && now[i]->portHigh == expected.portLow) expected.portHigh = expected.portLow;
        if (std::memcmp(&expected, now[i], sizeof expected) != 0) ++changed;
    }
    EXPECT_EQ(changed, 0u) << "range nodes changed beyond a portHigh of 0";
}

// strnlen stops at the field's width, so a field without a terminator comes back whole and nothing
// behind it is read.
std::string text(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }
template <std::size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// The generated name expected, and the port, for a successful generation.
std::function<void(Request&)> generated(const std::string& name, uint32_t port) {
    // Captured by value, because the closure runs long after the arguments of generated() are
    // gone.
    return [name, port](Request& r) {
        EXPECT_EQ(text(r.rec().serviceName), name);
        EXPECT_EQ(r.rec().port, port);
    };
}
// writableBy() lets a generation write both fields, so expectUnchanged() would not notice a
// rejected candidate left behind. The whole width is compared, which also catches remains behind a
// leading zero byte.
const auto kNothingGenerated = [](Request& r) {
    const char zero[sizeof r.rec().serviceName] = {};
    EXPECT_EQ(std::memcmp(r.rec().serviceName, zero, sizeof zero), 0);
    EXPECT_EQ(r.rec().port, 0u);
};

const std::string k15 = "ABCDEFGHIJKLMNO";  // fills serviceName without a terminator
const std::string kBase = "ssh\t22/tcp\n";
// With "qelc" in front these make 12, 13, 14 and 15 characters. The field is 15 wide and a
// generated name needs its terminator, so 8 leaves room for two digits, 9 for one, 10 for none,
// and 11 does not fit at all.
const std::string k8 = "abcdefgh", k9 = "abcdefghi", k10 = "abcdefghij", k11 = "abcdefghijk";
// The second length is taken from the field itself, so setField() fills it to the last byte and
// writes no terminator.
const std::string k1100(1100, 'x'), k1132(sizeof(tcpipRecord::instanceName), 'i');

// B, B0 .. B98 for an instance name: every candidate of a generation.
std::vector<std::string> candidates(const std::string& instance, int numbered) {
    // `numbered` counts the names with a number, not the highest number: 99 gives 100 names up to
    // suffix 98, and 10 gives 11 names up to suffix 9.
    std::vector<std::string> names = {"qelc" + instance};
    for (int n = 0; n < numbered; ++n) names.push_back("qelc" + instance + std::to_string(n));
    return names;
}

// The ports run from 1 to 100, far below the 50000 where the generated ports of these cases start,
// so it is the names that make the generation fail.
std::string candidateLines(const std::string& instance) {
    std::string lines;
    int port = 1;
    for (const std::string& name : candidates(instance, 99)) lines += name + " " + std::to_string(port++) + "/tcp\n";
    return lines;
}

// 10,000 nodes: ports 1 to 9,999 alone, then 50000 to 50009.
void tenThousandNodes(Request& r) {
    // The range that decides the results sits in the last node. A walk that stopped early would
    // generate port 50000 instead of 50010, and would find 50005 free in the verify case.
    r.longList(10000, [](std::size_t i, svceRangeRecord& n) {
        n.portLow = i < 9999 ? static_cast<uint32_t>(i + 1) : 50000;
        n.portHigh = i < 9999 ? 0 : 50009;
    });
}

std::vector<HostileCase> lookupCases() {
    return {
        {"query: host name of 256 characters without a terminator",
         Op::kQuery,
         kBase,
         [](Request& r) { setField(r.rec().hostName, std::string(256, 'h')); },
         kQueryUnresolved,
         {},
         [](Request& r) {
             // The query may write this field, so the general byte check skips it. The length is
             // given because no terminator ends the text.
             EXPECT_EQ(std::string(r.rec().hostName, 256), std::string(256, 'h'));
             EXPECT_EQ(text(r.rec().hostAddress), "");
         }},
        {"query: service name of 15 characters without a terminator",
         Op::kQuery,
         k15 + " 7001/tcp\n",
         [](Request& r) {
             setField(r.rec().hostName, "qelhost");
             setField(r.rec().serviceName, k15);
         },
         0,
         {},
         [](Request& r) {
             // The port comes from the line of the 15-character name, so the lookup must have used
             // exactly the field's width.
             EXPECT_EQ(r.rec().port, 7001u);
             EXPECT_EQ(text(r.rec().hostName), "qelhost.example.test");
         }},
        {"gen: instance name of 8",
         Op::kGen,
         kBase,
         [](Request& r) { setField(r.rec().instanceName, k8); },
         0,
         {},
         generated("qelc" + k8, 50000)},
        {"gen: instance name of 9",
         Op::kGen,
         kBase,
         [](Request& r) { setField(r.rec().instanceName, k9); },
         0,
         {},
         generated("qelc" + k9, 50000)},
        {"gen: instance name of 10",
         Op::kGen,
         kBase,
         [](Request& r) { setField(r.rec().instanceName, k10); },
         0,
         {},
         generated("qelc" + k10, 50000)},
        {"gen: instance name of 11",
         Op::kGen,
         kBase,
         [](Request& r) { setField(r.rec().instanceName, k11); },
         kGenNoFreeName,
         {},
         kNothingGenerated},
        {"gen: instance name of 1,100",
         Op::kGen,
         kBase,
         [](Request& r) { setField(r.rec().instanceName, k1100); },
         kGenNoFreeName,
         {},
         kNothingGenerated},
        {"gen: instance name without a terminator",
         Op::kGen,
         kBase,
         [](Request& r) { setField(r.rec().instanceName, k1132); },
         kGenNoFreeName,
         {},
         kNothingGenerated},
        {"gen: every candidate in the list",
         Op::kGen,
         kBase,
         [](Request& r) {
             // The nodes hold port 1 alone, so they block names but not the generated ports.
             setField(r.rec().instanceName, k8);
             for (const std::string& name : candidates(k8, 99)) r.node(name, 1, 0);
         },
         kGenNoFreeName,
         {},
         kNothingGenerated},
        {"gen: every candidate in the services database",
         Op::kGen,
         candidateLines(k8),
         [](Request& r) { setField(r.rec().instanceName, k8); },
         kGenNoFreeName,
         {},
         kNothingGenerated},
        {"gen: instance name of 9, every candidate that fits in the list",
         Op::kGen,
         kBase,
         [](Request& r) {
             // The base name has 13 characters. One digit makes 14, which still leaves room for
             // the terminator, and two would make 15, so these 11 names are all the candidates
             // there are.
             setField(r.rec().instanceName, k9);
             for (const std::string& name : candidates(k9, 10)) r.node(name, 1, 0);
         },
         kGenNoFreeName,
         {},
         kNothingGenerated},
        {"gen: a list of 10,000 nodes",
         Op::kGen,
         kBase,
         [](Request& r) {
             setField(r.rec().instanceName, "db1");
             tenThousandNodes(r);
         },
         0,
         {},
         generated("qelcdb1", 50010)},
        {"gen: ranges upside down, and one at the top",
         Op::kGen,
         kBase,
         [](Request& r) {
             // The first range runs from 50005 down to 50000 and holds nothing, so 50000 is still
             // given out. The second is a single port at the largest 32-bit value, where a 32-bit
             // counter stepping while it is <= the end would wrap to 0 and never stop.
             setField(r.rec().instanceName, "db1");
             r.node("", 50005, 50000);
             r.node("", 0xFFFFFFFF, 0);
         },
         0,
         {},
         [](Request& r) {
             generated("qelcdb1", 50000)(r);
             // Asked for explicitly, since expectNodesUnchanged() would also accept a portHigh
             // still at 0.
             EXPECT_EQ(r.list()[1]->portHigh, 0xFFFFFFFFu);
         }},
        {"gen: a node name of 15 characters without a terminator",
         Op::kGen,
         kBase,
         [](Request& r) {
             // The node's name begins with the candidate "qelcdb1" but goes on to fill all 15
             // bytes, so it must not count as the same name. Its port does count, which moves the
             // result from 50000 to 50001.
             setField(r.rec().instanceName, "db1");
             r.node("qelcdb1XXXXXXXX", 50000, 0);
         },
         0,
         {},
         generated("qelcdb1", 50001)},
        {"verify: port 65534", Op::kVerify, kBase,
         [](Request& r) {
             // The highest port accepted; the next case shows 65535 refused.
             setField(r.rec().serviceName, "qelcfree");
             r.rec().port = 65534;
         },
         0},
        {"verify: port 65535", Op::kVerify, kBase,
         [](Request& r) {
             setField(r.rec().serviceName, "qelcfree");
             r.rec().port = 65535;
         },
         kVerifyPortOutOfRange},
        {"verify: port 0xFFFFFFFF", Op::kVerify, kBase,
         [](Request& r) {
             setField(r.rec().serviceName, "qelcfree");
             r.rec().port = 0xFFFFFFFF;
         },
         kVerifyPortOutOfRange},
        {"verify: names of 15 characters without a terminator, in the record and a node",
         Op::kVerify,
         kBase,
         [](Request& r) {
             // Neither name has a terminator, so the comparison has to end at the field's width to
             // find them equal.
             setField(r.rec().serviceName, k15);
             r.rec().port = 7001;
             r.node(k15, 7001, 0);
         },
         kVerifyNameDefinedWithPort,
         {},
         [](Request& r) { EXPECT_EQ(r.list()[0]->portHigh, 7001u); }},
        {"verify: a range upside down holds nothing", Op::kVerify, kBase,
         [](Request& r) {
             // 50005 lies between the two numbers, yet no port is both >= 50010 and <= 50000.
             setField(r.rec().serviceName, "qelcfree");
             r.rec().port = 50005;
             r.node("", 50010, 50000);
         },
         0},
        {"verify: a list of 10,000 nodes", Op::kVerify, kBase,
         [](Request& r) {
             setField(r.rec().serviceName, "qelcfree");
             r.rec().port = 50005;
             tenThousandNodes(r);
         },
         kVerifyPortInUse},
        {"verify: a node at 0xFFFFFFFF, without the bound", Op::kVerify, kBase,
         [](Request& r) {
             // The same port gives kVerifyPortOutOfRange in the case above with no list. Here the
             // node has both the name and the port, and that match is reported ahead of the bound.
             setField(r.rec().serviceName, "x");
             r.rec().port = 0xFFFFFFFF;
             r.node("x", 0xFFFFFFFF, 0);
         },
         kVerifyNameDefinedWithPort},
    };
}

std::function<void(Request&)> addRecord(const std::string& service, uint32_t port, const std::string& instance) {
    return [=](Request& r) {
        setField(r.rec().serviceName, service);
        r.rec().port = port;
        setField(r.rec().instanceName, instance);
    };
}

// instanceLine() gives the line without its newline, so it is added here. The comparison is with
// the whole file, so a long instance name cut short would show.
std::string added(const std::string& service, uint32_t port, const std::string& instance) {
    return kBase + instanceLine(service, port, instance) + "\n";
}

std::vector<HostileCase> editCases() {
    // A successful change keeps the old line in its place with a '#' in front and puts the new
    // line at the end; a refused one leaves this text as it is.
    const std::string moved = kBase + "qelcdb1\t50001/tcp\n";
    const std::string unterminated = k15 + "\t7001/tcp\n";
    const auto change = [](const std::string& oldName, uint32_t oldPort, const std::string& newName, uint32_t newPort) {
        // The copy capture matters: the names are references to temporaries that are gone by the
        // time the test runs the closure.
        return [=](Request& r) {
            setField(r.rec().serviceName, oldName);
            r.rec().port = oldPort;
            setField(r.newRec().serviceName, newName);
            r.newRec().port = newPort;
            setField(r.newRec().instanceName, "db1");
        };
    };
    // The refused ports give no file text, so the test demands that the file stays as it was.
    return {
        {"add: port 65534", Op::kAdd, kBase, addRecord("qelcdb1", 65534, "db1"), 0, added("qelcdb1", 65534, "db1")},
        {"add: port 65535", Op::kAdd, kBase, addRecord("qelcdb1", 65535, "db1"), kAddPortOutOfRange},
        {"add: port 0xFFFFFFFF", Op::kAdd, kBase, addRecord("qelcdb1", 0xFFFFFFFF, "db1"), kAddPortOutOfRange},
        {"add: instance name of 8", Op::kAdd, kBase, addRecord("qelcdb1", 50001, k8), 0, added("qelcdb1", 50001, k8)},
        {"add: instance name of 9", Op::kAdd, kBase, addRecord("qelcdb1", 50001, k9), 0, added("qelcdb1", 50001, k9)},
        {"add: instance name of 10", Op::kAdd, kBase, addRecord("qelcdb1", 50001, k10), 0,
         added("qelcdb1", 50001, k10)},
        {"add: instance name of 11", Op::kAdd, kBase, addRecord("qelcdb1", 50001, k11), 0,
         added("qelcdb1", 50001, k11)},
        {"add: instance name of 1,100, a line kept whole", Op::kAdd, kBase, addRecord("qelcdb1", 50001, k1100), 0,
         added("qelcdb1", 50001, k1100)},
        {"add: instance name without a terminator", Op::kAdd, kBase, addRecord("qelcdb1", 50001, k1132), 0,
         added("qelcdb1", 50001, k1132)},
        {"add: service name of 15 characters without a terminator", Op::kAdd, kBase, addRecord(k15, 50001, "db1"), 0,
         added(k15, 50001, "db1")},
        {"change: new port 65535", Op::kChange, moved, change("qelcdb1", 50001, "qelcdb1", 65535),
         kChangePortOutOfRange},
        {"change: new port 0xFFFFFFFF", Op::kChange, moved, change("qelcdb1", 50001, "qelcdb1", 0xFFFFFFFF),
         kChangePortOutOfRange},
        {"change: new port 65534", Op::kChange, moved, change("qelcdb1", 50001, "qelcdb1", 65534), 0,
         kBase + "#qelcdb1\t50001/tcp\n" + instanceLine("qelcdb1", 65534, "db1") + "\n"},
        {"change: names of 15 characters without a terminator", Op::kChange, unterminated, change(k15, 7001, k15, 7002),
         0, "#" + unterminated + instanceLine(k15, 7002, "db1") + "\n"},
        {"delete: a record that ends behind its unterminated service name", Op::kDelete, unterminated,
         [](Request& r) { setField(r.rec().serviceName, k15); }, 0, "#" + unterminated, [](Request&) {},
         kUpToServiceName},
    };
}

class HostileInputTest : public EditTest, public testing::WithParamInterface<HostileCase> {};

// The order matters: fill the request, copy its bytes, make the call, then compare. The case's own
// `expect` comes last and looks at the fields that the general checks leave out.
TEST_P(HostileInputTest, ReadsAndWritesOnlyWhatItMay) {
    const HostileCase& c = GetParam();
    given(c.services);
    Request r(c.recordBytes);
    c.fill(r);
    const std::vector<unsigned char> before = r.recordMemory().bytes();
    // Stays empty when `fill` never asked for a new record; the check below is then skipped.
    const std::vector<unsigned char> newBefore =
        r.newRecordMemory() != nullptr ? r.newRecordMemory()->bytes() : std::vector<unsigned char>{};
    // Copies of the nodes, not pointers, since the call works on the originals.
    std::vector<svceRangeRecord> nodesBefore;
    for (const svceRangeRecord* n : r.list()) nodesBefore.push_back(*n);

    // Has to stay between the setup and the call, so that the live blocks checked below are those
    // of the call.
    libc::resetLogs();
    EXPECT_EQ(call(c.op, r), c.result);
    EXPECT_TRUE(libc::heapLog().live.empty()) << "the plug-in kept memory after the call";
    expectUnchanged(before, r.recordMemory(), writableBy(c.op), "the record");
    // No writable range is passed, so a change may alter no byte of its new record.
    if (r.newRecordMemory() != nullptr) expectUnchanged(newBefore, *r.newRecordMemory(), {}, "the new record");
    expectNodesUnchanged(nodesBefore, r.list());
    EXPECT_TRUE(readFile("/etc/services") == c.servicesAfter.value_or(c.services)) << readFile("/etc/services");
    c.expect(r);
}

// Lookups read and write only their fields; edits read only their fields
// and write only the file.
INSTANTIATE_TEST_SUITE_P(Lookups, HostileInputTest, testing::ValuesIn(lookupCases()), ByTitle());
// Both suites run the same test body; gtest needs a different prefix for each instantiation of one
// fixture.
INSTANTIATE_TEST_SUITE_P(Edits, HostileInputTest, testing::ValuesIn(editCases()), ByTitle());

}  // namespace
