// Edits as the bytes they change.
#include "text_edit.h"

#include <algorithm>

#include "common/byte_runs.h"

namespace qeltcp {

TextEdit TextEdit::between(std::string_view before, std::string_view after) {
    TextEdit edit;
    const std::size_t shorter = std::min(before.size(), after.size());
    edit.head = caproiftcp::sameForward(before.data(), after.data(), shorter);
    // The tail is looked for behind the head only: "aa" to "aaa" keeps two
    // bytes in all, not four.
    edit.tail =
        caproiftcp::sameBackward(before.data() + before.size(), after.data() + after.size(), shorter - edit.head);
    edit.middle = after.substr(edit.head, after.size() - edit.head - edit.tail);
    return edit;
}

std::string TextEdit::appliedTo(std::string_view before) const {
    std::string text;
    text.reserve(head + middle.size() + tail);
    text.append(before.substr(0, head));
    text.append(middle);
    text.append(before.substr(before.size() - tail));
    return text;
}

bool TextEdit::makes(std::string_view before, std::string_view text) const {
    return text.size() == head + middle.size() + tail && head + tail <= before.size() &&
           text.compare(0, head, before.substr(0, head)) == 0 && text.compare(head, middle.size(), middle) == 0 &&
           text.compare(head + middle.size(), tail, before.substr(before.size() - tail)) == 0;
}

}  // namespace qeltcp
