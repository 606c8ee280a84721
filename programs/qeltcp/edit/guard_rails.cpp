// The guard rails.
#include "guard_rails.h"

#include "service_db.h"
#include "services_diff.h"
#include "services_file.h"

namespace qeltcp {

std::optional<std::string> portRefusal(uint32_t port, const std::vector<std::string>& names) {
    if (port == 0) return std::string("port 0 is no port a service can listen on") + kForceHint;
    const std::optional<PortEntry> entry = databaseEntryOfPort(port);
    if (!entry) return std::nullopt;
    for (const std::string& name : names) {
        if (entry->isNamed(name)) return std::nullopt;
    }
    return "port " + std::to_string(port) + " is " + entry->name + "'s in the services database (" + entry->protocol +
           "), so two names would share it" + kForceHint;
}

std::optional<std::string> lineRefusal(const std::string& what, const std::string& before, const TextEdit& edit) {
    for (const DiffHunk& hunk : diffTexts(before, edit.appliedTo(before))) {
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
