// Checks of single command-line values.
#include "value_checks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "caproiftcp.h"
#include "common/shown_text.h"
#include "errors.h"

namespace qeltcp {
namespace {

// Turns single command-line strings into validated values and throws UsageError for those it
// refuses. Two scanners carry the work: allDigits tells whether a text is nothing but digits of a
// base, and breakingCharacter finds the first character that would spoil a services line.
// parsePort uses the first directly, parseTraceFlags and parseResultCode through parseNumber; the
// name checks go through checkName with their own length limit and rule for "#". unusualNameNote
// refuses nothing: it words a remark, which noteUnusualName adds to the ending's notices.
bool allDigits(const std::string& text, int base) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return false;
    }
    return true;
}

// The first character of `text` that would break the line the services
// file gets, named for people with its column: a blank, a control
// character, a byte outside printable ASCII, and "#" unless `hashAllowed`.
std::optional<std::string> breakingCharacter(const std::string& text, bool hashAllowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte such as 0xc3 would be negative without the cast and be
        // reported as a control character instead of as outside ASCII.
        const auto c = static_cast<unsigned char>(text[i]);
        const std::string column = " at column " + std::to_string(i + 1);
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned>(c));
        if (c == ' ') return "a blank" + column + ", which would end the name there";
        if (c < ' ' || c == 0x7f) return std::string("the control character ") + hex + column;
        if (c > '~') return std::string("the byte ") + hex + column + ", outside printable ASCII";
        if (c == '#' && !hashAllowed) {
            return "\"#\"" + column +
                   ", which begins a comment in /etc/services, so the services "
                   "database would not see the name";
        }
    }
    return std::nullopt;
}

// Decimal or 0x-hex text as an unsigned value no larger than `max`.
bool parseNumber(const std::string& text, unsigned long long max, unsigned long long* value) {
    // At least one character must follow the prefix: a bare "0x" is taken as decimal and then
    // fails at its "x".
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // strtoull alone would skip leading blanks and take a sign, so "-1" would wrap to a huge
    // value; letting only digits through rules that out.
    if (!allDigits(digits, hex ? 16 : 10)) return false;
    // strtoull signals overflow through errno and does not clear it on success, so an old error
    // would otherwise fail a good number.
    errno = 0;
    *value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    return errno == 0 && *value <= max;
}

std::string checkName(const std::string& what, const std::string& text, std::size_t max, bool hashAllowed) {
    if (text.empty()) throw UsageError(what + " is empty");
    // The length is counted in bytes and `max` itself is allowed. It is tested before the
    // characters, so a text with both problems is reported as too long.
    if (text.size() > max) {
        throw UsageError(what + " '" + caproiftcp::escapedControls(text) + "' is longer than " + std::to_string(max) +
                         " characters");
    }
    if (const std::optional<std::string> bad = breakingCharacter(text, hashAllowed)) {
        throw UsageError(what + " '" + caproiftcp::escapedControls(text) + "' holds " + *bad);
    }
    return text;
}

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isDecimal(const std::string& text) { return allDigits(text, 10); }

uint32_t parsePort(const std::string& what, const std::string& text) {
    if (!allDigits(text, 10)) throw UsageError(what + " '" + text + "' is not a number");
    // Leading zeros are dropped so that the length test below counts significant digits: "00080"
    // becomes "80", and "000", which has no other digit, becomes "0".
    const std::size_t first = text.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : text.substr(first);
    // The length test comes first, so stoul sees at most five digits and cannot throw
    // out_of_range; 65536 passes the length test and fails the comparison.
    if (significant.size() > 5 || std::stoul(significant) > 65535) {
        throw UsageError(what + " " + text + " is above 65535");
    }
    return static_cast<uint32_t>(std::stoul(significant));
}

std::string checkInstanceName(const std::string& text) {
    return checkName("instance name", text, CAPROIFTCP_INSTANCE_NAME_MAX, false);
}

std::string checkServiceName(const std::string& what, const std::string& text) {
    checkName(what, text, CAPROIFTCP_SERVICE_NAME_FIELD - 1, true);
    // checkName has refused an empty text, so text[0] exists. It let every "#" through; only one
    // at the front is refused here.
    if (text[0] == '#') throw UsageError(what + " '" + text + "' begins with '#'");
    return text;
}

std::string checkNewServiceName(const std::string& what, const std::string& text) {
    return checkName(what, text, CAPROIFTCP_SERVICE_NAME_FIELD - 1, false);
}

std::optional<std::string> unusualNameNote(const std::string& what, const std::string& text) {
    // The emptiness test must come first, since front() and back() need a character. "-a" and "a-"
    // are unusual, while "a--b" passes.
    bool usual = !text.empty() && text.front() != '-' && text.back() != '-';
    for (const char c : text) usual = usual && (isLetterOrDigit(c) || c == '-');
    if (usual) return std::nullopt;
    return what + " '" + text +
           "' is not of the usual form of service names, letters and digits with hyphens between them: "
           "some programs may not take it";
}

void noteUnusualName(Ending& end, const std::string& what, const std::string& text) {
    if (const std::optional<std::string> note = unusualNameNote(what, text))
        end.notices.push_back({"unusual-name", *note, ""});
}

std::string checkHostName(const std::string& text) {
    return checkName("host name", text, CAPROIFTCP_HOST_NAME_FIELD - 1, true);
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
    // The bound keeps the cast below from changing the value: 0x7fffffff is taken and 0x80000000
    // refused, so no negative code comes out.
    if (!parseNumber(text, INT32_MAX, &value)) {
        throw UsageError("result '" + text + "' is not a decimal or 0x-hex number from 0 to " +
                         std::to_string(INT32_MAX));
    }
    return static_cast<int32_t>(value);
}

}  // namespace qeltcp
