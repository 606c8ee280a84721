// Finding the lost instance lines.
#include "lost_lines.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/services_paths.h"
#include "service_db.h"
#include "text_file.h"

namespace qeltcp {
namespace {

// The line's name and port, by which a file holds it or not.
struct Key {
    // The instance is not part of the key: two lines with the same name and port are one, even if
    // their comments name different instances.
    std::string name;
    uint32_t port;
    bool operator==(const Key& other) const { return name == other.name && port == other.port; }
};

Key keyOf(const EntryLine& line) { return {line.name, portOf(line)}; }

// Whether the text has a tcp line of the name and port, live or commented out.
bool holds(const std::vector<EntryLine>& lines, const Key& key) {
    // commentedOut is deliberately not tested, since a line that is only commented out was
    // retired, not lost. A udp line of the same name and port doesn't count.
    return std::any_of(lines.begin(), lines.end(), [&](const EntryLine& line) {
        return line.isTcp() && line.hasName(key.name) && line.hasPortNumber(key.port);
    });
}

// The file's instance lines, each name and port once: its last live line,
// else its last line.
std::vector<LostLine> instanceLinesOf(const EarlierFile& file) {
    std::vector<LostLine> found;
    for (const EntryLine& line : entryLines(file.text)) {
        if (!isInstanceLine(line)) continue;
        const Key key = keyOf(line);
        auto same =
            std::find_if(found.begin(), found.end(), [&](const LostLine& seen) { return keyOf(seen.line) == key; });
        // The dereference relies on isInstanceLine having accepted the line, which therefore has
        // an instance in its comment.
        const LostLine lost{file.path, line, *instanceOfComment(line.text), !line.commentedOut};
        // A later line replaces the earlier one unless that would put a commented-out line over a
        // live one. Live then "#" keeps the live line; "#" then live, or two of a kind, keep the
        // later. The replacement takes the first one's place in the result.
        if (same == found.end()) {
            found.push_back(lost);
        } else if (lost.live || !same->live) {
            *same = lost;
        }
    }
    return found;
}

}  // namespace

// This order matters beyond messages only when modification times are equal, as readEarlierFiles
// sorts by time.
std::vector<std::string> earlierServicesPaths() {
    return {caproiftcp::kServicesDpkgOldPath, caproiftcp::kServicesDpkgBakPath, caproiftcp::kServicesUcfOldPath,
            caproiftcp::kServicesBackupPath};
}

std::vector<EarlierFile> readEarlierFiles(const std::vector<std::string>& paths, std::vector<std::string>* unreadable) {
    std::vector<EarlierFile> files;
    for (const std::string& path : paths) {
        struct stat st;
        // Only ENOENT passes silently. Any other failure, including a file that goes away between
        // stat and the read, is reported in `unreadable`, which must not be null.
        if (stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) unreadable->push_back(path + ": " + std::strerror(errno));
            continue;
        }
        std::string error;
        std::optional<std::string> text = readWholeFile(path, &error);
        if (!text) {
            unreadable->push_back(path + ": " + error);
            continue;
        }
        // Whole nanoseconds keep files written within the same second in order: 1 s and 5 ns
        // become 1000000005.
        const int64_t modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        files.push_back({path, std::move(*text), modified});
    }
    // Newest first is what lostLines relies on. The sort is stable, so files with equal times stay
    // in the order of `paths`.
    std::stable_sort(files.begin(), files.end(),
                     [](const EarlierFile& a, const EarlierFile& b) { return a.modified > b.modified; });
    return files;
}

std::vector<LostLine> lostLines(const std::string& current, const std::vector<EarlierFile>& earlier) {
    const std::vector<EntryLine> now = entryLines(current);
    std::vector<LostLine> lost;
    std::vector<Key> seen;
    for (const EarlierFile& file : earlier) {
        for (const LostLine& line : instanceLinesOf(file)) {
            const Key key = keyOf(line.line);
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            // The key is settled by the newest file that has it, and older files are not asked
            // again. If the newest holds "#qelcdb1 50001/tcp" and an older one holds it live, the
            // result is one lost line with live false, so the older copy can't bring back a line
            // that was commented out since.
            seen.push_back(key);
            if (!holds(now, key)) lost.push_back(line);
        }
    }
    return lost;
}

// `current` is parsed anew on each call, so the answer follows a text that has changed since
// lostLines ran.
bool isLost(const LostLine& lost, const std::string& current) { return !holds(entryLines(current), keyOf(lost.line)); }

std::optional<std::string> whyNotRecoverable(const LostLine& lost, const std::string& current) {
    const std::string& name = lost.line.name;
    const uint32_t port = portOf(lost.line);
    const std::string portText = std::to_string(port);
    // The first obstacle found is the one returned. The instance's own live line comes first, and
    // it blocks the lost line even when name and port are both free.
    if (const std::optional<EntryLine> line = liveInstanceLine(current, lost.instance)) {
        return lost.instance + " has a line now, " + quoted(*line);
    }
    for (const EntryLine& line : entryLines(current)) {
        if (line.commentedOut) continue;
        // For a lost qelcdb1 50001/tcp, a live qelcdb1 50002/tcp stops it here. A udp line of the
        // same name doesn't, as one name may have a port for each protocol.
        if (line.isTcp() && line.hasName(name) && !line.hasPortNumber(port)) {
            return name + " is on port " + std::to_string(portOf(line)) + " now, " + quoted(line);
        }
        // The protocol is not tested here, so another name's live 50001/udp also blocks 50001/tcp.
        if (!line.hasName(name) && line.hasPortNumber(port)) {
            return "port " + portText + " is " + line.name + "'s now, " + quoted(line);
        }
    }
    // The database is asked after the text, so that a conflict visible in `current` is reported
    // with its line quoted. The same name on the same port is no obstacle in either check.
    if (const std::optional<uint32_t> now = databasePort(name, "tcp"); now && *now != port) {
        return name + " is on port " + std::to_string(*now) + " now, in the services database";
    }
    if (const std::optional<PortEntry> entry = databaseEntryOfPort(port); entry && !entry->isNamed(name)) {
        return "port " + portText + " is " + entry->name + "'s now, in the services database (" + entry->protocol + ")";
    }
    return std::nullopt;
}

std::string lostLineName(const LostLine& lost) {
    return lost.line.name + " " + std::to_string(portOf(lost.line)) + "/tcp (" + lost.instance + ")";
}

}  // namespace qeltcp
