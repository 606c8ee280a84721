// Reading /etc/services and picking out entry lines.
#include "services_file.h"

#include <cstdlib>

#include "common/instance_comment.h"
#include "text_file.h"

namespace qeltcp {

// Reads the services file afresh on each call and hands back its lines, from which the other
// functions pick entries by name, test whether one is in force for a port, and recover the
// instance from its comment. Lines that are commented out are parsed like live ones and only
// marked, so callers must look at the mark.
std::optional<std::vector<std::string>> readServicesLines(std::string* error) {
    const std::optional<std::string> text = readWholeFile(kServicesPath, error);
    if (!text) return std::nullopt;
    return splitLines(*text);
}

namespace {

// The line as an entry, or nullopt when it is no entry line.
std::optional<EntryLine> parseEntryLine(std::size_t number, const std::string& text) {
    EntryLine entry;
    entry.number = number;
    entry.text = text;
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) return std::nullopt;
    if (text[at] == '#') {
        entry.commentedOut = true;
        // Skips any mix of "#" and blanks, so "## qelcdb1 50001/tcp" still yields the name
        // qelcdb1. A line with nothing else on it is no entry.
        at = text.find_first_not_of("# \t", at);
        if (at == std::string::npos) return std::nullopt;
    }
    const std::size_t nameEnd = text.find_first_of(" \t", at);
    if (nameEnd == std::string::npos) return std::nullopt;
    entry.name = text.substr(at, nameEnd - at);
    const std::size_t portStart = text.find_first_not_of(" \t", nameEnd);
    const std::size_t slash = text.find('/', nameEnd);
    if (portStart == std::string::npos || slash == std::string::npos || slash < portStart) {
        return std::nullopt;
    }
    entry.port = text.substr(portStart, slash - portStart);
    // Keeps prose out: "# see notes and/or" would otherwise pass as the name "see" with the port
    // "notes and".
    if (entry.port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    entry.proto = text.substr(slash + 1, 3);
    // The test keeps substr from throwing when the line ends within the protocol. The rest keeps
    // its leading blank.
    entry.rest = slash + 4 < text.size() ? text.substr(slash + 4) : "";
    return entry;
}

// The port text as a number, read the way atoi reads it.
uint32_t portNumber(const std::string& port) {
    return static_cast<uint32_t>(std::atoi(port.c_str()));
}

}  // namespace

std::vector<EntryLine> entryLinesNamed(const std::vector<std::string>& lines,
                                       const std::string& name) {
    std::vector<EntryLine> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The index starts at 0 and line numbers at 1. Only the first word of an entry is
        // compared, so aliases do not match.
        std::optional<EntryLine> entry = parseEntryLine(i + 1, lines[i]);
        if (entry && entry->name == name) found.push_back(*entry);
    }
    return found;
}

bool isLiveTcpLine(const EntryLine& line, uint32_t port) {
    // Ports are compared as numbers, so leading zeros make no difference.
    return !line.commentedOut && line.proto == "tcp" && portNumber(line.port) == port;
}

std::optional<std::string> instanceOfComment(const std::string& rest) {
    // Found from its "#" on, so that a comment behind a tab counts too.
    const std::string written = caproiftcp::kInstanceComment;
    // The constant must contain a "#", or substr would throw here.
    const std::string comment = written.substr(written.find('#'));
    const std::size_t at = rest.rfind(comment);
    if (at == std::string::npos) return std::nullopt;
    std::string instance = rest.substr(at + comment.size());
    // Takes off the carriage return of a CRLF file and trailing blanks, so "db1 \r" gives "db1".
    while (!instance.empty() && (instance.back() == '\r' || instance.back() == ' ')) {
        instance.pop_back();
    }
    if (instance.empty()) return std::nullopt;
    return instance;
}

}  // namespace qeltcp
