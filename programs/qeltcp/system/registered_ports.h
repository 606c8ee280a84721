// The ports that the services database holds among those that gen may
// propose, for the range list: gen asks the database about the ports it
// tries before it walks the range list, but not about a port it moves on
// to when a range of the list holds the one it tried (so with port 50000
// bound and 50001 registered it would propose 50001). Listing the
// registered ports as well closes that gap.
#ifndef QELTCP_REGISTERED_PORTS_H
#define QELTCP_REGISTERED_PORTS_H

#include <string>
#include <vector>

#include "listening_ports.h"

namespace qeltcp {

// The ports from 50000 to 65533 of every tcp and udp entry that the
// services database lists, as ranges. A database that cannot list its
// entries gives none; verify still asks it about the proposal.
std::vector<PortRange> registeredPortRanges();

// The ports from 50000 to 65533 that the lines of `services` hold, as
// ranges: every entry line that is not commented out, of either protocol,
// as the plug-in's reader splits it, whether or not the services database
// can read the line (a "#" inside a name is part of the name for the
// plug-in, and cuts the line short for the C library). A port that such a
// line holds is not free, though the database does not list it: a line
// for it would share it.
std::vector<PortRange> heldPortRanges(const std::string& services);

}  // namespace qeltcp

#endif
