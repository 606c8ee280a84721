// The lines of a file that changed, before and after, as hunks of a
// unified diff without context lines.
#ifndef QELTCP_SERVICES_DIFF_H
#define QELTCP_SERVICES_DIFF_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qeltcp {

struct DiffHunk {
    // First line of the hunk on each side, counted from 1; for a side with
    // no lines in the hunk, the line after which the other side's lines go
    // (0 at the very beginning), as "diff -U0" writes it.
    std::size_t beforeLine = 0;
    std::size_t afterLine = 0;
    std::vector<std::string> removed;
    std::vector<std::string> added;
};

// The smallest set of removed and added lines that turns the text `before`
// into `after`, in hunks of neighbouring lines. Lines end at a newline; text
// behind the last newline is a line of its own, so that "a\nb" and "a\nb\n"
// hold the same lines.
std::vector<DiffHunk> diffTexts(std::string_view before, std::string_view after);

// The hunk's heading: "@@ -12 +12 @@", "@@ -95,0 +96 @@".
std::string hunkHeading(const DiffHunk& hunk);

}  // namespace qeltcp

#endif
