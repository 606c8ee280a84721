// The ports that gen proposes: from the first up, one at a time, to the
// last, which is one below the highest port an edit takes
// (CAPROIFTCP_PORT_MAX). qeltcp's help, its list of the database's ports
// that gen would pass over, and the doctor's look at the ephemeral range
// say the same.
#ifndef CAPROIFTCP_PROPOSED_PORTS_H
#define CAPROIFTCP_PROPOSED_PORTS_H

#include <cstdint>

#include "caproiftcp.h"
#include "common/decimal_text.h"

// As text, for messages.
#define CAPROIFTCP_GEN_FIRST_PORT "50000"
#define CAPROIFTCP_GEN_LAST_PORT "65533"
#define CAPROIFTCP_GEN_PORTS CAPROIFTCP_GEN_FIRST_PORT "-" CAPROIFTCP_GEN_LAST_PORT

namespace caproiftcp {

inline constexpr uint32_t kGenFirstPort = decimalValue(CAPROIFTCP_GEN_FIRST_PORT);
inline constexpr uint32_t kGenLastPort = decimalValue(CAPROIFTCP_GEN_LAST_PORT);

static_assert(kGenLastPort == CAPROIFTCP_PORT_MAX - 1, "gen proposes no port above the last an edit takes, less one");

// Whether gen could propose `port`.
constexpr bool isProposedPort(uint32_t port) { return port >= kGenFirstPort && port <= kGenLastPort; }

}  // namespace caproiftcp

#endif
