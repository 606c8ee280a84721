// The steps of setup, for setup itself and for apply, which sets up the
// instances that a file names alone: gen, verify and add in one attempt,
// or the line the instance has already.
#ifndef QELTCP_SETUP_STEPS_H
#define QELTCP_SETUP_STEPS_H

#include <optional>
#include <string>
#include <vector>

#include "attempts.h"
#include "policy_options.h"
#include "range_options.h"
#include "report.h"
#include "services_file.h"
#include "session.h"

namespace qeltcp {

// The instance's live tcp lines, by their comment.
std::vector<EntryLine> instanceLines(const std::string& services, const std::string& instance);

// The line of the instance that the services database answers for: its
// name registered for tcp on that very port.
std::optional<EntryLine> registeredLine(const std::vector<EntryLine>& lines);

struct SetupSteps {
    Session& session;
    const RangeRequest& ranges;
    const PolicyRequest& policy;
    bool noComment;
    // When set: given the text of /etc/services after the attempt's add
    // (under --dry-run, as it would be), for a caller that goes on from it.
    std::optional<std::string>* servicesAfter = nullptr;

    // One attempt on `services` for summary.instanceName: the transient
    // cause, or nullopt when the attempt is the last.
    std::optional<TransientCause> attempt(const std::string& services, SetupReport& summary) const;

private:
    std::optional<TransientCause> retract(const EntryLine& other, bool before, const std::string& service,
                                          uint32_t port, SetupReport& summary) const;
};

}  // namespace qeltcp

#endif
