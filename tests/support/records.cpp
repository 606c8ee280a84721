/*
 * Builds records inside oversized byte blocks: the constructors first fill the block with
 * patternByte of each offset, then write the fields over it. Bytes that still carry the pattern
 * stand for the host's own. A test compares hostBytes() from before and after a call, or asks
 * hostBytesIntact(), to notice a write outside the fields.
 */
#include "records.h"

#include <cstddef>

namespace qeltest {

HostRecord::HostRecord() {
    for (std::size_t i = 0; i < kSize; ++i) bytes_[i] = patternByte(i);
    tcpipRecord& r = rec();
    r.protocol = 0;
    r.rangeList = nullptr;
    r.instanceName[0] = '\0';
    std::memset(r.hostName, 0, sizeof r.hostName);
    std::memset(r.hostAddress, 0, sizeof r.hostAddress);
    std::memset(r.serviceName, 0, sizeof r.serviceName);
    r.port = 0;
    r.suppressComment = 0;
}

// The name must fit instanceName with its terminator, as nothing is cut here; setText, in
// contrast, shortens the text to the field.
void HostRecord::setInstance(const std::string& name) {
    // Only the text and its terminator: the bytes behind stay the host's.
    std::memcpy(rec().instanceName, name.c_str(), name.size() + 1);
}

void HostRecord::setHost(const std::string& name) { setText(rec().hostName, name); }

void HostRecord::setService(const std::string& name) { setText(rec().serviceName, name); }

std::vector<ByteRange> HostRecord::hostRanges() const {
    const tcpipRecord& r = rec();
    // With the name "ab" this is 3 bytes into instanceName, just past the terminator. Setting
    // another name moves it, so take hostBytes() after setInstance.
    const std::size_t instanceEnd =
        offsetof(tcpipRecord, instanceName) + strnlen(r.instanceName, sizeof r.instanceName) + 1;
    return {
        {offsetof(tcpipRecord, protocol) + 1, offsetof(tcpipRecord, rangeList)},
        {instanceEnd, offsetof(tcpipRecord, hostName)},
        {offsetof(tcpipRecord, serviceName) + sizeof r.serviceName, offsetof(tcpipRecord, port)},
        {offsetof(tcpipRecord, suppressComment) + sizeof r.suppressComment, kSize},
    };
}

std::vector<unsigned char> HostRecord::hostBytes() const {
    std::vector<unsigned char> out;
    for (const ByteRange& range : hostRanges()) {
        out.insert(out.end(), bytes_ + range.begin, bytes_ + range.end);
    }
    return out;
}

HostRangeNode::HostRangeNode(const std::string& name, uint32_t low, uint32_t high) {
    for (std::size_t i = 0; i < sizeof bytes_; ++i) bytes_[i] = patternByte(i);
    setText(get()->serviceName, name);
    get()->portLow = low;
    get()->portHigh = high;
    get()->next = nullptr;
}

bool HostRangeNode::hostBytesIntact() const {
    // The bytes ahead of serviceName and those behind next, the 32 extra ones included; padding
    // between the fields is not compared.
    const std::size_t ranges[][2] = {
        {0, offsetof(svceRangeRecord, serviceName)},
        {offsetof(svceRangeRecord, next) + sizeof(void*), sizeof bytes_},
    };
    for (const auto& range : ranges) {
        for (std::size_t i = range[0]; i < range[1]; ++i) {
            if (bytes_[i] != patternByte(i)) return false;
        }
    }
    return true;
}

}  // namespace qeltest
