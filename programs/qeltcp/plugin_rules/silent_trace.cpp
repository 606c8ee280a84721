// The trace calls for the plug-in's operations inside qeltcp: none traces,
// since the prediction is not the plug-in's call; its trace comes from the
// real call, with --trace.
#include "interface/trace_calls.h"

extern "C" {

uint32_t sqltGetCompTraceFlag(int32_t /*component*/) { return 0; }
int32_t sqltEntry(uint32_t /*functionId*/) { return 0; }
int32_t sqltExit(uint32_t /*functionId*/, int32_t /*result*/) { return 0; }
int32_t sqltError(uint32_t /*functionId*/, int32_t /*probe*/, uint32_t /*length*/, const void* /*data*/) { return 0; }
}
