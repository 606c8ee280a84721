// What a copy may change. The plug-in adds lines that it composed itself,
// one an edit, and comments out at most one; a token holder could add or
// disable anything else. A carriage return or an escape sequence would hide
// what follows it from anyone who views the file in a terminal (a second
// entry for ssh behind a harmless one, say), a line far longer than any
// entry makes the C library's lookups that read it fail, and millions of
// lines make every later reader of the file, the plug-in included, run out
// of memory. So a copy adds and comments out a few lines at most, and an
// added line holds printable characters and tabs only, is no longer than
// the plug-in's longest, and is blank, a comment or a services entry; the
// lines the file has already are the administrator's business.
#include "added_lines.h"

#include <algorithm>

#include "common/composed_line.h"
#include "common/copy_changes.h"
#include "interface/result_codes.h"
#include "report.h"

namespace qelcacpy {
namespace {

using caproiftcp::kComposedLineMax;
using caproiftcp::kCopyBadLine;
using caproiftcp::kCopyMaxLines;

// The largest port a services entry can hold.
constexpr unsigned long kLargestPort = 65535;

bool isAllowed(unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The next field of text from *at on, which it moves past the field; empty
// at the end.
std::string_view nextField(std::string_view text, std::size_t* at) {
    while (*at < text.size() && isBlank(text[*at])) ++*at;
    const std::size_t start = *at;
    while (*at < text.size() && !isBlank(text[*at])) ++*at;
    return text.substr(start, *at - start);
}

// "PORT/PROTOCOL", the port in decimal without leading zeros: the C
// library reads "010" as 8.
bool isPortAndProtocol(std::string_view field) {
    const std::size_t slash = field.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == field.size()) return false;
    const std::string_view port = field.substr(0, slash);
    if (port.size() > 5 || (port.size() > 1 && port[0] == '0')) return false;
    unsigned long value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value <= kLargestPort;
}

// Blank, a comment, or "NAME PORT/PROTOCOL [ALIAS]..." with anything from
// a "#" on a comment. The C library cuts a line at its first "#", so a
// name that holds one would be another name, or none, than the one that
// the plug-in and qeltcp read.
bool hasEntryForm(std::string_view line) {
    const std::string_view entry = line.substr(0, line.find('#'));
    std::size_t at = 0;
    const std::string_view name = nextField(entry, &at);
    if (name.empty()) return true;
    return isPortAndProtocol(nextField(entry, &at));
}

// The number of the line that begins at `offset` of copy, from 1.
std::size_t lineNumber(std::string_view copy, std::size_t offset) {
    return 1 +
           static_cast<std::size_t>(std::count(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

Step checkLine(const char* path, std::string_view copy, std::string_view line) {
    const std::size_t at = static_cast<std::size_t>(line.data() - copy.data());
    const auto bad =
        std::find_if(line.begin(), line.end(), [](char c) { return !isAllowed(static_cast<unsigned char>(c)); });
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
    if (!hasEntryForm(line)) {
        return fail(kCopyBadLine,
                    "%s adds line %zu, which is neither blank, a comment nor a services entry \"NAME PORT/PROTOCOL "
                    "[ALIAS]... [# COMMENT]\" with a port from 0 to %lu and no \"#\" before its comment; nothing "
                    "is replaced",
                    path, lineNumber(copy, at), kLargestPort);
    }
    return Step::done();
}

}  // namespace

Step checkChanges(const char* path, std::string_view copy, const UpdateShape& shape) {
    if (shape.commentedCount > kCopyMaxLines) {
        return fail(kCopyBadLine,
                    "%s comments out %zu lines: a copy may comment out at most %zu (an edit of the plug-in comments "
                    "out one at most); nothing is replaced",
                    path, shape.commentedCount, kCopyMaxLines);
    }
    if (shape.addedCount > kCopyMaxLines) {
        return fail(kCopyBadLine,
                    "%s adds %zu lines: a copy may add at most %zu (an edit of the plug-in adds one); nothing is "
                    "replaced",
                    path, shape.addedCount, kCopyMaxLines);
    }
    for (const std::string_view line : shape.added) {
        const Step checked = checkLine(path, copy, line);
        if (!checked.isDone()) return checked;
    }
    return Step::done();
}

}  // namespace qelcacpy
