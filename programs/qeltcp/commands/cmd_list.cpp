// qeltcp list: every instance line of /etc/services, live and commented
// out, and whether the services database sees each.
#include "args.h"
#include <set>

#include "commands.h"
#include "database_view.h"
#include "services_file.h"

namespace qeltcp {

int listCommand(const CommandArgs& /*parsed*/, Session& session) {
    ListReport report;
    report.end.command = "list";
    report.end.words = {"list"};
    std::vector<EntryLine> lines;
    std::set<std::string> names;
    for (const EntryLine& line : entryLines(servicesText())) {
        if (!isInstanceLine(line)) continue;
        lines.push_back(line);
        names.insert(line.name);
    }
    const DatabaseView database = DatabaseView::read(names);
    for (const EntryLine& line : lines) {
        report.lines.push_back({*instanceOfComment(line.text), {line, database.unseenBecause(line)}});
    }
    return session.finish(report);
}

}  // namespace qeltcp
