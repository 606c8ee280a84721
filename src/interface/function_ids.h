// Trace identifiers of the plug-in: its component number and one function
// identifier per entry point.
#ifndef CAPROIFTCP_FUNCTION_IDS_H
#define CAPROIFTCP_FUNCTION_IDS_H

#include <cstdint>

namespace caproiftcp::trace {

inline constexpr int32_t kComponent = 104;

enum class FunctionId : uint32_t {
    kInit = 0x1B4000C6,
    kQuery = 0x1B4000C7,
    kGen = 0x1B4000C8,
    kVerify = 0x1B4000C9,
    kAdd = 0x1B4000CA,
    kChange = 0x1B4000CB,
    kDelete = 0x1B4000CC,
    kTerm = 0x1B4000CD,
};

// The entry point's name, for trace readers; nullptr for an unknown id.
constexpr const char* functionName(uint32_t id) {
    switch (static_cast<FunctionId>(id)) {
        case FunctionId::kInit: return "caProIfTcpInit";
        case FunctionId::kQuery: return "caProIfTcpQuery";
        case FunctionId::kGen: return "caProIfTcpGen";
        case FunctionId::kVerify: return "caProIfTcpVerify";
        case FunctionId::kAdd: return "caProIfTcpAdd";
        case FunctionId::kChange: return "caProIfTcpChange";
        case FunctionId::kDelete: return "caProIfTcpDelete";
        case FunctionId::kTerm: return "caProIfTcpTerm";
    }
    return nullptr;
}

}  // namespace caproiftcp::trace

#endif
