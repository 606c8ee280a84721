// The port policy of gen and setup as this run applies it: the policy
// file's settings (port_policy.h), overridden by --avoid, --avoid-ephemeral,
// --no-avoid-ephemeral, --no-reuse and --no-quarantine, or none at all
// with --plain.
#ifndef QELTCP_POLICY_OPTIONS_H
#define QELTCP_POLICY_OPTIONS_H

#include <vector>

#include "args.h"
#include "port_policy.h"

namespace qeltcp {

std::vector<OptionDef> policyOptionDefs();

struct PolicyRequest {
    bool plain = false;  // no policy: the list of the range options alone
    PortPolicy policy;
};

// Checks the options first, so that bad input is a usage error whatever
// the file holds, then reads the policy file unless --plain is given.
PolicyRequest policyRequestOf(const CommandArgs& args);

}  // namespace qeltcp

#endif
