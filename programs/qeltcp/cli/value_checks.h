// Checks of single values from the command line: ports, names, flags and
// result codes. Each returns the value or throws UsageError with a message
// that names what is wrong with it.
#ifndef QELTCP_VALUE_CHECKS_H
#define QELTCP_VALUE_CHECKS_H

#include <cstdint>
#include <string>

namespace qeltcp {

// Whether `text` is one or more decimal digits and nothing else.
bool isDecimal(const std::string& text);

// A port number, 0 to 65535, in plain decimal. `what` names it in messages.
uint32_t parsePort(const std::string& what, const std::string& text);

// An instance name: 1 to 8 visible characters.
std::string checkInstanceName(const std::string& text);

// A service name as the services file can hold it: 1 to 14 visible
// characters, not beginning with "#".
std::string checkServiceName(const std::string& what, const std::string& text);

// A host name or numeric address: 1 to 255 visible characters.
std::string checkHostName(const std::string& text);

// Decimal or 0x-hex, as the trace library reads its flags.
uint32_t parseTraceFlags(const std::string& text);

// A result code as an entry point returns it: decimal or 0x-hex, 32 bits.
int32_t parseResultCode(const std::string& text);

}  // namespace qeltcp

#endif
