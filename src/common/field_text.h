// Text fields of the host's records, read safely.
//
// A host's text field is meant to end with a NUL within its width, but the
// plug-in never relies on it: FieldText reads at most the field's width and
// holds a terminated copy that can be handed to the C library.
#ifndef CAPROIFTCP_FIELD_TEXT_H
#define CAPROIFTCP_FIELD_TEXT_H

#include <cstddef>
#include <cstring>

namespace caproiftcp {

template <std::size_t Width>
class FieldText {
public:
    explicit FieldText(const char (&field)[Width]) : size_(strnlen(field, Width)) {
        std::memcpy(text_, field, size_);
        text_[size_] = '\0';
    }

    const char* c_str() const { return text_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::size_t size_;
    char text_[Width + 1];
};

// Copies `text` with its terminator into `field` when it fits and reports
// whether it did; a text that does not fit leaves the field unchanged.
template <std::size_t Width>
bool copyIfFits(char (&field)[Width], const char* text) {
    const std::size_t size = strnlen(text, Width);
    if (size == Width) return false;
    std::memcpy(field, text, size + 1);
    return true;
}

}  // namespace caproiftcp

#endif
