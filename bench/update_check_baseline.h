// A plain line-by-line form of the lost-update check: each line of the
// current file against the next one of the copy, from the first line on.
// The baseline that copy_check_bench measures the copy command's check
// against.
#ifndef QELBENCH_UPDATE_CHECK_BASELINE_H
#define QELBENCH_UPDATE_CHECK_BASELINE_H

#include <string_view>

namespace qelbench::baseline {

bool isSafeUpdate(std::string_view current, std::string_view copy);

}  // namespace qelbench::baseline

#endif
