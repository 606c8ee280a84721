// The lost-update check. The plug-in edits a copy of the services file
// only by commenting lines out and appending lines at the end; anything
// else means the services file changed after the copy was taken (another
// installer got in first, or someone edited it), and installing the copy
// would silently drop that change.
#include "update_check.h"

namespace qelcacpy {
namespace {

struct Line {
    std::string_view text;  // without its newline
    bool ended;             // a newline ended it
};

// Takes the next line off *text.
Line nextLine(std::string_view* text) {
    const std::size_t end = text->find('\n');
    const Line line{text->substr(0, end), end != std::string_view::npos};
    text->remove_prefix(line.ended ? end + 1 : text->size());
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

bool isSafeUpdate(std::string_view current, std::string_view copy) {
    while (!current.empty()) {
        if (copy.empty()) return false;
        if (!isKeptLine(nextLine(&copy), nextLine(&current))) return false;
    }
    // Whatever is left of the copy is new lines.
    return true;
}

}  // namespace qelcacpy
