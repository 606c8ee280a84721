// The line-by-line lost-update check that the copy command used before it
// compared the common start of the two texts with memcmp: each line of the
// current file against the next one of the copy, from the first line on.
// Kept as the reference that the command's check must agree with, in the
// tests and the benchmark.
#ifndef QELTEST_UPDATE_CHECK_REFERENCE_H
#define QELTEST_UPDATE_CHECK_REFERENCE_H

#include <string_view>

namespace qeltest::reference {

bool isSafeUpdate(std::string_view current, std::string_view copy);

}  // namespace qeltest::reference

#endif
