// What the services database answers for the lines of /etc/services, read
// in one pass over the database (getservent) rather than one lookup for
// each line: a file of 100,000 lines is listed in one read.
//
// The database and the file can disagree. The C library cuts a line at
// its first "#", so "qelcdb#1 50003/tcp" is the name "qelcdb" without a
// port to it and no entry at all; a later line of a name that an earlier
// line has already given under the same protocol is never the answer.
// qeltcp calls a line registered only when the database answers its name
// with its port.
#ifndef QELTCP_DATABASE_VIEW_H
#define QELTCP_DATABASE_VIEW_H

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <utility>

#include "services_file.h"

namespace qeltcp {

class DatabaseView {
public:
    // The database's entries now, of the names (or aliases) in `names`
    // alone: a large database is read through once, and held only for the
    // few names that are asked about.
    static DatabaseView read(const std::set<std::string>& names);

    // The port that the database gives `name` (or an alias) under
    // `protocol`: that of its first entry, as getservbyname answers; one of
    // the names it was read for.
    std::optional<uint32_t> port(const std::string& name, const std::string& protocol) const;

    // Why the database does not answer the line's name with the line's
    // port, in words; nullopt when it does. A commented-out line is never
    // the answer, and gets no reason.
    std::optional<std::string> unseenBecause(const EntryLine& line) const;

private:
    void add(const std::string& name, const std::string& protocol, uint32_t port);

    std::map<std::pair<std::string, std::string>, uint32_t> first_;
};

}  // namespace qeltcp

#endif
