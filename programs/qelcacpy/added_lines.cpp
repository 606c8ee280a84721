// What a copy may add. The plug-in adds lines that it composed itself; a
// token holder could add anything else. A carriage return or an escape
// sequence would hide what follows it from anyone who views the file in a
// terminal (a second entry for ssh behind a harmless one, say), and a line
// far longer than any entry makes the C library's lookups that read it
// fail. So an added line holds printable characters and tabs only, which
// covers every entry and comment, and is no longer than the plug-in's
// longest; lines the file had already are the administrator's business.
#include "added_lines.h"

#include <algorithm>

#include "common/composed_line.h"
#include "interface/result_codes.h"
#include "report.h"

namespace qelcacpy {
namespace {

using caproiftcp::kComposedLineMax;
using caproiftcp::kCopyBadLine;

bool isAllowed(unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); }

// The number of the line that begins at `offset` of copy, from 1.
std::size_t lineNumber(std::string_view copy, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace

Step checkAddedLines(const char* path, std::string_view copy, const std::vector<std::string_view>& added) {
    for (const std::string_view line : added) {
        const std::size_t at = static_cast<std::size_t>(line.data() - copy.data());
        const auto bad = std::find_if(line.begin(), line.end(),
                                      [](char c) { return !isAllowed(static_cast<unsigned char>(c)); });
        if (bad != line.end()) {
            return fail(kCopyBadLine,
                        "%s adds line %zu, which holds the byte 0x%02x at column %zu: a copy may add only printable "
                        "characters and tabs; nothing is replaced",
                        path, lineNumber(copy, at), static_cast<unsigned>(static_cast<unsigned char>(*bad)),
                        static_cast<std::size_t>(bad - line.begin()) + 1);
        }
        if (line.size() > kComposedLineMax) {
            return fail(kCopyBadLine,
                        "%s adds line %zu, of %zu characters: a copy may add no line longer than %zu characters, "
                        "the longest the plug-in composes; nothing is replaced",
                        path, lineNumber(copy, at), line.size(), kComposedLineMax);
        }
    }
    return Step::done();
}

}  // namespace qelcacpy
