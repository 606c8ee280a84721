// Start and end of use: caProIfTcpInit fills the host's entry table,
// caProIfTcpTerm answers. Neither can fail, and there is nothing to keep.
#include "caproiftcp.h"
#include "interface/trace.h"

using caproiftcp::trace::Frame;
using caproiftcp::trace::FunctionId;
using caproiftcp::trace::traced;

namespace {

int32_t fillTable(proIfTable& table) {
    table.init = caProIfTcpInit;
    table.query = caProIfTcpQuery;
    table.gen = caProIfTcpGen;
    table.verify = caProIfTcpVerify;
    table.add = caProIfTcpAdd;
    table.change = caProIfTcpChange;
    table.del = caProIfTcpDelete;
    table.term = caProIfTcpTerm;
    return 0;
}

}  // namespace

extern "C" int32_t caProIfTcpInit(void* /*ignored*/, proIfTable* table) {
    return traced(FunctionId::kInit, [table](const Frame&) { return fillTable(*table); });
}

extern "C" int32_t caProIfTcpTerm(void) {
    return traced(FunctionId::kTerm, [](const Frame&) { return 0; });
}
