// The drop-in's text, and its reading.
#include "reserve_drop_in.h"

#include "port_list.h"
#include "text_file.h"

namespace qeltcp {
namespace {

// The comment line that records the instance ports.
constexpr const char kRecord[] = "# instance ports:";

// The key of a "key = value" line as sysctl.d reads it: "-" in front makes
// a failure to set it no error, and "/" may stand for ".".
std::string keyOf(std::string key) {
    if (!key.empty() && key[0] == '-') key.erase(0, 1);
    for (char& c : key) {
        if (c == '/') c = '.';
    }
    return trimmed(key);
}

}  // namespace

// One pass over the lines; a later setting line replaces an earlier one together with its
// well-formed flag.
DropIn parseDropIn(const std::string& text) {
    DropIn dropIn;
    forEachLine(text, [&](std::string_view view) {
        const std::string line = trimmed(std::string(view));
        // This test has to come before comments are skipped, since the record itself starts with
        // "#". The - 1 leaves out the array's terminating null.
        if (line.compare(0, sizeof kRecord - 1, kRecord) == 0) {
            bool wellFormed = true;
            std::vector<PortRange> ports = parsePortList(line.substr(sizeof kRecord - 1), &wellFormed);
            // A record with a bad item is not taken even in part, so reservedAfter never subtracts
            // half a list.
            if (wellFormed) dropIn.instancePorts = std::move(ports);
            return;
        }
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || keyOf(line.substr(0, equals)) != kReservedPortsKey) return;
        dropIn.setting = parsePortList(line.substr(equals + 1), &dropIn.settingWellFormed);
    });
    return dropIn;
}

// parseDropIn reads both lists back. An empty one is written as an empty value, which reads back
// as a present but empty list, not as nullopt.
std::string dropInText(const std::vector<PortRange>& setting, const std::vector<PortRange>& instancePorts) {
    return std::string(
               "# Written by qeltcp reserve, which writes it again each time it runs.\n"
               "# The ports of the live instance lines of /etc/services, reserved so\n"
               "# that no outgoing connection takes one before its instance listens,\n"
               "# and the ports that were reserved besides when it was written: the\n"
               "# kernel takes the list whole, and the last file to set it counts.\n") +
           kRecord + " " + portListText(instancePorts) + "\n" + kReservedPortsKey + " = " + portListText(setting) +
           "\n";
}

// The old instance ports come off first and the live ones go on last, so a port in both stays
// reserved. With 8080,50000-50001 running, 50000-50001 recorded and 50001-50002 live, 8080 is kept
// and the result is 8080,50001-50002.
std::vector<PortRange> reservedAfter(const std::vector<PortRange>& running, const std::optional<DropIn>& old,
                                     const std::vector<PortRange>& live) {
    std::vector<PortRange> kept = running;
    if (old && old->instancePorts) kept = rangesWithout(running, *old->instancePorts);
    return unitedRanges(kept, live);
}

}  // namespace qeltcp
