// qeltcp show: a service's lines in /etc/services, commented out or not,
// and what the services database answers for it.
#include "args.h"
#include "commands.h"
#include "database_view.h"
#include "errors.h"
#include "service_db.h"
#include "services_file.h"
#include "text_file.h"
#include "value_checks.h"

namespace qeltcp {

// The file and the services database are asked separately and may disagree, so each line is stored
// with what unseenBecause gives for it, beside the tcp and udp answers.
int showCommand(const CommandArgs& parsed, Session& session) {
    ShowReport report;
    report.end.command = "show";
    report.serviceName = checkServiceName("service name", parsed.operand(0));

    std::string error;
    const std::optional<std::string> text = readWholeFile(kServicesPath, &error);
    // Only a failed read throws; an empty file is still text and goes on to a report without
    // lines.
    if (!text) throw Failure(std::string("cannot read ") + kServicesPath + ": " + error);
    const DatabaseView database = DatabaseView::read({report.serviceName});
    forEachEntryLineHolding(*text, report.serviceName, [&](const EntryLine& line) {
        if (line.hasName(report.serviceName)) report.lines.push_back({line, database.unseenBecause(line)});
    });
    report.tcpPort = databasePort(report.serviceName, "tcp");
    report.udpPort = databasePort(report.serviceName, "udp");
    report.end.words = {"show", report.serviceName};
    // A name that is not found still yields a full report; only its status turns to refused.
    report.end.status = report.found() ? Status::kDone : Status::kRefused;
    return session.finish(report);
}

}  // namespace qeltcp
