// A recording trace facility of the tests' own. Linked into a test program,
// its four trace calls take the place of libqel.so.1's for the plug-in, and
// record every call, flag fetches included.
#ifndef QELTEST_TRACE_RECORDER_H
#define QELTEST_TRACE_RECORDER_H

#include <cstdint>
#include <functional>
#include <vector>

namespace qeltest {

struct TraceEvent {
    enum Kind { kFetch, kEntry, kExit, kError };
    Kind kind = kFetch;
    uint32_t functionId = 0;          // kEntry, kExit, kError
    int32_t component = 0;            // kFetch
    int32_t result = 0;               // kExit
    int32_t probe = 0;                // kError
    std::vector<unsigned char> data;  // kError: a copy of the data

    // The probe's data as one 32-bit value (4-byte probes).
    int32_t word() const;
};

class TraceRecorder {
public:
    // Forgets all events; every fetch answers `flags` from now on.
    static void reset(uint32_t flags);
    // Every fetch answers what `flagsForFetch` gives for its index (0, 1, ...).
    static void resetWith(std::function<uint32_t(int fetchIndex)> flagsForFetch);

    static const std::vector<TraceEvent>& events();
    // Only the events of one kind.
    static std::vector<TraceEvent> of(TraceEvent::Kind kind);
};

}  // namespace qeltest

#endif
