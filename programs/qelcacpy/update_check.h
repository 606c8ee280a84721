// The lost-update check: a copy may only comment out and append lines.
#ifndef QELCACPY_UPDATE_CHECK_H
#define QELCACPY_UPDATE_CHECK_H

#include <string_view>
#include <vector>

namespace qelcacpy {

// What a copy does to the services file, as far as the check found.
struct UpdateShape {
    // The copy holds the lines of current, in order, each either as it is
    // or with "#" put in front, followed by any number of new lines. A last
    // line without a newline counts as a line; the copy may end it with one.
    bool safe = false;
    // When safe: the lines of current that the copy comments out, and the
    // new lines at the copy's end, all without their newlines and as views
    // of the texts.
    std::vector<std::string_view> commentedOut;
    std::vector<std::string_view> added;
};

// Compares the texts' common start with memcmp and looks at lines only
// where the two part.
UpdateShape examineUpdate(std::string_view current, std::string_view copy);

inline bool isSafeUpdate(std::string_view current, std::string_view copy) {
    return examineUpdate(current, copy).safe;
}

}  // namespace qelcacpy

#endif
