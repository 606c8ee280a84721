// The lost-update check. The plug-in edits a copy of the services file
// only by commenting lines out and appending lines at the end; anything
// else means the services file changed after the copy was taken (another
// installer got in first, or someone edited it), and installing the copy
// would silently drop that change.
//
// Most of a copy is the services file itself, byte for byte: the two are
// compared a block at a time with memcmp, and only the line in which they
// part is split and judged, as the plug-in's edits are a line or two in a
// file of thousands.
#include "update_check.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#include "common/byte_runs.h"

namespace qelcacpy {
namespace {

struct Line {
    std::string_view text;  // without its newline
    bool ended;             // a newline ended it
};

// The next line of text from offset *at on, which it moves past the line.
Line nextLine(std::string_view text, std::size_t* at) {
    const std::size_t end = text.find('\n', *at);
    const bool ended = end != std::string_view::npos;
    const Line line{text.substr(*at, (ended ? end : text.size()) - *at), ended};
    *at = ended ? end + 1 : text.size();
    return line;
}

// The copy may end a last line that had no newline, but never take one
// away: the next line appended would be joined to it.
bool isKeptLine(const Line& kept, const Line& original) {
    if (original.ended && !kept.ended) return false;
    if (kept.text == original.text) return true;
    return kept.text.size() == original.text.size() + 1 && kept.text.front() == '#' &&
           kept.text.substr(1) == original.text;
}

}  // namespace

UpdateShape examineUpdate(std::string_view current, std::string_view copy, std::size_t keep) {
    UpdateShape shape;
    std::size_t atCurrent = 0;
    std::size_t atCopy = 0;
    while (atCurrent < current.size()) {
        // Whole lines that both hold from here on are kept as they are.
        const std::size_t same = caproiftcp::sameForward(current.data() + atCurrent, copy.data() + atCopy,
                                                         std::min(current.size() - atCurrent, copy.size() - atCopy));
        const void* lastNewline = memrchr(current.data() + atCurrent, '\n', same);
        const std::size_t keptLines =
            lastNewline == nullptr
                ? 0
                : static_cast<std::size_t>(static_cast<const char*>(lastNewline) - (current.data() + atCurrent)) + 1;
        atCurrent += keptLines;
        atCopy += keptLines;
        if (atCurrent == current.size()) break;
        // The line in which they part, or the last line without a newline.
        if (atCopy == copy.size()) return shape;
        const Line original = nextLine(current, &atCurrent);
        const Line kept = nextLine(copy, &atCopy);
        if (!isKeptLine(kept, original)) return shape;
        if (kept.text.size() != original.text.size() && shape.commentedCount++ < keep) {
            shape.commentedOut.push_back(original.text);
        }
    }
    // Whatever is left of the copy is new lines.
    shape.safe = true;
    while (atCopy < copy.size()) {
        const std::string_view line = nextLine(copy, &atCopy).text;
        if (shape.addedCount++ < keep) shape.added.push_back(line);
    }
    return shape;
}

}  // namespace qelcacpy
