// The lost-update check: a copy may only comment out and append lines.
#ifndef QELCACPY_UPDATE_CHECK_H
#define QELCACPY_UPDATE_CHECK_H

#include <string_view>

namespace qelcacpy {

// True when copy holds the lines of current, in order, each either as it
// is or with "#" put in front, followed by any number of new lines. A last
// line without a newline counts as a line; the copy may end it with one.
bool isSafeUpdate(std::string_view current, std::string_view copy);

}  // namespace qelcacpy

#endif
