// The lost-update check: a copy may only comment out and append lines.
#ifndef QELCACPY_UPDATE_CHECK_H
#define QELCACPY_UPDATE_CHECK_H

#include <cstddef>
#include <cstdint>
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
    // of the texts; the first `keep` of each kind (see examineUpdate).
    std::vector<std::string_view> commentedOut;
    std::vector<std::string_view> added;
    // How many lines of each kind there are, all told.
    std::size_t commentedCount = 0;
    std::size_t addedCount = 0;
};

// Compares the texts' common start with memcmp and looks at lines only
// where the two part. Of the lines commented out and added it keeps the
// first `keep` of each kind and counts the others: a copy of 16 MiB may
// hold millions of them.
UpdateShape examineUpdate(std::string_view current, std::string_view copy, std::size_t keep = SIZE_MAX);

inline bool isSafeUpdate(std::string_view current, std::string_view copy) { return examineUpdate(current, copy).safe; }

}  // namespace qelcacpy

#endif
