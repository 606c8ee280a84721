// The host's range list as generation and verification search it: the name
// walk, which passes over nodes without a name, and the port walk, which
// looks at every node's range.
#ifndef CAPROIFTCP_RANGE_LIST_H
#define CAPROIFTCP_RANGE_LIST_H

#include <cstdint>

#include "caproiftcp.h"

namespace caproiftcp::ranges {

// The first node from `head` on whose serviceName equals `name` as a whole
// string, byte for byte; nodes with an empty serviceName never match.
// nullptr when none does or the list is empty.
svceRangeRecord* firstNamed(svceRangeRecord* head, const char* name);

// Whether `port` lies within the node's inclusive range. Looking at the
// range first stores portLow into a portHigh of 0, and that stays in the
// host's node.
bool rangeHolds(svceRangeRecord& node, uint32_t port);

// The first node from `head` whose range holds `port`, every node taking
// part; each node up to it has had its range looked at. nullptr when none.
svceRangeRecord* firstHolding(svceRangeRecord* head, uint32_t port);

}  // namespace caproiftcp::ranges

#endif
