// qeltcp setup: the whole job for a new instance in one command: generate
// a name and port, verify them, add the line, and show it.
#include "args.h"
#include "calls.h"
#include "commands.h"
#include "ephemeral.h"
#include "range_options.h"
#include "services_file.h"
#include "text_file.h"
#include "values.h"

namespace qeltcp {
namespace {

using caproiftcp::text::Outcome;

// The instance's tcp line in /etc/services now: the last one of its name
// and port that is not commented out.
std::optional<EntryLine> presentLine(const std::optional<std::string>& services,
                                     const std::string& service, uint32_t port) {
    if (!services) return std::nullopt;
    std::optional<EntryLine> found;
    for (const EntryLine& line : entryLinesNamed(splitLines(*services), service)) {
        if (isLiveTcpLine(line, port)) found = line;
    }
    return found;
}

// Prints the step's report; false when it did not succeed, which ends setup.
bool stepDone(Session& session, const CallReport& report, SetupReport& summary) {
    session.print(report);
    if (report.outcome() == Outcome::kDone) return true;
    summary.outcome = report.outcome();
    summary.end.status = statusOfCall(report);
    summary.stoppedAt = caproiftcp::text::operationName(report.operation);
    return false;
}

void runSteps(Session& session, const RangeRequest& ranges, bool noComment,
              SetupReport& summary) {
    std::string origin;
    RangeList list = buildRangeList(ranges, &origin);
    tcpipRecord record = emptyRecord();
    setField(record.instanceName, summary.instanceName);
    record.suppressComment = noComment ? 1 : 0;
    if (!stepDone(session, callGen(session, record, list, {"gen", summary.instanceName}, origin),
                  summary)) {
        return;
    }
    const std::string service = fieldText(record.serviceName);
    const std::string port = std::to_string(record.port);
    if (!stepDone(session, callVerify(session, record, list, {"verify", service, port}, origin),
                  summary)) {
        return;
    }
    Words words = {"add", summary.instanceName, service, port};
    if (noComment) words.push_back("--no-comment");
    const CallReport added = callAdd(session, record, words);
    if (!stepDone(session, added, summary)) return;
    summary.line = presentLine(added.servicesAfter, service, record.port);
    if (auto notice = ephemeralNotice(record.port)) summary.end.notices.push_back(*notice);
}

}  // namespace

int setupCommand(const CommandArgs& parsed, Session& session) {
    SetupReport summary;
    summary.end.command = "setup";
    summary.instanceName = checkInstanceName(parsed.operand(0));
    summary.end.words = {"setup", summary.instanceName};
    const RangeRequest ranges = rangeRequestOf(parsed, true);
    if (parsed.has("dry-run")) session.startDryRun();
    summary.end.dryRun = session.dryRun();
    session.require({caproiftcp::text::Operation::kGen, caproiftcp::text::Operation::kVerify,
                     caproiftcp::text::Operation::kAdd});

    runSteps(session, ranges, parsed.has("no-comment"), summary);
    if (summary.line) summary.end.changed = true;
    return session.finish(summary);
}

}  // namespace qeltcp
