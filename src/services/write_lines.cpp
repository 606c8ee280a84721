// caProIfTcpWriteLines: every entry's whole line and a newline.
#include <cstdio>
#include <cstring>

#include "services/entry_line.h"
#include "services/temp_copy.h"

namespace caproiftcp {

int caProIfTcpWriteLines(std::FILE* stream, const svceRecord* head) {
    for (const svceRecord* entry = head; entry != nullptr; entry = entry->next) {
        const char* text = entryText(*entry);
        const std::size_t length = std::strlen(text);
        // An empty text skips fwrite and yields just the newline, so a blank line stays in the
        // copy.
        if (length != 0 && std::fwrite(text, 1, length, stream) != length) return kTempCopyWriteFailed;
        if (std::fputc('\n', stream) == EOF) return kTempCopyWriteFailed;
    }
    // Text may still sit in the stream's buffer, so a write error can first surface at
    // writeAndClose's fclose.
    return kTempCopyDone;
}

}  // namespace caproiftcp
