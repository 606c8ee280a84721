// A plain line-by-line form of the lost-update check: each line of the
// current file against the next one of the copy, from the first line on.
// It is the reference that examineUpdate must agree with, in the tests and
// the benchmark.
#ifndef QELTEST_UPDATE_CHECK_REFERENCE_H
#define QELTEST_UPDATE_CHECK_REFERENCE_H

#include <string_view>

namespace qeltest::reference {

bool isSafeUpdate(std::string_view current, std::string_view copy);

}  // namespace qeltest::reference

#endif
