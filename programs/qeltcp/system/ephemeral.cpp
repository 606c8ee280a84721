// The ephemeral port range, as the kernel shows it.
#include "ephemeral.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "services_file.h"
#include "text_file.h"

namespace qeltcp {

std::optional<EphemeralSettings> readEphemeralSettings(const std::string& procSys) {
    std::string error;
    const std::optional<std::string> range = readWholeFile(procSys + "/net/ipv4/ip_local_port_range", &error);
    if (!range) return std::nullopt;
    EphemeralSettings settings{};
    std::istringstream fields(*range);
    if (!(fields >> settings.low >> settings.high)) return std::nullopt;
    const std::optional<std::string> reserved = readWholeFile(procSys + "/net/ipv4/ip_local_reserved_ports", &error);
    settings.reserved = reserved ? trimmed(*reserved) : "";
    return settings;
}

namespace {

using Span = std::pair<unsigned long, unsigned long>;

// The items of a reserved ports list, as ranges (a port alone is one of its own).
std::vector<Span> spansOf(const std::string& reserved) {
    std::vector<Span> spans;
    std::istringstream items(reserved);
    std::string item;
    while (std::getline(items, item, ',')) {
        const std::size_t dash = item.find('-');
        try {
            const unsigned long low = std::stoul(item.substr(0, dash));
            spans.emplace_back(low, dash == std::string::npos ? low : std::stoul(item.substr(dash + 1)));
        } catch (const std::exception&) {
            continue;
        }
    }
    return spans;
}

}  // namespace

bool listHolds(const std::string& reserved, uint32_t port) {
    const std::vector<Span> spans = spansOf(reserved);
    return std::any_of(spans.begin(), spans.end(), [&](const Span& s) { return s.first <= port && port <= s.second; });
}

std::set<uint32_t> liveInstancePorts(const std::string& services) {
    std::set<uint32_t> ports;
    for (const EntryLine& line : entryLines(services)) {
        if (!line.commentedOut && isInstanceLine(line)) ports.insert(portOf(line));
    }
    return ports;
}

std::set<uint32_t> liveInstancePorts() {
    std::string error;
    const std::optional<std::string> text = readWholeFile(kServicesPath, &error);
    return text ? liveInstancePorts(*text) : std::set<uint32_t>{};
}

std::string reservingList(const EphemeralSettings& settings, const std::set<uint32_t>& ports) {
    std::vector<Span> spans = spansOf(settings.reserved);
    for (uint32_t port : ports) {
        if (port >= settings.low && port <= settings.high) spans.emplace_back(port, port);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, span.second);
        } else {
            merged.push_back(span);
        }
    }
    std::string list;
    for (const Span& span : merged) {
        list += (list.empty() ? "" : ",") + std::to_string(span.first);
        if (span.second != span.first) list += "-" + std::to_string(span.second);
    }
    return list;
}

}  // namespace qeltcp
