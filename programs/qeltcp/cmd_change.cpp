// qeltcp change: move an instance's line to another name or port.
#include "args.h"
#include "calls.h"
#include "commands.h"
#include "ephemeral.h"
#include "services_file.h"
#include "values.h"

namespace qeltcp {
namespace {

struct NewComment {
    std::string instance;
    bool suppressed;
};

// Without --instance the new line keeps the present line's comment: its
// instance name, or no comment at all. The present line is the one tcp
// line of the old name and port; without exactly one, nothing is appended
// anyway.
NewComment commentFromPresentLine(const std::string& service, uint32_t port, bool suppressed) {
    std::string error;
    const auto lines = readServicesLines(&error);
    if (!lines) return {"", suppressed};
    std::vector<EntryLine> present;
    for (const EntryLine& line : entryLinesNamed(*lines, service)) {
        if (isLiveTcpLine(line, port)) present.push_back(line);
    }
    if (present.size() != 1) return {"", suppressed};
    const std::optional<std::string> instance = instanceOfComment(present[0].text);
    if (!instance) return {"", true};
    return {*instance, suppressed};
}

}  // namespace

int changeCommand(const CommandArgs& parsed, Session& session) {
    const std::string oldService = checkServiceName("old service name", parsed.operand(0));
    const uint32_t oldPort = parsePort("old port", parsed.operand(1));
    const std::string newService = checkServiceName("new service name", parsed.operand(2));
    const uint32_t newPort = parsePort("new port", parsed.operand(3));
    const std::optional<std::string> instance = parsed.value("instance");
    if (instance) checkInstanceName(*instance);
    if (parsed.has("dry-run")) session.startDryRun();

    const NewComment comment = instance ? NewComment{*instance, parsed.has("no-comment")}
                                        : commentFromPresentLine(oldService, oldPort,
                                                                 parsed.has("no-comment"));
    tcpipRecord oldRecord = emptyRecord();
    setField(oldRecord.serviceName, oldService);
    oldRecord.port = oldPort;
    tcpipRecord newRecord = emptyRecord();
    setField(newRecord.serviceName, newService);
    newRecord.port = newPort;
    setField(newRecord.instanceName, comment.instance);
    newRecord.suppressComment = comment.suppressed ? 1 : 0;

    Words words = {"change", oldService, std::to_string(oldPort), newService,
                   std::to_string(newPort)};
    if (!comment.instance.empty()) words.insert(words.end(), {"--instance", comment.instance});
    if (comment.suppressed) words.push_back("--no-comment");
    CallReport report = callChange(session, oldRecord, newRecord, words);
    if (report.outcome() == caproiftcp::text::Outcome::kDone) {
        if (auto notice = ephemeralNotice(newPort)) report.notices.push_back(*notice);
    }
    session.print(report);
    return session.finish(endingOfCall(report));
}

}  // namespace qeltcp
