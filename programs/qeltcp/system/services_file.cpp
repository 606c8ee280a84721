// Reading /etc/services and picking out entry lines.
#include "services_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/instance_comment.h"
#include "services/entry_edit.h"
#include "services/line_parse.h"
#include "errors.h"
#include "text_file.h"

namespace qeltcp {

std::string servicesText(const char* consequence) {
    std::string error;
    std::optional<std::string> text = readWholeFile(kServicesPath, &error);
    if (!text) throw Failure(std::string("cannot read ") + kServicesPath + ": " + error + "; " + consequence);
    return std::move(*text);
}

namespace {

// The line as an entry, split by the plug-in's own rules (behind the "#"s
// of a commented-out line); nullopt unless it gives a name and "tcp" or
// "udp", as an entry that the plug-in's matching rules can pass.
std::optional<EntryLine> parseEntryLine(std::size_t number, std::string_view text) {
    EntryLine entry;
    entry.number = number;
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) return std::nullopt;
    if (text[at] == '#') {
        entry.commentedOut = true;
        at = text.find_first_not_of("# \t", at);
        if (at == std::string::npos) return std::nullopt;
    }
    svceRecord fields{};
    caproiftcp::parseEntryLine(fields, text.data() + at, text.data() + text.size());
    if (fields.name[0] == '\0' || fields.proto[0] == '\0') return std::nullopt;
    entry.text = std::string(text);
    entry.name = fields.name;
    entry.port = fields.port;
    entry.proto = fields.proto;
    return entry;
}

// `text` into `field`, cut to its width and terminated.
template <std::size_t Width>
void copyCut(char (&field)[Width], const std::string& text) {
    const std::size_t size = std::min(text.size(), Width - 1);
    std::memcpy(field, text.data(), size);
    field[size] = '\0';
}

// The line's fields as the plug-in holds them, for its matching rules,
// which read nothing else of the record.
svceRecord fieldsOf(const EntryLine& line) {
    svceRecord fields;
    fields.line[0] = '\0';
    fields.rest[0] = '\0';
    fields.next = nullptr;
    fields.wholeLine = nullptr;
    copyCut(fields.name, line.name);
    copyCut(fields.port, line.port);
    copyCut(fields.proto, line.proto);
    return fields;
}

}  // namespace

bool EntryLine::hasName(const std::string& serviceName) const {
    return caproiftcp::passesNameRule(fieldsOf(*this), serviceName.c_str());
}

bool EntryLine::isTcp() const { return caproiftcp::passesProtocolRule(fieldsOf(*this)); }

bool EntryLine::hasPortNumber(uint32_t wanted) const {
    return caproiftcp::passesPortNumberRule(fieldsOf(*this), wanted);
}

void forEachEntryLine(const std::string& text, const std::function<void(const EntryLine&)>& visit) {
    std::size_t number = 0;
    forEachLine(text, [&](std::string_view line) {
        if (const std::optional<EntryLine> entry = parseEntryLine(++number, line)) visit(*entry);
    });
}

void forEachEntryLineHolding(const std::string& text, std::string_view needle,
                             const std::function<void(const EntryLine&)>& visit) {
    const std::string_view all(text);
    std::size_t number = 1;   // of the line that begins at `counted`
    std::size_t counted = 0;  // where the lines were counted up to
    for (std::size_t at = all.find(needle); at != std::string_view::npos;) {
        const std::size_t newline = at == 0 ? std::string_view::npos : all.rfind('\n', at - 1);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        const std::size_t end = std::min(all.find('\n', at), all.size());
        number += static_cast<std::size_t>(std::count(all.begin() + static_cast<std::ptrdiff_t>(counted),
                                                      all.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
        counted = start;
        if (const std::optional<EntryLine> entry = parseEntryLine(number, all.substr(start, end - start)))
            visit(*entry);
        if (end >= all.size()) break;
        at = all.find(needle, end + 1);
    }
}

// With room for every line taken at once: a file of 100,000 lines has that
// many entries, and a vector that grows would be held twice while it moves.
std::vector<EntryLine> entryLines(const std::string& text) {
    std::vector<EntryLine> found;
    found.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    forEachEntryLine(text, [&](const EntryLine& entry) { found.push_back(entry); });
    return found;
}

// atoi's reading of a port text skips blanks and a sign, and stops at the
// first other character: the digits of the port stand in the text.
std::string portNeedle(uint32_t port) { return std::to_string(port); }

uint32_t portOf(const EntryLine& line) {
    uint32_t port = 0;
    return caproiftcp::portNumberOf(fieldsOf(line), &port) ? port : UINT32_MAX;
}

bool isInstanceLine(const EntryLine& line) { return line.isTcp() && instanceOfComment(line.text).has_value(); }

std::optional<EntryLine> liveInstanceLine(const std::string& text, const std::string& instance,
                                          const std::string& except) {
    std::optional<EntryLine> first;
    forEachEntryLineHolding(text, instance, [&](const EntryLine& line) {
        if (!first && !line.commentedOut && isInstanceLine(line) && !line.hasName(except) &&
            instanceOfComment(line.text) == instance) {
            first = line;
        }
    });
    return first;
}

std::vector<uint32_t> liveInstancePorts(const std::string& text) {
    std::vector<uint32_t> ports;
    forEachEntryLine(text, [&](const EntryLine& line) {
        const uint32_t port = portOf(line);
        if (!line.commentedOut && isInstanceLine(line) && port != 0 && port <= UINT16_MAX) ports.push_back(port);
    });
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

std::string quoted(const EntryLine& line) { return "line " + std::to_string(line.number) + ", \"" + line.text + "\""; }

bool isLiveTcpLine(const EntryLine& line, uint32_t port) {
    return !line.commentedOut && line.isTcp() && line.hasPortNumber(port);
}

std::optional<std::string> instanceOfComment(const std::string& line) {
    // Found from its "#" on, so that a comment behind a tab counts too.
    const std::string written = caproiftcp::kInstanceComment;
    const std::string comment = written.substr(written.find('#'));
    const std::size_t at = line.rfind(comment);
    if (at == std::string::npos) return std::nullopt;
    std::string instance = line.substr(at + comment.size());
    while (!instance.empty() && (instance.back() == '\r' || instance.back() == ' ')) {
        instance.pop_back();
    }
    if (instance.empty()) return std::nullopt;
    return instance;
}

}  // namespace qeltcp
