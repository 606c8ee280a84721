// The system services file as qeltcp reads it for people: its lines, and
// the entry lines of a name, commented out or not.
#ifndef QELTCP_SERVICES_FILE_H
#define QELTCP_SERVICES_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qeltcp {

inline constexpr const char* kServicesPath = "/etc/services";

// The comment that the plug-in writes behind an instance's line.
inline constexpr const char* kInstanceComment = "# Connection port for QEL instance ";

// An entry line: "name port/proto rest", perhaps behind "#".
struct EntryLine {
    std::size_t number = 0;  // 1 for the first line
    std::string text;
    bool commentedOut = false;
    std::string name;
    std::string port;
    std::string proto;
    std::string rest;
};

// The lines of /etc/services; nullopt with `error` when it cannot be read.
std::optional<std::vector<std::string>> readServicesLines(std::string* error);

// The line as an entry, or nullopt when it is no entry line.
std::optional<EntryLine> parseEntryLine(std::size_t number, const std::string& text);

// The entry lines whose name is `name`, commented out or not, in file order.
std::vector<EntryLine> entryLinesNamed(const std::vector<std::string>& lines,
                                       const std::string& name);

// The port text as a number, read the way atoi reads it.
uint32_t portNumber(const std::string& port);

// The instance name of an instance comment at the end of `rest`, if any.
std::optional<std::string> instanceOfComment(const std::string& rest);

}  // namespace qeltcp

#endif
