// The host's trace facility: the four calls that libqel.so.1 provides and
// the plug-in imports. The stand-in trace library defines them.
#ifndef CAPROIFTCP_TRACE_CALLS_H
#define CAPROIFTCP_TRACE_CALLS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The component's current trace flags.
uint32_t sqltGetCompTraceFlag(int32_t component);
// What these three return is ignored.
int32_t sqltEntry(uint32_t functionId);
int32_t sqltExit(uint32_t functionId, int32_t result);
// data is valid only during the call.
int32_t sqltError(uint32_t functionId, int32_t probe, uint32_t length, const void* data);

#ifdef __cplusplus
}
#endif

#endif
