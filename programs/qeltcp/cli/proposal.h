// A proposal of gen and setup under the port policy (policy_options.h),
// made through the range list alone; the plug-in's gen is what proposes.
//
//   - The policy's avoided ports go into every list.
//   - Reuse: when the instance's latest commented-out line has a port that
//     verify finds free (asked with an empty name, so only the port
//     counts), gen is given the ports from 50000 up to the one below it as
//     well, so that it comes to that port.
//   - Otherwise gen is given the ports avoided while others are free as
//     well (the unreserved ephemeral range, other instances' freed ports);
//     when that leaves it no free port, it is asked again without them.
#ifndef QELTCP_PROPOSAL_H
#define QELTCP_PROPOSAL_H

#include <string>

#include "lookups.h"
#include "policy_options.h"
#include "range_options.h"

namespace qeltcp {

struct Proposal {
    CallReport gen;  // the call whose proposal stands; not printed yet
    RangeList list;  // its list, for the calls after it
    std::string origin;
};

// Fills in the record's serviceName and port as gen leaves them; the
// record's instanceName (and what else gen reads) is set already. Every
// call before the last gen is printed.
Proposal propose(Session& session, tcpipRecord& record, const RangeRequest& ranges, const PolicyRequest& policy,
                 const std::string& services);

}  // namespace qeltcp

#endif
