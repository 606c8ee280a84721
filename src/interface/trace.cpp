// Trace shim over the host's four trace calls.
#include "interface/trace.h"

#include "interface/trace_calls.h"

namespace caproiftcp::trace {
namespace {

// Puts a flag test before the host's entry, error and exit calls: with flags 0x400, entry (mask
// 0x401) and exit (0x402) are traced, but error probes (0x8) are not.
bool enabled(uint32_t mask) { return (sqltGetCompTraceFlag(kComponent) & mask) != 0; }

uint32_t raw(FunctionId id) { return static_cast<uint32_t>(id); }

}  // namespace

Frame::Frame(FunctionId id) : id_(id) {
    if (enabled(kEntryMask)) sqltEntry(raw(id_));
}

void Frame::probe(int32_t number, const void* data, uint32_t length) const {
    if (enabled(kErrorMask)) sqltError(raw(id_), number, length, data);
}

void Frame::exit(int32_t result) const {
    if (enabled(kExitMask)) sqltExit(raw(id_), result);
}

}  // namespace caproiftcp::trace
