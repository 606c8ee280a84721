// qeltcp add: the instance's line into /etc/services.
#include "args.h"
#include "calls.h"
#include "commands.h"
#include "ephemeral.h"
#include "values.h"

namespace qeltcp {

int addCommand(const CommandArgs& parsed, Session& session) {
    const std::string instance = checkInstanceName(parsed.operand(0));
    const std::string service = checkServiceName("service name", parsed.operand(1));
    const uint32_t port = parsePort("port", parsed.operand(2));
    if (parsed.has("dry-run")) session.startDryRun();

    tcpipRecord record = emptyRecord();
    setField(record.instanceName, instance);
    setField(record.serviceName, service);
    record.port = port;
    record.suppressComment = parsed.has("no-comment") ? 1 : 0;
    Words words = {"add", instance, service, std::to_string(port)};
    if (record.suppressComment != 0) words.push_back("--no-comment");
    CallReport report = callAdd(session, record, words);
    if (report.outcome() == caproiftcp::text::Outcome::kDone) {
        if (auto notice = ephemeralNotice(port)) report.notices.push_back(*notice);
    }
    session.print(report);
    return session.finish(endingOfCall(report));
}

}  // namespace qeltcp
