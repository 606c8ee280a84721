// The lost-update check. The plug-in edits a copy of the services file
// only by commenting lines out and appending lines at the end; anything
// else means the services file changed after the copy was taken (another
// installer got in first, or someone edited it), and installing the copy
// would silently drop that change.
#include "update_check.h"

namespace qelcacpy {
namespace {

// Takes the next line off *text, without its newline.
std::string_view nextLine(std::string_view* text) {
    const std::size_t end = text->find('\n');
    const std::string_view line = text->substr(0, end);
    text->remove_prefix(end == std::string_view::npos ? text->size() : end + 1);
    return line;
}

bool isKeptLine(std::string_view kept, std::string_view original) {
    if (kept == original) return true;
    return kept.size() == original.size() + 1 && kept.front() == '#' && kept.substr(1) == original;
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
