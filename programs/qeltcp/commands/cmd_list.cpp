// qeltcp list: every instance line of /etc/services, live and commented out.
#include "args.h"
#include "commands.h"
#include "services_file.h"

namespace qeltcp {

int listCommand(const CommandArgs& /*parsed*/, Session& session) {
    session.requireNamedPlugin();
    ListReport report;
    report.end.command = "list";
    report.end.words = {"list"};
    for (const EntryLine& line : entryLines(servicesText())) {
        if (!isInstanceLine(line)) continue;
        report.lines.push_back({*instanceOfComment(line.text), line});
    }
    return session.finish(report);
}

}  // namespace qeltcp
