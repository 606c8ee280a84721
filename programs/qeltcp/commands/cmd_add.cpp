// qeltcp add: the instance's line into /etc/services.
#include "args.h"
#include "commands.h"
#include "edit_call.h"
#include "edit_flow.h"
#include "records.h"
#include "value_checks.h"

namespace qeltcp {

// Adds a line by describing it twice: as a record wrapped by addEdit, which is the edit to make,
// and as an Install, which gives attemptInstall the name, port and force flag to work with. The
// operands are checked before the session is touched, and runAttempts then supplies the services
// text for each attempt.
int addCommand(const CommandArgs& parsed, Session& session) {
    const std::string instance = checkInstanceName(parsed.operand(0));
    const std::string service = checkNewServiceName("service name", parsed.operand(1));
    const uint32_t port = parsePort("port", parsed.operand(2));
    if (parsed.has(kDryRun)) session.startDryRun();
    if (parsed.has(kClean)) session.cleanCopies();
    session.require({caproiftcp::text::Operation::kAdd});

    tcpipRecord record = emptyRecord();
    setField(record.instanceName, instance);
    setField(record.serviceName, service);
    record.port = port;
    record.suppressComment = parsed.has(kNoComment) ? 1 : 0;
    Words words = {"add", instance, service, std::to_string(port)};
    if (record.suppressComment != 0) words.push_back("--no-comment");

    Ending start;
    start.command = "add";
    start.words = words;
    start.dryRun = session.dryRun();
    // Put on `start`, outside the attempt function, so repeated attempts do not add the notice
    // again.
    noteUnusualName(start, "service name", service);
    // The instance name goes in only when the line is to carry a comment, in step with
    // suppressComment in the record.
    const Install install{"add", service, port, "", parsed.has(kForce), record.suppressComment != 0 ? "" : instance};
    return runAttempts<Ending>(session, start, [&](const std::string& services, Ending& end) {
        return attemptInstall(session, services, end, install, addEdit(record, words));
    });
}

}  // namespace qeltcp
