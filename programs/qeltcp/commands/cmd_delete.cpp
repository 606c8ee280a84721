// qeltcp delete: comment out a service's tcp line.
#include "args.h"
#include "commands.h"
#include "edit_call.h"
#include "edit_flow.h"
#include "records.h"
#include "service_db.h"
#include "services_file.h"
#include "value_checks.h"

namespace qeltcp {
namespace {

// The name is gone already: no live tcp line of it in the file, and no tcp
// entry in the services database.
bool alreadyGone(const std::string& services, const std::string& service) {
    // The database is asked first, and a tcp entry there settles it: the name is not gone,
    // whatever the file's lines say. Only without one are the lines looked at.
    if (databasePort(service, "tcp")) return false;
    bool live = false;
    forEachEntryLine(services, [&](const EntryLine& line) {
        // A commented-out line or one of another protocol does not count, so a name left with only
        // a udp line is gone here. One match is enough, as later lines cannot set live back to
        // false.
        live = live || (!line.commentedOut && line.isTcp() && line.hasName(service));
    });
    return !live;
}

}  // namespace

int deleteCommand(const CommandArgs& parsed, Session& session) {
    const std::string service = checkServiceName("service name", parsed.operand(0));
    const bool force = parsed.has(kForce);
    if (parsed.has(kDryRun)) session.startDryRun();
    if (parsed.has(kClean)) session.cleanCopies();
    session.require({caproiftcp::text::Operation::kDelete});

    Ending start;
    start.command = "delete";
    start.words = {"delete", service};
    // Read back from the session, so this has to stay below startDryRun.
    start.dryRun = session.dryRun();
    return runAttempts<Ending>(session, start,
                               [&](const std::string& services, Ending& end) -> std::optional<TransientCause> {
                                   // Checked inside the attempt, on the services text handed to
                                   // it, so that each attempt judges the file it works on and not
                                   // an earlier reading.
                                   if (alreadyGone(services, service)) {
                                       end.status = Status::kAlready;
                                       end.message = service +
                                                     " has no live tcp line in /etc/services and no tcp entry in the "
                                                     "services database: there is nothing to delete";
                                       // No transient cause is returned, as there is nothing to
                                       // wait for: the outcome is already in end.
                                       return std::nullopt;
                                   }
                                   // The name is the only field filled in: the port is not asked
                                   // for on the command line, and none is set here.
                                   tcpipRecord record = emptyRecord();
                                   setField(record.serviceName, service);
                                   return attemptDelete(session, services, end, deleteEdit(record, start.words), force);
                               });
}

}  // namespace qeltcp
