// qeltcp gen: a free service name and port for an instance.
#include "args.h"
#include "commands.h"
#include "ephemeral_notice.h"
#include "lookups.h"
#include "proposal.h"
#include "range_options.h"
#include "services_file.h"
#include "value_checks.h"

namespace qeltcp {

// The operand and options are parsed before the services file is read, and the proposal is made
// against that one reading.
int genCommand(const CommandArgs& parsed, Session& session) {
    const std::string instance = checkInstanceName(parsed.operand(0));
    const RangeRequest ranges = rangeRequestOf(parsed, false);
    const PolicyRequest policy = policyRequestOf(parsed);

    const std::string services = servicesText(
        "the services database cannot answer from it, so every name and port would "
        "look free");
    tcpipRecord record = emptyRecord();
    setField(record.instanceName, instance);
    CallReport report = propose(session, record, ranges, policy, services).gen;
    // The port is looked at only after a done outcome, when the record holds a proposed one. The
    // notice has to join the report before it is printed.
    if (report.outcome() == caproiftcp::text::Outcome::kDone) {
        if (auto notice = ephemeralNotice(record.port)) report.notices.push_back(*notice);
    }
    session.print(report);
    Ending end = endingOfCall(report);
    // This note goes on the ending, which exists only now, and so comes out with finish and not
    // with the report printed above.
    noteUnusualName(end, "instance name", instance);
    return session.finish(end);
}

}  // namespace qeltcp
