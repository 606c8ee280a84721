// buildEntryList: the text of the services file, one node per line.
#include "services/entry_list.h"

#include <cstring>

#include "interface/result_codes.h"
#include "services/entry_line.h"
#include "services/line_parse.h"
#include "services/services_file.h"

namespace caproiftcp {
namespace {

const char* lineEnd(const char* line, const char* end) {
    const void* newline = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
    return newline != nullptr ? static_cast<const char*>(newline) : end;
}

// The parse reads the whole line, also when `line` keeps only its start.
int fillNode(svceRecord& node, const char* begin, const char* end) {
    if (setEntryLine(node, begin, static_cast<std::size_t>(end - begin)) != 0) return -1;
    parseEntryLine(node, begin, end);
    return 0;
}

}  // namespace

int32_t buildEntryList(const char* text, std::size_t size, svceRecord** list) {
    svceRecord* node = newEntry();
    if (node == nullptr) return kReaderNoMemoryForNode;
    *list = node;
    const char* const end = text + size;
    for (const char* line = text;;) {
        const char* const stop = lineEnd(line, end);
        if (fillNode(*node, line, stop) != 0) break;
        // Text behind the last newline was the last line; nothing behind it ends the list.
        if (stop == end || stop + 1 == end) return 0;
        line = stop + 1;
        node->next = newEntry();
        node = node->next;
        if (node == nullptr) break;
    }
    caProIfTcpFreeMemory(list);
    return kReaderNoMemoryForNode;
}

}  // namespace caproiftcp
