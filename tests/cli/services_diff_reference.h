// The line diff that qeltcp had before it compared the texts themselves:
// both files split into one string a line, the shared first and last
// lines passed over, the lines between searched. Kept as the reference
// that the diff of the texts must agree with, hunk for hunk.
#ifndef QELTEST_SERVICES_DIFF_REFERENCE_H
#define QELTEST_SERVICES_DIFF_REFERENCE_H

#include <string>
#include <vector>

#include "services_diff.h"

namespace qeltest::reference {

// The lines of `text` without their newlines; text behind the last newline
// is a line of its own.
std::vector<std::string> splitLines(const std::string& text);

std::vector<qeltcp::DiffHunk> diffLines(const std::vector<std::string>& before,
                                        const std::vector<std::string>& after);

}  // namespace qeltest::reference

#endif
