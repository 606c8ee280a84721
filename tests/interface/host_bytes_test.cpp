// No entry point touches a byte that belongs to the host: neither in the
// request record nor in the nodes of its range list.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "plugin.h"
#include "records.h"
#include "sandbox_env.h"
#include "trace_recorder.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// Runs the entry points that take records on records and range nodes built by the test, with the
// trace flags all off and all on, and compares the host's bytes before and after the call. The
// entry points with one record share a test that runs for each pairing of entry point and trace
// setting; change takes two records and has a test of its own. Both tests write the services file
// and load the plug-in before they set the flags.
struct Tracing {
    const char* title;
    uint32_t flags;
};

const Tracing kTracing[] = {{"traces off", 0u}, {"traces on", 0xFFFFFFFFu}};

// The entry points that take one record.
struct OneRecord {
    const char* title;
    // Each lambda captures nothing, so it converts to this pointer. It looks up the table only
    // when called, so building the array loads no plug-in.
    int32_t (*call)(tcpipRecord*);
};

const OneRecord kOneRecord[] = {
    {"caProIfTcpQuery", [](tcpipRecord* r) { return Plugin::get().table().query(r); }},
    {"caProIfTcpGen", [](tcpipRecord* r) { return Plugin::get().table().gen(r); }},
    {"caProIfTcpVerify", [](tcpipRecord* r) { return Plugin::get().table().verify(r); }},
    {"caProIfTcpAdd", [](tcpipRecord* r) { return Plugin::get().table().add(r); }},
    {"caProIfTcpDelete", [](tcpipRecord* r) { return Plugin::get().table().del(r); }},
};

class OneRecordTest : public testing::TestWithParam<std::tuple<OneRecord, Tracing>> {};

TEST_P(OneRecordTest, LeavesTheHostsBytesAlone) {
    const auto& [op, tracing] = GetParam();
    writeEtcFile("services", "qelcdb1\t50001/tcp\n");
    Plugin::get();
    TraceRecorder::reset(tracing.flags);
    HostRecord rec;
    HostRangeNode first("qelcdb2", 50000, 0), second("", 50001, 50002);
    first->next = second.get();
    rec->rangeList = first.get();
    rec.setInstance("db1");
    rec.setService("qelcdb9");
    rec->port = 65535;  // refused by the editing operations: nothing is written
    // Taken after the fields and links are set, so that only what the call changes can differ.
    const std::vector<unsigned char> before = rec.hostBytes();
    op.call(&rec.rec());
    EXPECT_EQ(rec.hostBytes(), before);
    EXPECT_TRUE(first.hostBytesIntact());
    EXPECT_TRUE(second.hostBytesIntact());
    EXPECT_EQ(rec->rangeList, first.get());
    EXPECT_EQ(first->next, second.get());
}

INSTANTIATE_TEST_SUITE_P(, OneRecordTest, testing::Combine(testing::ValuesIn(kOneRecord), testing::ValuesIn(kTracing)),
                         ByTitles());

class ChangeRecordsTest : public testing::TestWithParam<Tracing> {};

TEST_P(ChangeRecordsTest, LeavesTheHostsBytesAlone) {
    writeEtcFile("services", "qelcdb1\t50001/tcp\n");
    const proIfTable table = Plugin::get().table();
    TraceRecorder::reset(GetParam().flags);
    HostRecord oldRec, newRec;
    oldRec.setService("qelcdb9");
    newRec.setService("qelcdb9");
    newRec.setInstance("db9");
    const auto oldBefore = oldRec.hostBytes();
    const auto newBefore = newRec.hostBytes();
    // The result is not checked, since the bytes must stay as they are whether the change is made
    // or refused.
    table.change(&oldRec.rec(), &newRec.rec());
    EXPECT_EQ(oldRec.hostBytes(), oldBefore);
    EXPECT_EQ(newRec.hostBytes(), newBefore);
}

INSTANTIATE_TEST_SUITE_P(, ChangeRecordsTest, testing::ValuesIn(kTracing), ByTitle());

}  // namespace
