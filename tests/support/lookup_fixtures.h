// Fixtures for the tests of generation and verification: a host's range
// list built from a table, services files made to order, and the lookups
// that the plug-in is expected to make, written compactly.
#ifndef QELTEST_LOOKUP_FIXTURES_H
#define QELTEST_LOOKUP_FIXTURES_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "libc_fakes.h"
#include "records.h"

namespace qeltest {

struct NodeRow {
    std::string name;
    uint32_t low;
    uint32_t high;
};

// A range list in patterned blocks, linked in table order.
class RangeList {
public:
    explicit RangeList(const std::vector<NodeRow>& rows) : rows_(rows) {
        for (const NodeRow& s : rows) nodes_.push_back(std::make_unique<HostRangeNode>(s.name, s.low, s.high));
        for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) (*nodes_[i])->next = nodes_[i + 1]->get();
    }

    svceRangeRecord* head() { return nodes_.empty() ? nullptr : nodes_.front()->get(); }

    std::vector<uint32_t> highs() const {
        std::vector<uint32_t> out;
        for (const auto& n : nodes_) out.push_back((*n)->portHigh);
        return out;
    }

    // Every byte but portHigh as it was built: host's bytes, name, portLow
    // and the links.
    bool onlyHighsMayHaveChanged() const {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            HostRangeNode& n = *nodes_[i];
            const svceRangeRecord* next = i + 1 < nodes_.size() ? nodes_[i + 1]->get() : nullptr;
            HostRangeNode fresh(rows_[i].name, rows_[i].low, rows_[i].high);
            if (!n.hostBytesIntact() || n->next != next || n->portLow != rows_[i].low ||
                std::memcmp(n->serviceName, fresh->serviceName, sizeof fresh->serviceName) != 0) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<NodeRow> rows_;
    std::vector<std::unique_ptr<HostRangeNode>> nodes_;
};

using Lookups = std::vector<libc::ServiceLookup>;

inline libc::ServiceLookup byName(const std::string& name, const char* proto, bool found) {
    return {name, -1, proto, found};
}
inline libc::ServiceLookup byPort(int port, const char* proto, bool found) { return {"", port, proto, found}; }

// A name or a port that neither "tcp" nor "udp" knows.
inline Lookups freeName(const std::string& name) { return {byName(name, "tcp", false), byName(name, "udp", false)}; }
inline Lookups freePort(int port) { return {byPort(port, "tcp", false), byPort(port, "udp", false)}; }

inline Lookups operator+(Lookups a, const Lookups& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A services file with one line per port from `first` to `last`.
inline std::string portLines(int first, int last, const char* proto) {
    std::string text;
    for (int port = first; port <= last; ++port) {
        text += "held" + std::to_string(port) + "\t" + std::to_string(port) + "/" + proto + "\n";
    }
    return text;
}

}  // namespace qeltest

namespace qeltest::libc {

inline void PrintTo(const ServiceLookup& l, std::ostream* os) {
    if (l.port < 0) {
        *os << "name \"" << l.name << "\"";
    } else {
        *os << "port " << l.port;
    }
    *os << "/" << l.proto << (l.found ? " found" : " not found");
}

}  // namespace qeltest::libc

#endif
