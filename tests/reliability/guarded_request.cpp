// GuardedRequest: records and range nodes in guarded memory.
#include "guarded_request.h"

namespace qeltest {
namespace {

// The fields emptied, as a host starts a record. A record cut short gets its
// service name alone; the rest of it keeps the pattern.
void clear(tcpipRecord& r, std::size_t bytes) {
    std::memset(r.serviceName, 0, sizeof r.serviceName);
    if (bytes < sizeof(tcpipRecord)) return;
    r.protocol = 0;
    r.rangeList = nullptr;
    r.instanceName[0] = '\0';
    std::memset(r.hostName, 0, sizeof r.hostName);
    std::memset(r.hostAddress, 0, sizeof r.hostAddress);
    r.port = 0;
    r.suppressComment = 0;
}

}  // namespace

GuardedRequest::GuardedRequest(std::size_t recordBytes) : record_(recordBytes) { clear(rec(), recordBytes); }

tcpipRecord& GuardedRequest::newRec() {
    if (!newRecord_) {
        newRecord_ = std::make_unique<GuardedMemory>(sizeof(tcpipRecord));
        clear(*newRecord_->as<tcpipRecord>(), sizeof(tcpipRecord));
    }
    return *newRecord_->as<tcpipRecord>();
}

svceRangeRecord& GuardedRequest::node(const std::string& name, uint32_t low, uint32_t high) {
    nodes_.push_back(std::make_unique<GuardedMemory>(sizeof(svceRangeRecord)));
    svceRangeRecord& n = *nodes_.back()->as<svceRangeRecord>();
    setField(n.serviceName, name);
    n.portLow = low;
    n.portHigh = high;
    link(&n);
    return n;
}

void GuardedRequest::longList(std::size_t count, const std::function<void(std::size_t, svceRangeRecord&)>& fill) {
    nodes_.push_back(std::make_unique<GuardedMemory>(count * sizeof(svceRangeRecord)));
    auto* array = nodes_.back()->as<svceRangeRecord>();
    for (std::size_t i = 0; i < count; ++i) {
        array[i].serviceName[0] = '\0';
        fill(i, array[i]);
        link(&array[i]);
    }
}

void GuardedRequest::link(svceRangeRecord* node) {
    node->next = nullptr;
    if (list_.empty()) {
        rec().rangeList = node;
    } else {
        list_.back()->next = node;
    }
    list_.push_back(node);
}

}  // namespace qeltest
