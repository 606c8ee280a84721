#include "update_check_baseline.h"

namespace qelbench::baseline {
namespace {

struct Line {
    std::string_view text;
    bool ended;
};

Line nextLine(std::string_view* text) {
    const std::size_t end = text->find('\n');
    const Line line{text->substr(0, end), end != std::string_view::npos};
    text->remove_prefix(line.ended ? end + 1 : text->size());
    return line;
}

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
    return true;
}

}  // namespace qelbench::baseline
