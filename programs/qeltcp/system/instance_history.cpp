// The instances' earlier lines.
#include "instance_history.h"

#include <algorithm>
#include <set>

#include "common/proposed_ports.h"

namespace qeltcp {
namespace {

// A commented-out instance line whose port gen could propose, and its instance.
std::optional<std::string> formerInstance(const EntryLine& line) {
    // All three tests must pass, so a line whose port gen would not propose never counts as
    // history, even when it is a commented-out instance line.
    if (!line.commentedOut || !isInstanceLine(line) || !caproiftcp::isProposedPort(portOf(line))) {
        return std::nullopt;
    }
    return instanceOfComment(line.text);
}

}  // namespace

std::optional<EntryLine> previousLine(const std::string& services, const std::string& instance) {
    std::optional<EntryLine> found;
    forEachEntryLine(services, [&](const EntryLine& line) {
        // An empty optional never equals a string, so lines that are no former instance's drop out
        // here. Each match overwrites the one before, which leaves the last in the file.
        if (formerInstance(line) == instance) found = line;
    });
    return found;
}

std::vector<PortRange> freedPortRanges(const std::string& services, const std::string& instance) {
    std::set<uint32_t> live;
    std::vector<uint32_t> freed;
    forEachEntryLine(services, [&](const EntryLine& line) {
        // Every live line counts, whatever its name or protocol.
        if (!line.commentedOut) live.insert(portOf(line));
        const std::optional<std::string> former = formerInstance(line);
        if (former && *former != instance) freed.push_back(portOf(line));
    });
    // This waits until the whole file is read, since a live line may follow the commented-out one
    // with its port: a "#" line on 50001 and a later live line on 50001 leave 50001 out.
    // Duplicates may remain, as rangesOf removes them.
    freed.erase(std::remove_if(freed.begin(), freed.end(), [&](uint32_t port) { return live.count(port) > 0; }),
                freed.end());
    return rangesOf(std::move(freed));
}

}  // namespace qeltcp
