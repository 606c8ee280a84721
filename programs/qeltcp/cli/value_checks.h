// Checks of single values from the command line: ports, names, flags and
// result codes. Each returns the value or throws UsageError with a message
// that names what is wrong with it.
#ifndef QELTCP_VALUE_CHECKS_H
#define QELTCP_VALUE_CHECKS_H

#include <cstdint>
#include <optional>
#include <string>

#include "report.h"

namespace qeltcp {

// Whether `text` is one or more decimal digits and nothing else.
bool isDecimal(const std::string& text);

// A port number, 0 to 65535, in plain decimal. `what` names it in messages.
uint32_t parsePort(const std::string& what, const std::string& text);

// An instance name: 1 to 8 visible characters, no "#". The instance's
// service name and its line's comment are made of it.
std::string checkInstanceName(const std::string& text);

// A service name to look for in the services file: 1 to 14 visible
// characters, not beginning with "#". A line that someone wrote by hand
// may hold a "#" inside its name, and can be shown and commented out by it.
std::string checkServiceName(const std::string& what, const std::string& text);

// A service name to write into the services file: as checkServiceName,
// and no "#" anywhere, which the C library reads as the start of a comment
// (so "qelc#x 50020/tcp" would be the name "qelc" without a port).
std::string checkNewServiceName(const std::string& what, const std::string& text);

// Words for people when a name that the services file can hold is not of
// the usual form of service names, letters and digits with hyphens
// between them: some programs may not take it. nullopt when it is.
std::optional<std::string> unusualNameNote(const std::string& what, const std::string& text);
// The same as a notice of the ending ("unusual-name").
void noteUnusualName(Ending& end, const std::string& what, const std::string& text);

// A host name or numeric address: 1 to 255 visible characters.
std::string checkHostName(const std::string& text);

// Decimal or 0x-hex, as the trace library reads its flags.
uint32_t parseTraceFlags(const std::string& text);

// A result code as an entry point returns it: decimal or 0x-hex, 32 bits.
int32_t parseResultCode(const std::string& text);

}  // namespace qeltcp

#endif
