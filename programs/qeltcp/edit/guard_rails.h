// The refusals qeltcp makes before an edit, which --force overrides: a
// port of 0 or one that the services database or a line of the file gives
// another name, a second live line for an instance, and a line that the
// edit would comment out although it is no instance line.
// Each returns the reason in words, or nullopt when the edit may go on.
#ifndef QELTCP_GUARD_RAILS_H
#define QELTCP_GUARD_RAILS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text_edit.h"

namespace qeltcp {

// `port` for an instance line of one of `names` (the names the edit
// writes or moves from), in `services`, the file's text. A live line of
// another name that holds the port counts whether or not the database
// sees it.
std::optional<std::string> portRefusal(uint32_t port, const std::vector<std::string>& names,
                                       const std::string& services);

// A line for `instance` of the name `service` in `services`, when the
// instance has a live line of another name already, which the edit leaves
// live: an instance is known by its instance comment, and the line that
// the services database answers for would be the first of the two.
std::optional<std::string> instanceRefusal(const std::string& instance, const std::string& service,
                                           const std::string& services);

// The lines that `edit` (an edit's prediction) comments out of `before`,
// when one of them is no instance line. `what` names the edit: "the add".
std::optional<std::string> lineRefusal(const std::string& what, const std::string& before, const TextEdit& edit);

// What to add to a refusal: how to override it.
inline constexpr const char* kForceHint = "; give --force to do it all the same";

}  // namespace qeltcp

#endif
