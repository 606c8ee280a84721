// Names in a sentence.
#include "listed_names.h"

#include <algorithm>

namespace qeltcp {
namespace {

// Joins names into a phrase that shows at most four and counts the rest: two give "a and b", six
// give "a, b, c, d and 2 more".
constexpr std::size_t kNamesShown = 4;

}  // namespace

std::string namesOf(const std::vector<std::string>& names) {
    std::string text;
    const std::size_t shown = std::min(names.size(), kNamesShown);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += i + 1 == shown && shown == names.size() ? " and " : ", ";
        text += names[i];
    }
    if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

}  // namespace qeltcp
