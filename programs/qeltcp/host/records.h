// The records qeltcp hands to the plug-in, owned here as a host owns them:
// a request record filled field by field, and the range list.
#ifndef QELTCP_RECORDS_H
#define QELTCP_RECORDS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "caproiftcp.h"

namespace qeltcp {

// A record with every byte zero.
tcpipRecord emptyRecord();

// Copies `text` into a text field, cut to the field's width less its
// terminator; the values are checked to fit long before they get here.
template <std::size_t Width>
void setField(char (&field)[Width], const std::string& text) {
    std::memset(field, 0, Width);
    std::memcpy(field, text.data(), text.size() < Width ? text.size() : Width - 1);
}

// The text of a field, read as at most its width.
template <std::size_t Width>
std::string fieldText(const char (&field)[Width]) {
    return std::string(field, strnlen(field, Width));
}

// The host's list of names and port ranges that count as taken.
class RangeList {
public:
    // `portHigh` 0 stands for the single port `portLow`.
    void add(const std::string& serviceName, uint32_t portLow, uint32_t portHigh);

    // The first node, with every node linked; nullptr for an empty list.
    // Adding a node afterwards invalidates it.
    svceRangeRecord* head();

    const std::vector<svceRangeRecord>& nodes() const { return nodes_; }

private:
    std::vector<svceRangeRecord> nodes_;
};

}  // namespace qeltcp

#endif
