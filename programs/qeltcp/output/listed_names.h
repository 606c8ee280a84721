// Names in a sentence: "/tmp/services.3 and /tmp/services.4", at most a
// few of them and the count of the rest.
#ifndef QELTCP_LISTED_NAMES_H
#define QELTCP_LISTED_NAMES_H

#include <string>
#include <vector>

namespace qeltcp {

std::string namesOf(const std::vector<std::string>& names);

}  // namespace qeltcp

#endif
