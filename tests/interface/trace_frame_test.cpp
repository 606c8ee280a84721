// The trace frame around every entry point: which trace calls each flag bit
// turns on, how often the flags are fetched, and that the exit trace carries
// the value returned.
#include <gtest/gtest.h>

#include <vector>

#include "plugin.h"
#include "records.h"
#include "sandbox_env.h"
#include "trace_recorder.h"

using namespace qeltest;

namespace {

constexpr uint32_t kQueryId = 0x1B4000C7;

std::vector<TraceEvent::Kind> callsMade() {
    std::vector<TraceEvent::Kind> kinds;
    for (const TraceEvent& e : TraceRecorder::events()) {
        if (e.kind != TraceEvent::kFetch) kinds.push_back(e.kind);
    }
    return kinds;
}

// A query of the local host for an unknown service: result 2, one probe.
int32_t queryWithOneProbe() {
    writeEtcFile("services", "");
    HostRecord rec;
    rec.setService("nosuch");
    return Plugin::get().table().query(&rec.rec());
}

using K = TraceEvent::Kind;

TEST(TraceFrame, EachFlagBitTurnsOnItsCalls) {
    const struct {
        uint32_t flags;
        std::vector<K> calls;
    } cases[] = {
        {0x0, {}},
        {0x1, {K::kEntry}},
        {0x2, {K::kExit}},
        {0x8, {K::kError}},
        {0x400, {K::kEntry, K::kExit}},
        {0x40B, {K::kEntry, K::kError, K::kExit}},
        {0x4 | 0x10 | 0x800 | 0x80000000u, {}},  // bits the plug-in does not test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        TraceRecorder::reset(c.flags);
        EXPECT_EQ(queryWithOneProbe(), 2);
        EXPECT_EQ(callsMade(), c.calls);
        // One fetch at entry, one for the probe, one at exit; all for component 104.
        const auto fetches = TraceRecorder::of(K::kFetch);
        EXPECT_EQ(fetches.size(), 3u);
        for (const TraceEvent& f : fetches) EXPECT_EQ(f.component, 104);
        for (const TraceEvent& e : TraceRecorder::events()) {
            if (e.kind == K::kFetch) continue;
            EXPECT_EQ(e.functionId, kQueryId);
        }
    }
}

TEST(TraceFrame, FlagsChangedDuringACallTakeEffectAtTheNextCheck) {
    const struct {
        std::vector<uint32_t> byFetch;
        std::vector<K> calls;
    } cases[] = {
        {{0x1, 0x0, 0x2}, {K::kEntry, K::kExit}},
        {{0x0, 0x8, 0x0}, {K::kError}},
        {{0x40B, 0x0, 0x0}, {K::kEntry}},
        {{0x0, 0x0, 0x402}, {K::kExit}},
    };
    for (const auto& c : cases) {
        TraceRecorder::resetWith([&c](int i) { return c.byFetch.at(static_cast<std::size_t>(i)); });
        EXPECT_EQ(queryWithOneProbe(), 2);
        EXPECT_EQ(callsMade(), c.calls);
    }
}

TEST(TraceFrame, ExitCarriesTheValueReturned) {
    for (const char* service : {"", "nosuch"}) {
        TraceRecorder::reset(0x402);
        writeEtcFile("services", "");
        HostRecord rec;
        rec.setHost("no-such-host");
        rec.setService(service);
        const int32_t result = Plugin::get().table().query(&rec.rec());
        const auto exits = TraceRecorder::of(K::kExit);
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].result, result);
        EXPECT_EQ(TraceRecorder::events().back().kind, K::kExit) << "the exit trace comes last";
    }
}

TEST(TraceFrame, InitAndTermTraceEntryAndExitOnly) {
    const proIfTable table = Plugin::get().table();
    const struct {
        const char* name;
        uint32_t id;
        int32_t (*call)(const proIfTable&);
    } cases[] = {
        {"init", 0x1B4000C6,
         [](const proIfTable& t) {
             proIfTable copy = t;
             return t.init(nullptr, &copy);
         }},
        {"term", 0x1B4000CD, [](const proIfTable& t) { return t.term(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceRecorder::reset(0xFFFFFFFFu);
        EXPECT_EQ(c.call(table), 0);
        const auto& events = TraceRecorder::events();
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[0].kind, K::kFetch);
        EXPECT_EQ(events[1].kind, K::kEntry);
        EXPECT_EQ(events[1].functionId, c.id);
        EXPECT_EQ(events[2].kind, K::kFetch);
        EXPECT_EQ(events[3].kind, K::kExit);
        EXPECT_EQ(events[3].functionId, c.id);
        EXPECT_EQ(events[3].result, 0);

        TraceRecorder::reset(0);
        EXPECT_EQ(c.call(table), 0);
        EXPECT_EQ(TraceRecorder::events().size(), 2u) << "two fetches and nothing else";
    }
}

}  // namespace
