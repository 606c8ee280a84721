// The range-list options.
#include "range_options.h"

#include <algorithm>
#include <iterator>

#include "common/proposed_ports.h"
#include "listening_ports.h"
#include "registered_ports.h"

namespace qeltcp {
namespace {

// Turns the range options into a RangeRequest and later that request into the list for a plug-in
// call. rangeRequestOf parses and checks; addGroup lets the port policy add its ports in between;
// buildRangeList gathers the ports of all sources, reading the listening sockets only then. Each
// source also leaves a phrase with its count, and these are joined into the origin text for
// people.
std::string portsText(std::size_t count) { return std::to_string(count) + (count == 1 ? " port" : " ports"); }

// The ports of `ranges` that none of `known` holds; `known` is sorted and
// joined, as rangesOf makes it.
std::vector<PortRange> outside(const std::vector<PortRange>& ranges, const std::vector<PortRange>& known) {
    const auto isKnown = [&known](uint32_t port) {
        // The search finds the first range that starts above the port, so only the one before it
        // can hold the port. With 50000-50009 and 50020-50029 known, 50015 leads back to the first
        // range, which ends at 50009, and so counts as outside.
        const auto after = std::upper_bound(known.begin(), known.end(), port,
                                            [](uint32_t p, const PortRange& range) { return p < range.low; });
        return after != known.begin() && port <= std::prev(after)->high;
    };
    std::vector<uint32_t> ports;
    for (const PortRange& range : ranges) {
        for (uint32_t port = range.low; port <= range.high; ++port) {
            if (!isKnown(port)) ports.push_back(port);
        }
    }
    return rangesOf(std::move(ports));
}

}  // namespace

std::vector<OptionDef> rangeOptionDefs(bool listening) {
    std::vector<OptionDef> defs = {kTaken, kTakenFile};
    if (listening) defs.insert(defs.end(), {kAvoidListening, kNoAvoidListening});
    return defs;
}

RangeRequest rangeRequestOf(const CommandArgs& args, bool avoidListeningByDefault) {
    RangeRequest request;
    request.taken = collectTaken(args.values(kTaken), args.values(kTakenFile));
    // A command that does not take the option keeps avoidListening false, whatever default the
    // caller passes.
    if (!args.takes(kAvoidListening)) return request;
    if (args.has(kAvoidListening) && args.has(kNoAvoidListening)) {
        args.fail("--avoid-listening and --no-avoid-listening exclude each other");
    }
    // The option itself always counts; the default counts only when its negation is not given.
    request.avoidListening = args.has(kAvoidListening) || (avoidListeningByDefault && !args.has(kNoAvoidListening));
    return request;
}

void addGroup(RangeRequest& request, const std::string& what, const std::vector<PortRange>& ranges) {
    // propose compares the number of groups to see whether any ports were added, so an empty group
    // must not get in.
    if (!ranges.empty()) request.groups.push_back({what, ranges});
}

RangeList buildRangeList(const RangeRequest& request, const std::string* services, std::string* origin) {
    RangeList list;
    addToList(list, request.taken);
    std::vector<std::string> sources;
    if (!request.taken.empty()) sources.push_back(std::to_string(request.taken.size()) + " given");
    std::vector<PortRange> held;
    if (services != nullptr) {
        // Stays empty when no services text is given; outside() then takes nothing away from the
        // registered ports.
        held = heldPortRanges(*services);
        for (const PortRange& range : held) list.add("", range.low, range.high);
        if (!held.empty()) sources.push_back(portsText(portCount(held)) + " that lines of /etc/services hold");
    }
    if (request.avoidListening) {
        const std::vector<PortRange> listening = listeningPortRanges();
        for (const PortRange& range : listening) list.add("", range.low, range.high);
        // Named even when the count is 0, so the origin shows that the sockets were looked at.
        sources.push_back(portsText(portCount(listening)) + " that sockets on this machine listen on");
        // Without these, a listening port could push gen onto a registered one.
        // Those of the file's lines are in the list already.
        const std::vector<PortRange> registered = outside(registeredPortRanges(), held);
        for (const PortRange& range : registered) list.add("", range.low, range.high);
        if (!registered.empty()) {
            sources.push_back(portsText(portCount(registered)) + " from " CAPROIFTCP_GEN_FIRST_PORT " up that the " +
                              (held.empty() ? "services database holds" : "services database holds besides"));
        }
    }
    // The groups come last, so their phrases follow those of the other sources.
    for (const PortGroup& group : request.groups) {
        for (const PortRange& range : group.ranges) list.add("", range.low, range.high);
        sources.push_back(portsText(portCount(group.ranges)) + " " + group.what);
    }
    origin->clear();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Three sources read "A, B, and C" and two read "A, and B"; with none the origin stays
        // empty.
        if (i > 0) *origin += i + 1 == sources.size() ? ", and " : ", ";
        *origin += sources[i];
    }
    return list;
}

}  // namespace qeltcp
