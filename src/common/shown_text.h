// Text from outside shown on a terminal. A byte that a terminal acts on
// instead of showing it (the C0 controls but the tab, DEL, and the C1
// controls 0x80 to 0x9f, which terminals of eight-bit controls take as the
// start of an escape sequence) is shown as \xHH: a command line, a file
// name or a line of /etc/services that another user made cannot clear the
// screen, set its title, hide what follows or write a line of its own. The
// copy command's reasons and all that qeltcp shows from outside it pass
// through here; qeltcp's JSON keeps the exact text in its own escapes.
// Text without such bytes comes out as it is, so escaping twice changes
// nothing.
#ifndef CAPROIFTCP_SHOWN_TEXT_H
#define CAPROIFTCP_SHOWN_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace caproiftcp {

inline constexpr bool isControlByte(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7f || (c >= 0x80 && c <= 0x9f);
}

// Writes text[0, size) into out, which has room for `room` bytes, and a
// terminating NUL: each control byte as \xHH, the text cut before the
// first byte whose form does not fit. Returns the length written.
inline std::size_t escapeControls(const char* text, std::size_t size, char* out, std::size_t room) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (room == 0) return 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t width = isControlByte(c) ? 4 : 1;
        if (at + width >= room) break;
        if (width == 1) {
            out[at++] = static_cast<char>(c);
        } else {
            out[at++] = '\\';
            out[at++] = 'x';
            out[at++] = kHex[c >> 4];
            out[at++] = kHex[c & 0xf];
        }
    }
    out[at] = '\0';
    return at;
}

inline std::string escapedControls(std::string_view text) {
    std::string out;
    char buffer[4 * 256 + 1];
    while (!text.empty()) {
        const std::size_t piece = text.size() < 256 ? text.size() : 256;
        out.append(buffer, escapeControls(text.data(), piece, buffer, sizeof buffer));
        text.remove_prefix(piece);
    }
    return out;
}

}  // namespace caproiftcp

#endif
