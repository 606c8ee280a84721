// Instance lines lost to an upgrade of the services file's package. The
// copy command never drops a line, so an instance line is lost only when
// something else replaced /etc/services: the package manager, installing
// the distribution's new file, keeps the administrator's beside it
// (services.dpkg-old, .dpkg-bak, .ucf-old), and the copy command's
// backup (services-) may hold the file as it was before. A line of those
// that /etc/services holds neither live nor commented out is lost; one
// that it holds commented out is history. The doctor's check and
// qeltcp recover judge by this one reading.
#ifndef QELTCP_LOST_LINES_H
#define QELTCP_LOST_LINES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services_file.h"

namespace qeltcp {

// The earlier services files looked in by default, in the order in which
// they are named to people.
std::vector<std::string> earlierServicesPaths();

// An earlier services file, read.
struct EarlierFile {
    std::string path;
    std::string text;
    int64_t modified = 0;  // its modification time, in nanoseconds
};

// The files of `paths` that are there, read, the last written first. One
// that is there but cannot be read goes into `unreadable` as "PATH: why";
// a missing one is passed over.
std::vector<EarlierFile> readEarlierFiles(const std::vector<std::string>& paths, std::vector<std::string>* unreadable);

struct LostLine {
    std::string file;      // the earlier file whose line this is
    EntryLine line;        // as it stands there
    std::string instance;  // from its instance comment
    bool live = false;     // not commented out there: qeltcp recover adds it again
};

// The instance lines of the earlier files for whose name and port
// `current` has no tcp line, live or commented out. Each name and port
// counts once, as the last written file that has it holds it (live when
// a line of it there is): a newer file knows better whether the line was
// commented out since. Newest file first, in each in file order.
std::vector<LostLine> lostLines(const std::string& current, const std::vector<EarlierFile>& earlier);

// Whether `current` still has no tcp line of the lost line's name and port.
bool isLost(const LostLine& lost, const std::string& current);

// Why a lost line cannot go back as it was into `current`: its instance
// has a live line now, its name is on another port now, or its port is
// another name's, by the live lines of `current` (a dry run's prediction)
// and by the services database; nullopt when it can.
std::optional<std::string> whyNotRecoverable(const LostLine& lost, const std::string& current);

// "qelcdb1 50001/tcp (db1)", as messages name a lost line.
std::string lostLineName(const LostLine& lost);

}  // namespace qeltcp

#endif
