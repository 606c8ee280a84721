// The trace frame around every entry point: which trace calls each flag bit
// turns on, how often the flags are fetched, and that the exit trace carries
// the value returned.
#include <gtest/gtest.h>

#include <vector>

#include "case_names.h"
#include "interface/result_codes.h"
#include "plugin.h"
#include "records.h"
#include "sandbox_env.h"
#include "trace_recorder.h"

using namespace qeltest;
using caproiftcp::kQueryServiceUnknown;

namespace {

using qeltest::cases::operator<<;

// Makes calls under chosen trace flags and compares what TraceRecorder logged with the expected
// events. The recorder is shared state: a test must have the plug-in loaded before it sets the
// flags, or the events of loading would mix with its own, and TearDown sets them back to zero. The
// query tests vary the flags over one fixed call or follow its returned value into the exit trace;
// the start and end tests check the full sequence of fetches and traces.
constexpr uint32_t kQueryId = 0x1B4000C7;

// Flag fetches are left out, so a case lists just the trace calls it expects, in the order they
// were made.
std::vector<TraceEvent::Kind> callsMade() {
    std::vector<TraceEvent::Kind> kinds;
    for (const TraceEvent& e : TraceRecorder::events()) {
        if (e.kind != TraceEvent::kFetch) kinds.push_back(e.kind);
    }
    return kinds;
}

// A query of the local host for an unknown service: kQueryServiceUnknown,
// one probe.
int32_t queryWithOneProbe() {
    // An empty file guarantees that "nosuch" is not found there.
    writeEtcFile("services", "");
    HostRecord rec;
    rec.setService("nosuch");
    return Plugin::get().table().query(&rec.rec());
}

using K = TraceEvent::Kind;

// The plug-in loaded, and its start traced, before a test sets the flags;
// no test's flags outlive it.
template <typename Case>
class TraceFrameTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { Plugin::get(); }
    void TearDown() override { TraceRecorder::reset(0); }
};

struct FlagBits {
    const char* title;
    uint32_t flags;
    std::vector<K> calls;
};

// Bit 0x400 turns on entry and exit by itself. 0x40B is 0x400, 0x8, 0x2 and 0x1 together, and
// although two bits then ask for the entry trace, one entry is expected, not two. The same holds
// for exit.
const FlagBits kFlagBits[] = {
    {"none", 0x0, {}},
    {"entry", 0x1, {K::kEntry}},
    {"exit", 0x2, {K::kExit}},
    {"error", 0x8, {K::kError}},
    {"entry and exit", 0x400, {K::kEntry, K::kExit}},
    {"all three and more", 0x40B, {K::kEntry, K::kError, K::kExit}},
    {"bits the plug-in does not test", 0x4 | 0x10 | 0x800 | 0x80000000u, {}},
};

using FlagBitTest = TraceFrameTest<FlagBits>;

TEST_P(FlagBitTest, TurnsOnItsCalls) {
    TraceRecorder::reset(GetParam().flags);
    EXPECT_EQ(queryWithOneProbe(), kQueryServiceUnknown);
    EXPECT_EQ(callsMade(), GetParam().calls);
    // One fetch at entry, one for the probe, one at exit; all for component 104.
    const auto fetches = TraceRecorder::of(K::kFetch);
    // The count is the same for every case, 0x0 included: the flags are fetched whether or not
    // anything is then traced.
    EXPECT_EQ(fetches.size(), 3u);
    for (const TraceEvent& f : fetches) EXPECT_EQ(f.component, 104);
    for (const TraceEvent& e : TraceRecorder::events()) {
        // Fetches are checked by component above; the function id is compared on the trace calls
        // alone.
        if (e.kind == K::kFetch) continue;
        EXPECT_EQ(e.functionId, kQueryId);
    }
}

INSTANTIATE_TEST_SUITE_P(, FlagBitTest, testing::ValuesIn(kFlagBits), ByTitle());

// The flags that each of the three fetches of a call gives.
struct FlagChange {
    const char* title;
    // Indexed by fetch: element 0 is used at entry, 1 for the probe and 2 at exit.
    std::vector<uint32_t> byFetch;
    std::vector<K> calls;
};

// The first case gives 0x1, 0x0, 0x2. Entry is traced from the first value and exit from the
// third, which would fail if the plug-in kept the flags it fetched at entry.
const FlagChange kFlagChanges[] = {
    {"entry on, then exit on", {0x1, 0x0, 0x2}, {K::kEntry, K::kExit}},
    {"errors on for the probe only", {0x0, 0x8, 0x0}, {K::kError}},
    {"all on at entry, then off", {0x40B, 0x0, 0x0}, {K::kEntry}},
    {"on at exit only", {0x0, 0x0, 0x402}, {K::kExit}},
};

using FlagChangeTest = TraceFrameTest<FlagChange>;

TEST_P(FlagChangeTest, TakesEffectAtTheNextCheck) {
    const std::vector<uint32_t> byFetch = GetParam().byFetch;
    // The lambda holds its own copy of the list, and at() throws on an index past the third value,
    // so an extra fetch cannot pass unnoticed.
    TraceRecorder::resetWith([byFetch](int i) { return byFetch.at(static_cast<std::size_t>(i)); });
    EXPECT_EQ(queryWithOneProbe(), kQueryServiceUnknown);
    EXPECT_EQ(callsMade(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(, FlagChangeTest, testing::ValuesIn(kFlagChanges), ByTitle());

struct QueryOfNoHost {
    const char* title;
    const char* service;
};

// Both cases use a host that does not resolve. The empty service and the unknown one give the
// query different input, and the test asks only that trace and return value agree.
const QueryOfNoHost kQueriesOfNoHost[] = {
    {"no service", ""},
    {"an unknown service", "nosuch"},
};

using ExitTest = TraceFrameTest<QueryOfNoHost>;

TEST_P(ExitTest, CarriesTheValueReturned) {
    TraceRecorder::reset(0x402);
    writeEtcFile("services", "");
    HostRecord rec;
    rec.setHost("no-such-host");
    rec.setService(GetParam().service);
    const int32_t result = Plugin::get().table().query(&rec.rec());
    const auto exits = TraceRecorder::of(K::kExit);
    // ASSERT ends the test here on a wrong count, so exits[0] below is not read from an empty
    // list. With 0x402 both exit bits are set, and still one exit is expected.
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].result, result);
    EXPECT_EQ(TraceRecorder::events().back().kind, K::kExit) << "the exit trace comes last";
}

INSTANTIATE_TEST_SUITE_P(, ExitTest, testing::ValuesIn(kQueriesOfNoHost), ByTitle());

struct StartOrEnd {
    const char* title;
    uint32_t id;
    int32_t (*call)(const proIfTable&);
};

const StartOrEnd kStartAndEnd[] = {
    {"init", 0x1B4000C6,
     [](const proIfTable& t) {
         // init writes to the table it is given, and t is const, so it gets a copy.
         proIfTable copy = t;
         return t.init(nullptr, &copy);
     }},
    {"term", 0x1B4000CD, [](const proIfTable& t) { return t.term(); }},
};

using StartOrEndTest = TraceFrameTest<StartOrEnd>;

TEST_P(StartOrEndTest, TracesEntryAndExitOnly) {
    const StartOrEnd& c = GetParam();
    // Taking the table before the reset keeps the events of loading the plug-in out of the count
    // below.
    const proIfTable table = Plugin::get().table();
    TraceRecorder::reset(0xFFFFFFFFu);
    EXPECT_EQ(c.call(table), 0);
    const auto& events = TraceRecorder::events();
    // With every bit set the error trace is enabled too, yet four events leave no room for one.
    // The count must hold before the elements are indexed.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, K::kFetch);
    EXPECT_EQ(events[1].kind, K::kEntry);
    EXPECT_EQ(events[1].functionId, c.id);
    EXPECT_EQ(events[2].kind, K::kFetch);
    EXPECT_EQ(events[3].kind, K::kExit);
    EXPECT_EQ(events[3].functionId, c.id);
    EXPECT_EQ(events[3].result, 0);

    // With the flags at zero the fetches at entry and exit remain, and the two traces between them
    // disappear.
    TraceRecorder::reset(0);
    EXPECT_EQ(c.call(table), 0);
    EXPECT_EQ(TraceRecorder::events().size(), 2u) << "two fetches and nothing else";
}

INSTANTIATE_TEST_SUITE_P(, StartOrEndTest, testing::ValuesIn(kStartAndEnd), ByTitle());

}  // namespace
