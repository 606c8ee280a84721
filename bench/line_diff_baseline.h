// The line diff that qeltcp had before it compared the texts themselves:
// both files split into one string a line, the shared first and last
// lines passed over, the lines between searched. Kept as the baseline that
// diff_bench measures qeltcp's diff against.
#ifndef QELBENCH_LINE_DIFF_BASELINE_H
#define QELBENCH_LINE_DIFF_BASELINE_H

#include <string>
#include <vector>

#include "services_diff.h"

namespace qelbench::baseline {

std::vector<qeltcp::DiffHunk> diffLines(const std::vector<std::string>& before, const std::vector<std::string>& after);

}  // namespace qelbench::baseline

#endif
