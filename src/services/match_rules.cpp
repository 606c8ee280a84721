// The four matching rules by which an editing operation recognises an
// instance's entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/entry_edit.h"

namespace caproiftcp {

bool passesNameRule(const svceRecord& entry, const char* serviceName) {
    return std::strcmp(entry.name, serviceName) == 0;
}

bool passesPortTextRule(const svceRecord& entry, uint32_t port) {
    char text[11];  // the widest "%u" of 32 bits
    (void)std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(port));
    return std::strcmp(entry.port, text) == 0;
}

bool portNumberOf(const svceRecord& entry, uint32_t* port) {
    // Five characters at most: atoi cannot overflow here.
    // The rule is atoi's reading of the text, whatever follows the digits.
    const int number = std::atoi(entry.port);  // NOLINT(cert-err34-c)
    if (number < 0) return false;
    *port = static_cast<uint32_t>(number);
    return true;
}

bool passesPortNumberRule(const svceRecord& entry, uint32_t port) {
    uint32_t number = 0;
    return portNumberOf(entry, &number) && number == port;
}

bool passesProtocolRule(const svceRecord& entry) { return std::strcmp(entry.proto, "tcp") == 0; }

}  // namespace caproiftcp
