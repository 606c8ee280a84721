// The trace frame that every entry point runs in.
//
// traced() makes the entry trace, runs the body and makes the exit trace
// with the very value that the body returned, so no path can leave without
// it. Inside, the body raises error probes through the frame it is given.
// Each trace point fetches the component's flags anew, so a change of the
// flags during a call takes effect at the next point.
#ifndef CAPROIFTCP_TRACE_H
#define CAPROIFTCP_TRACE_H

#include <cstdint>

#include "interface/function_ids.h"

namespace caproiftcp::trace {

// Flag masks the plug-in tests; any bit of a mask turns its trace on.
inline constexpr uint32_t kEntryMask = 0x401;
inline constexpr uint32_t kExitMask = 0x402;
inline constexpr uint32_t kErrorMask = 0x8;

class Frame {
public:
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Error probe `number` carrying `length` bytes at `data`.
    void probe(int32_t number, const void* data, uint32_t length) const;

    // Error probe carrying one 32-bit value.
    template <typename Word>
    void probeWord(int32_t number, Word value) const {
        static_assert(sizeof(Word) == 4, "probe words are 32 bits wide");
        probe(number, &value, sizeof value);
    }

private:
    explicit Frame(FunctionId id);
    void exit(int32_t result) const;

    template <typename Body>
    friend int32_t traced(FunctionId id, Body&& body) noexcept;

    FunctionId id_;
};

template <typename Body>
int32_t traced(FunctionId id, Body&& body) noexcept {
    const Frame frame(id);
    const int32_t result = body(frame);
    frame.exit(result);
    return result;
}

}  // namespace caproiftcp::trace

#endif
