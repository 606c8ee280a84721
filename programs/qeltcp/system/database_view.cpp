// The services database in one pass.
#include "database_view.h"

#include <netdb.h>

#include "common/service_port.h"

namespace qeltcp {

// Reads the services database once, keeps the ports of the wanted names, and then explains from
// that map why a line of the file is not what the database answers. The names given to read must
// include those of the lines asked about later, since a name left out looks the same as one the
// database lacks. With no names the database is not opened at all.
DatabaseView DatabaseView::read(const std::set<std::string>& names) {
    DatabaseView view;
    if (names.empty()) return view;
    const auto wanted = [&names](const char* name) { return names.count(name) != 0; };
    setservent(0);
    while (const servent* entry = getservent()) {
        if (entry->s_name == nullptr || entry->s_proto == nullptr) continue;
        const uint32_t port = caproiftcp::hostPort(*entry);
        if (wanted(entry->s_name)) view.add(entry->s_name, entry->s_proto, port);
        for (char** alias = entry->s_aliases; alias != nullptr && *alias != nullptr; ++alias) {
            if (wanted(*alias)) view.add(*alias, entry->s_proto, port);
        }
    }
    endservent();
    return view;
}

void DatabaseView::add(const std::string& name, const std::string& protocol, uint32_t port) {
    // emplace leaves an existing key alone, so the first entry of a name and protocol wins: 50001
    // followed by 50002 stays 50001.
    first_.emplace(std::make_pair(name, protocol), port);
}

std::optional<uint32_t> DatabaseView::port(const std::string& name, const std::string& protocol) const {
    const auto found = first_.find({name, protocol});
    if (found == first_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> DatabaseView::unseenBecause(const EntryLine& line) const {
    if (line.commentedOut) return std::nullopt;
    const uint32_t linePort = portOf(line);
    const std::optional<uint32_t> answer = port(line.name, line.proto);
    if (answer && *answer == linePort) return std::nullopt;
    // Looked at before the other reasons, because a "#" in the name explains the mismatch whatever
    // the database answered. For "qelcdb#1" the part before it is "qelcdb"; for "#x" it is empty.
    const std::size_t hash = line.name.find('#');
    if (hash != std::string::npos) {
        const std::string before = line.name.substr(0, hash);
        return "the C library cuts the line at its \"#\"" +
               (before.empty() ? std::string(" and finds no name in it")
                               : ", so it reads the name " + before + " without a port");
    }
    // Reached only with a port that differs from the line's, as an equal one returned above.
    if (answer) {
        return "the services database answers " + line.name + "/" + line.proto + " with port " +
               std::to_string(*answer) + ", from a line before this one";
    }
    return "the services database has no entry " + line.name + "/" + line.proto + " from it";
}

}  // namespace qeltcp
