// The request record and the range list.
#include "records.h"

namespace qeltcp {

tcpipRecord emptyRecord() {
    tcpipRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

void RangeList::add(const std::string& serviceName, uint32_t portLow, uint32_t portHigh) {
    svceRangeRecord node;
    std::memset(&node, 0, sizeof node);
    setField(node.serviceName, serviceName);
    node.portLow = portLow;
    node.portHigh = portHigh;
    nodes_.push_back(node);
}

svceRangeRecord* RangeList::head() {
    // Linked only now: the vector may have moved its nodes while growing.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        nodes_[i].next = i + 1 < nodes_.size() ? &nodes_[i + 1] : nullptr;
    }
    return nodes_.empty() ? nullptr : nodes_.data();
}

}  // namespace qeltcp
