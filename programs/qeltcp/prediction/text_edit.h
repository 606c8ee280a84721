// An edit of a text held as what it changes: the bytes between the start
// and the end that it keeps. The prediction of an edit of a large services
// file is held this way across the plug-in's call, beside the plug-in's own
// text and list, rather than as a second whole text.
#ifndef QELTCP_TEXT_EDIT_H
#define QELTCP_TEXT_EDIT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace qeltcp {

struct TextEdit {
    std::size_t head = 0;  // the text's first bytes that stay
    std::size_t tail = 0;  // its last bytes that stay
    std::string middle;    // what stands between them

    // The edit that turns `before` into `after`.
    static TextEdit between(std::string_view before, std::string_view after);

    // The edited text, from the `before` that the edit was made of.
    std::string appliedTo(std::string_view before) const;

    // Whether `text` is the edited text of `before` (appliedTo(before) ==
    // text), without making it.
    bool makes(std::string_view before, std::string_view text) const;
};

}  // namespace qeltcp

#endif
