// qeltcp verify: the verdict on a service name and port.
#include "args.h"
#include "commands.h"
#include "ephemeral_notice.h"
#include "lookups.h"
#include "range_options.h"
#include "services_file.h"
#include "value_checks.h"

namespace qeltcp {

int verifyCommand(const CommandArgs& parsed, Session& session) {
    const std::string service = checkNewServiceName("service name", parsed.operand(0));
    const uint32_t port = parsePort("port", parsed.operand(1));
    const RangeRequest ranges = rangeRequestOf(parsed, false);

    // The returned text is dropped: the call stands here for its check alone, ahead of the plug-in
    // call, whose verdict would mean nothing without a usable file.
    servicesText(
        "the services database cannot answer from it, so every name and port would "
        "look free");
    std::string origin;
    // Fills origin as well as the list; callVerify takes both, so this has to come first.
    RangeList list = buildRangeList(ranges, nullptr, &origin);
    tcpipRecord record = emptyRecord();
    setField(record.serviceName, service);
    record.port = port;
    CallReport report = callVerify(session, record, list, {"verify", service, std::to_string(port)}, origin);
    // Only a port that passed gets the ephemeral notice, and it must join the report before print.
    if (report.outcome() == caproiftcp::text::Outcome::kDone) {
        if (auto notice = ephemeralNotice(port)) report.notices.push_back(*notice);
    }
    session.print(report);
    return session.finish(endingOfCall(report));
}

}  // namespace qeltcp
