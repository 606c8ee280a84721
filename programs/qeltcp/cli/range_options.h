// The range-list options of gen, verify and setup: --taken, --taken-file
// and, for gen and setup, --avoid-listening / --no-avoid-listening.
#ifndef QELTCP_RANGE_OPTIONS_H
#define QELTCP_RANGE_OPTIONS_H

#include <string>
#include <vector>

#include "args.h"
#include "records.h"
#include "taken_items.h"

namespace qeltcp {

// The options to accept; `listening` adds --avoid-listening and its negation.
std::vector<OptionDef> rangeOptionDefs(bool listening);

struct RangeRequest {
    std::vector<TakenItem> taken;
    bool avoidListening = false;
};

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
