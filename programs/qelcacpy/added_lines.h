// What a copy may add: lines in the form of a services entry or a comment.
#ifndef QELCACPY_ADDED_LINES_H
#define QELCACPY_ADDED_LINES_H

#include <string_view>
#include <vector>

#include "step.h"

namespace qelcacpy {

// Checks the lines that the copy at path adds, `added` being views of
// `copy` (UpdateShape::added): printable characters and tabs only, and
// none longer than the longest line the plug-in composes. Done, or
// kCopyBadLine with the reason kept.
Step checkAddedLines(const char* path, std::string_view copy, const std::vector<std::string_view>& added);

}  // namespace qelcacpy

#endif
