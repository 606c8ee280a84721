// The system services file as qeltcp reads it for people: its lines, and
// the entry lines of a name, commented out or not.
#ifndef QELTCP_SERVICES_FILE_H
#define QELTCP_SERVICES_FILE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/services_paths.h"

namespace qeltcp {

using caproiftcp::kServicesPath;

// An entry line: "name port/proto rest", perhaps behind "#", with the fields
// that the plug-in reads from it (name cut to 15 characters, port text to 5).
struct EntryLine {
    std::size_t number = 0;  // 1 for the first line
    std::string text;
    bool commentedOut = false;
    std::string name;
    std::string port;
    std::string proto;  // "tcp" or "udp"

    // The plug-in's matching rules (services/entry_edit.h) on these fields:
    // the name is serviceName, the protocol is "tcp", the port text reads
    // as `wanted`.
    bool hasName(const std::string& serviceName) const;
    bool isTcp() const;
    bool hasPortNumber(uint32_t wanted) const;
};

// The text of /etc/services; throws Failure (the environment is broken)
// when it cannot be read, naming why and `consequence`.
std::string servicesText(const char* consequence = "without it nothing can be checked or changed");

// Every entry line of the text, commented out or not, in file order.
std::vector<EntryLine> entryLines(const std::string& text);

// The same lines one at a time, none kept: a search of a large file holds
// a line, not the file's lines.
void forEachEntryLine(const std::string& text, const std::function<void(const EntryLine&)>& visit);

// The entry lines that hold `needle` somewhere in their text, in file
// order: a search for the lines of a port or of an instance's comment
// splits only the lines that can be among them, not every line of a large
// file. `needle` must hold no newline.
void forEachEntryLineHolding(const std::string& text, std::string_view needle,
                             const std::function<void(const EntryLine&)>& visit);

// The decimal text of a port, which every line whose port text reads as
// that port holds: the needle of a search for the port's lines.
std::string portNeedle(uint32_t port);

// Whether the line is one that the plug-in's change counts for `port`: a
// tcp line, not commented out, whose port text reads as `port`.
bool isLiveTcpLine(const EntryLine& line, uint32_t port);

// The instance name of an instance comment at the end of the line, if any.
std::optional<std::string> instanceOfComment(const std::string& line);

// The port of the line as the plug-in's port-number rule reads it (atoi).
uint32_t portOf(const EntryLine& line);

// Whether the line is an instance line: a tcp line with the instance comment.
bool isInstanceLine(const EntryLine& line);

// The first live instance line of `instance` (by its comment) that is no
// line of the name `except` ("" for none).
std::optional<EntryLine> liveInstanceLine(const std::string& text, const std::string& instance,
                                          const std::string& except = "");

// The ports of the live instance lines, sorted, each once; ports that no
// socket can have (0, above 65535) left out.
std::vector<uint32_t> liveInstancePorts(const std::string& text);

// "line 3, "qelcdb1 50001/tcp ..."", as messages quote a line.
std::string quoted(const EntryLine& line);

}  // namespace qeltcp

#endif
