// The kernel's lists of ports.
#include "port_list.h"

#include <algorithm>
#include <sstream>

#include "text_file.h"

namespace qeltcp {
namespace {

// Turns port list text into sorted, disjoint ranges and back, and combines such ranges as sets.
// Parsed items pass through joined, which sorts and merges them; a union appends one input to the
// other and takes the same path. A difference instead sets one mark per port and rebuilds ranges
// from the marks that remain. Both ends of a range are inclusive, and no state is kept between
// calls.
constexpr uint32_t kPortCount = 65536;

// A port of a list: decimal digits, 0 to 65535.
bool parsePort(const std::string& text, uint32_t* port) {
    // The cap of five digits keeps stoul from throwing on a number too large for it; 65536 to
    // 99999 still get through here and fail the check below.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long value = std::stoul(text);
    if (value >= kPortCount) return false;
    *port = static_cast<uint32_t>(value);
    return true;
}

// Each port of the ranges marked.
std::vector<bool> marked(const std::vector<PortRange>& ranges) {
    std::vector<bool> ports(kPortCount, false);
    for (const PortRange& range : ranges) {
        // The test against kPortCount keeps a high end above 65535 from writing past the vector.
        for (uint32_t port = range.low; port <= range.high && port < kPortCount; ++port) ports[port] = true;
    }
    return ports;
}

// The ranges sorted, those that overlap or touch joined: as rangesOfMarked
// would make them of their marks, in the time of a sort of the ranges
// rather than a walk over every port (a reserved list is read for each
// port that a proposal looks at).
std::vector<PortRange> joined(std::vector<PortRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const PortRange& a, const PortRange& b) { return a.low < b.low; });
    std::vector<PortRange> out;
    for (const PortRange& range : ranges) {
        if (range.low >= kPortCount) continue;
        const PortRange cut{range.low, std::min<uint32_t>(range.high, kPortCount - 1)};
        // With the lows sorted, only the last range written can meet the next one. The + 1 joins
        // neighbours: 10-12 and 13-15 become 10-15, while 10-12 and 14-15 stay apart. It cannot
        // wrap, as every high was cut to 65535.
        if (!out.empty() && cut.low <= out.back().high + 1) {
            // The larger end is kept because a range may lie inside the one before: 10-20 followed
            // by 12-15 must still end at 20.
            out.back().high = std::max(out.back().high, cut.high);
        } else {
            out.push_back(cut);
        }
    }
    return out;
}

std::vector<PortRange> rangesOfMarked(const std::vector<bool>& ports) {
    std::vector<uint32_t> list;
    for (uint32_t port = 0; port < kPortCount; ++port) {
        if (ports[port]) list.push_back(port);
    }
    return rangesOf(std::move(list));
}

}  // namespace

std::vector<PortRange> parsePortList(const std::string& text, bool* wellFormed) {
    std::vector<PortRange> ranges;
    bool good = true;
    std::istringstream items(trimmed(text));
    std::string item;
    while (std::getline(items, item, ',')) {
        item = trimmed(item);
        const std::size_t dash = item.find('-');
        PortRange range{0, 0};
        const bool low = parsePort(item.substr(0, dash), &range.low);
        range.high = range.low;
        // A single port is its own upper end, so "8080" gives 8080-8080. The split is at the first
        // dash, so "1-2-3" leaves "2-3" as the upper end, which parsePort refuses.
        const bool high = dash == std::string::npos || parsePort(item.substr(dash + 1), &range.high);
        if (!low || !high || range.high < range.low) {
            good = false;
            continue;
        }
        ranges.push_back(range);
    }
    if (wellFormed != nullptr) *wellFormed = good;
    return joined(std::move(ranges));
}

std::string portListText(const std::vector<PortRange>& ranges) {
    std::string text;
    for (const PortRange& range : ranges) {
        if (!text.empty()) text += ",";
        text += std::to_string(range.low);
        if (range.high != range.low) text += "-" + std::to_string(range.high);
    }
    return text;
}

bool rangesHold(const std::vector<PortRange>& ranges, uint32_t port) {
    for (const PortRange& range : ranges) {
        if (range.low <= port && port <= range.high) return true;
    }
    return false;
}

std::vector<PortRange> unitedRanges(const std::vector<PortRange>& a, const std::vector<PortRange>& b) {
    std::vector<PortRange> both = a;
    both.insert(both.end(), b.begin(), b.end());
    return joined(std::move(both));
}

// Going by marks lets a hole split a range: 10-20 without 15 gives 10-14 and 16-20.
std::vector<PortRange> rangesWithout(const std::vector<PortRange>& from, const std::vector<PortRange>& taken) {
    std::vector<bool> ports = marked(from);
    const std::vector<bool> off = marked(taken);
    for (uint32_t port = 0; port < kPortCount; ++port) ports[port] = ports[port] && !off[port];
    return rangesOfMarked(ports);
}

}  // namespace qeltcp
