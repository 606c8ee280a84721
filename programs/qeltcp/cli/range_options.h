// The range-list options of gen, verify and setup: --taken, --taken-file
// and, for gen and setup, --avoid-listening / --no-avoid-listening.
#ifndef QELTCP_RANGE_OPTIONS_H
#define QELTCP_RANGE_OPTIONS_H

#include <string>
#include <vector>

#include "args.h"
#include "listening_ports.h"
#include "records.h"
#include "taken_items.h"

namespace qeltcp {

// The options to accept; `listening` adds --avoid-listening and its negation.
std::vector<OptionDef> rangeOptionDefs(bool listening);

// Ports that count as taken for a reason of their own (the port policy's);
// the list's origin names them "N ports WHAT".
struct PortGroup {
    std::string what;  // "that the port policy avoids"
    std::vector<PortRange> ranges;
};

struct RangeRequest {
    std::vector<TakenItem> taken;
    bool avoidListening = false;
    std::vector<PortGroup> groups;  // after the others; none without ports
};

// Adds the group unless it has no ports.
void addGroup(RangeRequest& request, const std::string& what, const std::vector<PortRange>& ranges);

// Checks the --taken items and reads the taken-files now, so that bad input stops
// the command before anything is called. For a command that takes
// --avoid-listening, `avoidListeningByDefault` says what counts without it.
RangeRequest rangeRequestOf(const CommandArgs& args, bool avoidListeningByDefault);

// The list for the call, with the listening ports read now; `origin` says for
// people where its nodes came from. For a proposal (gen, setup), `services`
// is the text of /etc/services, whose lines' ports are taken as well;
// nullptr for verify, which asks about the pair it is given.
RangeList buildRangeList(const RangeRequest& request, const std::string* services, std::string* origin);

}  // namespace qeltcp

#endif
