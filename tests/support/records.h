// Request records as a host holds them: inside a larger block whose host's
// bytes carry a pattern, so that a test can see whether any of them changed.
#ifndef QELTEST_RECORDS_H
#define QELTEST_RECORDS_H

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "caproiftcp.h"

namespace qeltest {

// A byte range [begin, end) of a record.
struct ByteRange {
    std::size_t begin;
    std::size_t end;
};

class HostRecord {
public:
    static constexpr std::size_t kSize = sizeof(tcpipRecord) + 64;

    // Every byte patterned, then the fields emptied.
    HostRecord();

    tcpipRecord* operator->() { return &rec(); }
    tcpipRecord& rec() { return *reinterpret_cast<tcpipRecord*>(bytes_); }
    const tcpipRecord& rec() const { return *reinterpret_cast<const tcpipRecord*>(bytes_); }

    void setInstance(const std::string& name);
    void setHost(const std::string& name);
    void setService(const std::string& name);

    // The host's bytes as they stand now (those after the instance name's
    // terminator depend on the instance name).
    std::vector<unsigned char> hostBytes() const;
    std::vector<ByteRange> hostRanges() const;

private:
    alignas(8) unsigned char bytes_[kSize];
};

// A range-list node inside a patterned block.
class HostRangeNode {
public:
    HostRangeNode(const std::string& name, uint32_t low, uint32_t high);
    svceRangeRecord* get() { return reinterpret_cast<svceRangeRecord*>(bytes_); }
    svceRangeRecord* operator->() { return get(); }
    bool hostBytesIntact() const;

private:
    alignas(8) unsigned char bytes_[sizeof(svceRangeRecord) + 32];
};

// The pattern byte at offset i.
inline unsigned char patternByte(std::size_t i) { return static_cast<unsigned char>(0xA5 ^ (i * 7)); }

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

}  // namespace qeltest

#endif
