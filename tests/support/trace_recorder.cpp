/*
 * Defines the C trace calls so that each one appends a TraceEvent to a single list shared by the
 * whole process. A test resets the list, runs the traced code, then reads the events in call
 * order.
 */
#include "trace_recorder.h"

#include <cstring>

#include "interface/trace_calls.h"

namespace qeltest {
namespace {

struct State {
    std::vector<TraceEvent> events;
    std::function<uint32_t(int)> flags = [](int) { return 0u; };
    int fetches = 0;
};

// Built on first use, so even a trace call during static initialisation finds it ready.
State& state() {
    static State s;
    return s;
}

}  // namespace

int32_t TraceEvent::word() const {
    int32_t value = 0;
    // Data of another size gives 0, the same as a real zero, so check data.size() where that
    // matters.
    if (data.size() == sizeof value) std::memcpy(&value, data.data(), sizeof value);
    return value;
}

void TraceRecorder::reset(uint32_t flags) {
    resetWith([flags](int) { return flags; });
}

void TraceRecorder::resetWith(std::function<uint32_t(int)> flagsForFetch) {
    state().events.clear();
    state().fetches = 0;
    state().flags = std::move(flagsForFetch);
}

// This is the live list: later trace calls add to it and a reset empties it, while of() returns
// copies.
const std::vector<TraceEvent>& TraceRecorder::events() { return state().events; }

std::vector<TraceEvent> TraceRecorder::of(TraceEvent::Kind kind) {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : state().events) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

}  // namespace qeltest

using qeltest::TraceEvent;

extern "C" {

uint32_t sqltGetCompTraceFlag(int32_t component) {
    auto& s = qeltest::state();
    TraceEvent e;
    e.kind = TraceEvent::kFetch;
    e.component = component;
    s.events.push_back(e);
    // The index counts from the last reset: the first fetch passes 0, the second 1.
    return s.flags(s.fetches++);
}

int32_t sqltEntry(uint32_t functionId) {
    TraceEvent e;
    e.kind = TraceEvent::kEntry;
    e.functionId = functionId;
    qeltest::state().events.push_back(e);
    return 0x7777;  // the plug-in must ignore what the facility returns
}

int32_t sqltExit(uint32_t functionId, int32_t result) {
    TraceEvent e;
    e.kind = TraceEvent::kExit;
    e.functionId = functionId;
    e.result = result;
    qeltest::state().events.push_back(e);
    return -1;
}

int32_t sqltError(uint32_t functionId, int32_t probe, uint32_t length, const void* data) {
    TraceEvent e;
    e.kind = TraceEvent::kError;
    e.functionId = functionId;
    e.probe = probe;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Copied because the caller's buffer may be gone by the time a test reads the event.
    e.data.assign(bytes, bytes + length);
    qeltest::state().events.push_back(e);
    return -1;
}

}  // extern "C"
