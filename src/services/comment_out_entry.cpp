// caProIfTcpCommentOutEntry: "#" in front of the whole line. A line that
// then no longer fits `line` moves whole to the heap rather than lose its
// last character, since the file is written back from it.
#include <cstdlib>
#include <cstring>

#include "interface/result_codes.h"
#include "services/entry_edit.h"
#include "services/entry_line.h"

namespace caproiftcp {

int32_t caProIfTcpCommentOutEntry(svceRecord* entry) {
    // `text` may be `line` itself, so the new line is built beside it.
    const char* text = entryText(*entry);
    const std::size_t length = std::strlen(text);
    if (length + 1 <= kLineMax) {
        char commented[kLineWidth];
        commented[0] = '#';
        std::memcpy(commented + 1, text, length + 1);
        std::memcpy(entry->line, commented, length + 2);
        return 0;
    }
    char* whole = static_cast<char*>(std::calloc(length + 2, 1));
    if (whole == nullptr) return kReaderNoMemoryForNode;
    whole[0] = '#';
    // calloc left the end zero.
    std::memcpy(whole + 1, text, length);  // NOLINT(bugprone-not-null-terminated-result)
    adoptLongLine(*entry, whole);
    return 0;
}

}  // namespace caproiftcp
