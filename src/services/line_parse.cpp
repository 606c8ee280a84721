// parseEntryLine: "name  port/proto rest". A comment, a blank line or a
// single word gives no field; no "/" gives the name alone; a protocol other
// than "tcp" or "udp" gives the name and the port text.
#include "services/line_parse.h"

#include <cstring>

namespace caproiftcp {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipBlanks(const char* p, const char* end) {
    while (p < end && isBlank(*p)) ++p;
    return p;
}

const char* findBlank(const char* p, const char* end) {
    while (p < end && !isBlank(*p)) ++p;
    return p;
}

const char* trimBlanks(const char* begin, const char* end) {
    while (end > begin && isBlank(end[-1])) --end;
    return end;
}

// Stores [begin, end) cut to what the field holds besides its terminator.
template <std::size_t Width>
void storeCut(char (&field)[Width], const char* begin, const char* end) {
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const std::size_t kept = length < Width - 1 ? length : Width - 1;
    std::memcpy(field, begin, kept);
    field[kept] = '\0';
}

bool isKnownProtocol(const char* p, const char* end) {
    if (end - p < 3) return false;
    return std::memcmp(p, "tcp", 3) == 0 || std::memcmp(p, "udp", 3) == 0;
}

}  // namespace

void parseEntryLine(svceRecord& entry, const char* begin, const char* end) {
    const char* name = skipBlanks(begin, end);
    if (name < end && *name == '#') return;
    const char* separator = findBlank(name, end);
    if (separator == end) return;
    storeCut(entry.name, name, separator);

    const void* found = std::memchr(separator, '/', static_cast<std::size_t>(end - separator));
    if (found == nullptr) return;
    const char* slash = static_cast<const char*>(found);
    const char* port = skipBlanks(separator, slash);
    storeCut(entry.port, port, trimBlanks(port, slash));

    const char* proto = slash + 1;
    if (!isKnownProtocol(proto, end)) return;
    storeCut(entry.proto, proto, proto + 3);
    storeCut(entry.rest, proto + 3, end);
}

}  // namespace caproiftcp
