// Checks of single command-line values.
#include "value_checks.h"

#include <cerrno>
#include <cstdlib>

#include "caproiftcp.h"
#include "errors.h"

namespace qeltcp {
namespace {

bool allDigits(const std::string& text, int base) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return false;
    }
    return true;
}

// Visible ASCII only: a blank, a control character or a byte of another
// character set would break the line that the services file gets.
bool visible(const std::string& text) {
    for (char c : text) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

// Decimal or 0x-hex text as an unsigned value no larger than `max`.
bool parseNumber(const std::string& text, unsigned long long max, unsigned long long* value) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (!allDigits(digits, hex ? 16 : 10)) return false;
    errno = 0;
    *value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    return errno == 0 && *value <= max;
}

std::string checkName(const std::string& what, const std::string& text, std::size_t max) {
    if (text.empty()) throw UsageError(what + " is empty");
    if (text.size() > max) {
        throw UsageError(what + " '" + text + "' is longer than " + std::to_string(max) + " characters");
    }
    if (!visible(text)) {
        throw UsageError(what + " '" + text + "' holds a blank, a control character or a non-ASCII byte");
    }
    return text;
}

}  // namespace

bool isDecimal(const std::string& text) { return allDigits(text, 10); }

uint32_t parsePort(const std::string& what, const std::string& text) {
    if (!allDigits(text, 10)) throw UsageError(what + " '" + text + "' is not a number");
    const std::size_t first = text.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : text.substr(first);
    if (significant.size() > 5 || std::stoul(significant) > 65535) {
        throw UsageError(what + " " + text + " is above 65535");
    }
    return static_cast<uint32_t>(std::stoul(significant));
}

std::string checkInstanceName(const std::string& text) {
    return checkName("instance name", text, CAPROIFTCP_INSTANCE_NAME_MAX);
}

std::string checkServiceName(const std::string& what, const std::string& text) {
    checkName(what, text, CAPROIFTCP_SERVICE_NAME_FIELD - 1);
    if (text[0] == '#') throw UsageError(what + " '" + text + "' begins with '#'");
    return text;
}

std::string checkHostName(const std::string& text) {
    return checkName("host name", text, CAPROIFTCP_HOST_NAME_FIELD - 1);
}

uint32_t parseTraceFlags(const std::string& text) {
    unsigned long long value = 0;
    if (!parseNumber(text, UINT32_MAX, &value)) {
        throw UsageError("trace flags '" + text + "' are not a 32-bit decimal or 0x-hex number");
    }
    return static_cast<uint32_t>(value);
}

int32_t parseResultCode(const std::string& text) {
    unsigned long long value = 0;
    if (!parseNumber(text, INT32_MAX, &value)) {
        throw UsageError("result '" + text + "' is not a decimal or 0x-hex number from 0 to " +
                         std::to_string(INT32_MAX));
    }
    return static_cast<int32_t>(value);
}

}  // namespace qeltcp
