// An entry's line, short in place or long on the heap as well.
#include "services/entry_line.h"

#include <cstdlib>
#include <cstring>

namespace caproiftcp {

svceRecord* newEntry() { return static_cast<svceRecord*>(std::calloc(1, sizeof(svceRecord))); }

const char* entryText(const svceRecord& entry) { return entry.wholeLine != nullptr ? entry.wholeLine : entry.line; }

void adoptLongLine(svceRecord& entry, char* whole) {
    // `whole` must not be the entry's present wholeLine, which is freed here before the copy.
    std::free(entry.wholeLine);
    entry.wholeLine = whole;
    std::memcpy(entry.line, whole, kLineMax);
    entry.line[kLineMax] = '\0';
}

int setEntryLine(svceRecord& entry, const char* text, std::size_t length) {
    if (length > kLineMax) {
        // The extra zeroed byte terminates the copy, and allocating before any change keeps the
        // entry intact on failure.
        char* whole = static_cast<char*>(std::calloc(length + 1, 1));
        if (whole == nullptr) return -1;
        std::memcpy(whole, text, length);
        adoptLongLine(entry, whole);
        return 0;
    }
    // `text` must not point into the old heap copy, which is freed before `text` is read.
    std::free(entry.wholeLine);
    entry.wholeLine = nullptr;
    std::memcpy(entry.line, text, length);
    entry.line[length] = '\0';
    return 0;
}

}  // namespace caproiftcp
