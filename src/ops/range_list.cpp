// The walks over the host's range list shared by generation and
// verification.
#include "ops/range_list.h"

#include <cstring>

#include "common/field_text.h"

namespace caproiftcp::ranges {

svceRangeRecord* firstNamed(svceRangeRecord* head, const char* name) {
    for (svceRangeRecord* node = head; node != nullptr; node = node->next) {
        const FieldText<sizeof node->serviceName> nodeName(node->serviceName);
        // Without this skip, an empty `name` would match the first nameless node.
        if (nodeName.empty()) continue;
        if (std::strcmp(nodeName.c_str(), name) == 0) return node;
    }
    return nullptr;
}

bool rangeHolds(svceRangeRecord& node, uint32_t port) {
    // With portLow 5000 and portHigh 0 the range becomes 5000 to 5000, so port 5000 is held and
    // 5001 is not; a nonzero portHigh below portLow holds no port.
    if (node.portHigh == 0) node.portHigh = node.portLow;
    return node.portLow <= port && port <= node.portHigh;
}

svceRangeRecord* firstHolding(svceRangeRecord* head, uint32_t port) {
    for (svceRangeRecord* node = head; node != nullptr; node = node->next) {
        if (rangeHolds(*node, port)) return node;
    }
    return nullptr;
}

}  // namespace caproiftcp::ranges
