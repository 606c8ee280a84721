// Proposing under the port policy.
#include "proposal.h"

#include "common/proposed_ports.h"
#include "ephemeral.h"
#include "instance_history.h"
#include "interface/result_codes.h"

namespace qeltcp {
namespace {

// Steers gen by choosing the list of taken ports it is given. propose has up to three lists to
// try: the hard one (range options and avoided ports) plus the ports below the instance's previous
// one; the hard one plus the soft groups, which are avoided only while others are free; and the
// hard one alone. genWith builds a list and calls gen without printing, because only the caller
// knows whether that call stands or is followed by another.
Proposal genWith(Session& session, tcpipRecord& record, const RangeRequest& ranges, const std::string& services) {
    Proposal proposal;
    proposal.list = buildRangeList(ranges, &services, &proposal.origin);
    proposal.gen = callGen(session, record, proposal.list, {"gen", fieldText(record.instanceName)}, proposal.origin);
    return proposal;
}

// The ports of the kernel's ephemeral range that gen could propose and
// that are not reserved; none when the range cannot be read.
std::vector<PortRange> unreservedEphemeralRanges() {
    const std::optional<EphemeralSettings> settings = readEphemeralSettings();
    if (!settings) return {};
    std::vector<uint32_t> ports;
    for (uint32_t port = settings->low; port <= settings->high; ++port) {
        // Ports that gen would not propose anyway are left out, so they neither lengthen the list
        // nor count in the origin text.
        if (caproiftcp::isProposedPort(port) && !listHolds(settings->reserved, port)) ports.push_back(port);
    }
    return rangesOf(std::move(ports));
}

// The instance's previous port, when verify finds it free.
std::optional<Proposal> reusedPort(Session& session, tcpipRecord& record, const RangeRequest& hard,
                                   const std::string& services) {
    const std::string instance = fieldText(record.instanceName);
    const std::optional<EntryLine> line = previousLine(services, instance);
    if (!line) return std::nullopt;
    const uint32_t port = portOf(*line);
    const std::string p = std::to_string(port);
    session.say(instance + " had port " + p + " (" + quoted(*line) + "); verify asks whether it is free");
    std::string origin;
    RangeList list = buildRangeList(hard, &services, &origin);
    // A record of its own keeps the caller's record, which gen fills in later, out of the verify
    // call.
    tcpipRecord probe = emptyRecord();
    probe.port = port;
    const CallReport verified = callVerify(session, probe, list, {"verify", "''", p}, origin);
    session.print(verified);
    // Any result but 0 gives up the reuse, whatever its reason, and propose goes on with the soft
    // groups.
    if (verified.result != 0) {
        session.say("port " + p + " is not free; gen proposes another");
        return std::nullopt;
    }
    RangeRequest toPrevious = hard;
    // A previous port of 50007 adds 50000-50006 as taken, which leaves 50007 as the first port gen
    // can come to. For the first port itself nothing lies below, and port - 1 would make a range
    // that runs backwards.
    if (port > caproiftcp::kGenFirstPort) {
        addGroup(toPrevious, "below " + instance + "'s previous port, so that gen comes to it",
                 {{caproiftcp::kGenFirstPort, port - 1}});
    }
    return genWith(session, record, toPrevious, services);
}

}  // namespace

Proposal propose(Session& session, tcpipRecord& record, const RangeRequest& ranges, const PolicyRequest& policy,
                 const std::string& services) {
    if (policy.plain) return genWith(session, record, ranges, services);
    RangeRequest hard = ranges;
    addGroup(hard, "that the port policy avoids", policy.policy.avoid);
    if (policy.policy.reusePrevious) {
        // Asked before the soft groups are added, so a previous port inside the ephemeral range
        // can be given back even with avoidEphemeral set.
        if (std::optional<Proposal> reused = reusedPort(session, record, hard, services)) return std::move(*reused);
    }
    RangeRequest soft = hard;
    if (policy.policy.avoidEphemeral) {
        addGroup(soft, "of the unreserved ephemeral range, while others are free", unreservedEphemeralRanges());
    }
    if (policy.policy.quarantineFreed) {
        addGroup(soft, "that other instances' commented-out lines held, while others are free",
                 freedPortRanges(services, fieldText(record.instanceName)));
    }
    // addGroup drops empty groups, so equal counts mean that soft and hard are the same request,
    // and a second try would only repeat the first.
    if (soft.groups.size() == hard.groups.size()) return genWith(session, record, hard, services);
    Proposal first = genWith(session, record, soft, services);
    // Only the lack of a free port leads to the second try; any other result, failures included,
    // goes back to the caller unprinted.
    if (first.gen.result != caproiftcp::kGenNoFreePort) return first;
    session.print(first.gen);
    session.say("no port is free but those avoided while others are free; gen is asked again without them");
    return genWith(session, record, hard, services);
}

}  // namespace qeltcp
