// The notice for a service port in the kernel's ephemeral port range
// (ephemeral.h) that is not reserved, with the command that reserves it.
#ifndef QELTCP_EPHEMERAL_NOTICE_H
#define QELTCP_EPHEMERAL_NOTICE_H

#include <cstdint>
#include <optional>

#include "ephemeral.h"
#include "report.h"

namespace qeltcp {

// A notice when the port is inside the range and not reserved.
std::optional<Notice> ephemeralNotice(const EphemeralSettings& settings, uint32_t port);

// The same with the machine's settings.
std::optional<Notice> ephemeralNotice(uint32_t port);

}  // namespace qeltcp

#endif
