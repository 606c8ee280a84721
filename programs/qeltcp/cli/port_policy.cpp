// Reading the port policy.
#include "port_policy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "errors.h"
#include "port_list.h"
#include "text_file.h"
#include "value_checks.h"

namespace qeltcp {
namespace {

// Turns the text of the policy file into a PortPolicy that starts from the struct's defaults and
// changes only where a line sets something. parsePortPolicy cuts each line clean and hands it to
// applyLine; the helpers throw a UsageError that knows nothing of its place, and parsePortPolicy
// turns it into a Failure with file and line. parsePortRanges also serves --avoid, where the error
// stays one of usage.
constexpr const char* kAvoidPorts = "avoid-ports";

// The switches, each at most once in a file.
const std::map<std::string, bool PortPolicy::*>& switches() {
    // A further yes/no setting needs a field in PortPolicy and an entry here; applyLine then looks
    // it up, refuses it twice and assigns it through the member pointer.
    static const std::map<std::string, bool PortPolicy::*> keys = {
        {"avoid-ephemeral", &PortPolicy::avoidEphemeral},
        {"reuse-previous-port", &PortPolicy::reusePrevious},
        {"quarantine-freed-ports", &PortPolicy::quarantineFreed},
    };
    return keys;
}

bool parseSwitch(const std::string& value) {
    if (value == "yes") return true;
    if (value == "no") return false;
    throw UsageError("'" + value + "' is neither yes nor no");
}

PortRange parseRange(const std::string& text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        const uint32_t port = parsePort("port", text);
        // A single port is a range with equal ends, so later code handles one form only.
        return {port, port};
    }
    const PortRange range{parsePort("port", text.substr(0, dash)), parsePort("port", text.substr(dash + 1))};
    if (range.high < range.low) throw UsageError("the range " + text + " runs backwards");
    return range;
}

// One line, its comment and blanks already cut off; `seen` holds the
// switches of the lines before it.
void applyLine(const std::string& line, std::map<std::string, std::size_t>& seen, std::size_t number,
               PortPolicy& policy) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) throw UsageError("not a line of the form KEY = VALUE");
    const std::string key = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    // Handled before `seen` is consulted, so that avoid-ports may be repeated, each line adding to
    // the ranges of those before it.
    if (key == kAvoidPorts) {
        const std::vector<PortRange> ranges = parsePortRanges(value);
        policy.avoid.insert(policy.avoid.end(), ranges.begin(), ranges.end());
        return;
    }
    const auto known = switches().find(key);
    if (known == switches().end()) throw UsageError("unknown key '" + key + "'");
    const auto earlier = seen.find(key);
    if (earlier != seen.end())
        throw UsageError(key + " is set on line " + std::to_string(earlier->second) + " already");
    seen[key] = number;
    try {
        policy.*(known->second) = parseSwitch(value);
    } catch (const UsageError& problem) {
        throw UsageError(key + ": " + problem.what());
    }
}

}  // namespace

std::vector<PortRange> parsePortRanges(const std::string& text) {
    std::string spaced = text;
    for (char& c : spaced) {
        if (c == ',') c = ' ';
    }
    // With commas turned to blanks, >> passes over any run of either, so "50000-50099, 51000"
    // gives two items. A range has to be written without blanks: "50000 - 50099" would be three
    // items.
    std::istringstream items(spaced);
    std::vector<PortRange> ranges;
    for (std::string item; items >> item;) ranges.push_back(parseRange(item));
    // An empty value is an error too, so "avoid-ports =" is no way to say that nothing is avoided.
    if (ranges.empty()) throw UsageError("no port or range given");
    return ranges;
}

std::vector<PortRange> joinedRanges(const std::vector<PortRange>& ranges) { return unitedRanges(ranges, {}); }

PortPolicy parsePortPolicy(const std::string& text, const std::string& path) {
    PortPolicy policy;
    std::map<std::string, std::size_t> seen;
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Without a "#", find gives npos and substr keeps the whole line.
        const std::string line = trimmed(lines[i].substr(0, lines[i].find('#')));
        if (line.empty()) continue;
        try {
            applyLine(line, seen, i + 1, policy);
        } catch (const UsageError& problem) {
            throw Failure(path + ":" + std::to_string(i + 1) + ": " + problem.what());
        }
    }
    return policy;
}

PortPolicy readPortPolicy(const std::string& path) {
    struct stat st;
    // Only a missing file means the defaults. After any other stat failure the read below is still
    // tried, so that a policy which exists but cannot be read stops the command instead of being
    // dropped silently.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return PortPolicy{};
    std::string error;
    const std::optional<std::string> text = readWholeFile(path, &error);
    if (!text) throw Failure("cannot read the port policy " + path + ": " + error);
    return parsePortPolicy(*text, path);
}

}  // namespace qeltcp
