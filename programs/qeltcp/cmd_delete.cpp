// qeltcp delete: comment out a service's tcp line.
#include "args.h"
#include "calls.h"
#include "commands.h"
#include "values.h"

namespace qeltcp {

// Comments out a service's line with a single callDelete: the checked name alone fills an
// otherwise empty record, and the call's report is printed before its ending becomes the exit
// status.
int deleteCommand(const CommandArgs& parsed, Session& session) {
    const std::string service = checkServiceName("service name", parsed.operand(0));
    if (parsed.has("dry-run")) session.startDryRun();

    tcpipRecord record = emptyRecord();
    setField(record.serviceName, service);
    const CallReport report = callDelete(session, record, {"delete", service});
    session.print(report);
    return session.finish(endingOfCall(report));
}

}  // namespace qeltcp
