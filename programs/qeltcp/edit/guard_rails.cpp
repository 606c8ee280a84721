// The guard rails.
#include "guard_rails.h"

#include "service_db.h"
#include "services_diff.h"
#include "services_file.h"

namespace qeltcp {

namespace {

// Builds the reasons against an edit from the file's text and the services database, and changes
// nothing itself. portRefusal takes the database's entry for the port when there is one, and scans
// the text only when there is none. instanceRefusal looks for a live line of the instance, and
// lineRefusal diffs the text against the predicted edit. Each returns at the first objection,
// quoting the name or line that stands in the way.
bool isOneOf(const std::vector<std::string>& names, const EntryLine& line) {
    for (const std::string& name : names) {
        if (line.hasName(name)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> portRefusal(uint32_t port, const std::vector<std::string>& names,
                                       const std::string& services) {
    if (port == 0) return std::string("port 0 is no port a service can listen on") + kForceHint;
    if (const std::optional<PortEntry> entry = databaseEntryOfPort(port)) {
        for (const std::string& name : names) {
            if (entry->isNamed(name)) return std::nullopt;
        }
        return "port " + std::to_string(port) + " is " + entry->name + "'s in the services database (" +
               entry->protocol + "), so two names would share it" + kForceHint;
    }
    // Keeps the first live line that qualifies. The lambda compares the parsed port itself, so the
    // result does not depend on how narrowly the needle picks lines.
    std::optional<EntryLine> holder;
    forEachEntryLineHolding(services, portNeedle(port), [&](const EntryLine& line) {
        if (!holder && !line.commentedOut && portOf(line) == port && !isOneOf(names, line)) holder = line;
    });
    if (!holder) return std::nullopt;
    return "port " + std::to_string(port) + " is held by " + quoted(*holder) +
           ", which the services database does not see; a line for the port would share it with " + holder->name +
           kForceHint;
}

std::optional<std::string> instanceRefusal(const std::string& instance, const std::string& service,
                                           const std::string& services) {
    const std::optional<EntryLine> first = liveInstanceLine(services, instance, service);
    if (!first) return std::nullopt;
    return "instance " + instance + " has a live line already, " + quoted(*first) + "; a second line of " + service +
           " would give it two. Move it instead: qeltcp change " + first->name + " " + std::to_string(portOf(*first)) +
           " " + service + " PORT" + kForceHint;
}

std::optional<std::string> lineRefusal(const std::string& what, const std::string& before, const TextEdit& edit) {
    for (const DiffHunk& hunk : diffTexts(before, edit.appliedTo(before))) {
        // Commenting a line out shows in the diff as the old line removed, so the removed side is
        // enough to find what the edit takes away.
        for (std::size_t i = 0; i < hunk.removed.size(); ++i) {
            for (EntryLine line : entryLines(hunk.removed[i])) {
                if (isInstanceLine(line)) continue;
                line.number = hunk.beforeLine + i;
                return what + " would comment out " + quoted(line) +
                       ", which is not an instance line (it has no instance comment)" + kForceHint;
            }
        }
    }
    return std::nullopt;
}

}  // namespace qeltcp
