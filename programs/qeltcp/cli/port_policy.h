// qeltcp's port policy for gen and setup, from the optional file
// CAPROIFTCP_POLICY_FILE (/etc/qel/qeltcp.conf, qeltcp.conf(5)): "KEY = VALUE"
// lines, blank lines, and comments from "#" to the end of a line.
//
//   avoid-ports = 50000-50099, 51000   never proposed (may be given again)
//   avoid-ephemeral = yes|no           the unreserved ephemeral range, while
//                                      other ports are free (default no)
//   reuse-previous-port = yes|no       the instance's latest commented-out
//                                      line's port first, when free (yes)
//   quarantine-freed-ports = yes|no    other instances' commented-out lines'
//                                      ports, while others are free (yes)
#ifndef QELTCP_PORT_POLICY_H
#define QELTCP_PORT_POLICY_H

#include <string>
#include <vector>

#include "build_config.h"
#include "listening_ports.h"

namespace qeltcp {

struct PortPolicy {
    std::vector<PortRange> avoid;
    bool avoidEphemeral = false;
    bool reusePrevious = true;
    bool quarantineFreed = true;
};

// "50000-50099, 51000": ports and LOW-HIGH ranges, between commas or
// blanks. Throws UsageError naming what is wrong.
std::vector<PortRange> parsePortRanges(const std::string& text);

// The ports of `ranges`, each once, sorted and joined into ranges.
std::vector<PortRange> joinedRanges(const std::vector<PortRange>& ranges);

// The policy that `text`, the file `path`, sets; throws Failure (the
// installation is broken) naming the file and the line of a bad line.
PortPolicy parsePortPolicy(const std::string& text, const std::string& path);

// The policy of the file; the defaults when there is no file. A file that
// cannot be read is a Failure.
PortPolicy readPortPolicy(const std::string& path = CAPROIFTCP_POLICY_FILE);

}  // namespace qeltcp

#endif
