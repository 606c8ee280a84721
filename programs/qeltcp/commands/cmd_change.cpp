// qeltcp change: move an instance's line to another name or port.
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

struct Pair {
    std::string service;
    uint32_t port;
};

struct NewComment {
    std::string instance;
    bool suppressed;
};

// The live tcp lines of the pair, as the plug-in's change counts them.
std::vector<EntryLine> liveLines(const std::vector<EntryLine>& lines, const Pair& pair) {
    std::vector<EntryLine> found;
    for (const EntryLine& line : lines) {
        if (line.hasName(pair.service) && isLiveTcpLine(line, pair.port)) found.push_back(line);
    }
    return found;
}

// Without --instance the new line keeps the present line's comment: its
// instance name, or no comment at all. The present line is the one tcp
// line of the old name and port; without exactly one, nothing is appended
// anyway.
NewComment commentFromPresentLine(const std::vector<EntryLine>& lines, const Pair& old, bool suppressed) {
    const std::vector<EntryLine> present = liveLines(lines, old);
    if (present.size() != 1) return {"", suppressed};
    const std::optional<std::string> instance = instanceOfComment(present[0].text);
    if (!instance) return {"", true};
    return {*instance, suppressed};
}

// The change is in place already: the database gives the new name the new
// port, the file has that line once, and no live line of the old pair is
// left (or old and new are one pair).
std::optional<std::string> alreadyMoved(const std::vector<EntryLine>& lines, const Pair& old, const Pair& wanted) {
    if (databasePort(wanted.service, "tcp") != wanted.port) return std::nullopt;
    const bool same = old.service == wanted.service && old.port == wanted.port;
    const std::vector<EntryLine> now = liveLines(lines, wanted);
    if (!same && (now.size() != 1 || !liveLines(lines, old).empty())) return std::nullopt;
    std::string where = now.size() == 1 ? " (" + quoted(now[0]) + ")" : "";
    return wanted.service + " is on port " + std::to_string(wanted.port) + " already" + where +
           (same ? "" : ", and no live line of " + old.service + " on " + std::to_string(old.port) + " is left");
}

}  // namespace

int changeCommand(const CommandArgs& parsed, Session& session) {
    const Pair old{checkServiceName("old service name", parsed.operand(0)), parsePort("old port", parsed.operand(1))};
    const Pair wanted{checkNewServiceName("new service name", parsed.operand(2)),
                      parsePort("new port", parsed.operand(3))};
    const std::optional<std::string> instance = parsed.value(kInstance);
    if (instance) checkInstanceName(*instance);
    if (parsed.has(kDryRun)) session.startDryRun();
    if (parsed.has(kClean)) session.cleanCopies();
    session.require({caproiftcp::text::Operation::kChange});

    Ending start;
    start.command = "change";
    start.words = {"change", old.service, std::to_string(old.port), wanted.service, std::to_string(wanted.port)};
    start.dryRun = session.dryRun();
    noteUnusualName(start, "new service name", wanted.service);
    const Install install{"change", wanted.service, wanted.port, old.service, parsed.has(kForce), ""};
    return runAttempts<Ending>(
        session, start, [&](const std::string& services, Ending& end) -> std::optional<TransientCause> {
            // The file's lines are let go before the change is predicted and
            // made: beside the plug-in's list they would hold the file twice over.
            std::optional<std::string> already;
            NewComment comment{"", false};
            {
                const std::vector<EntryLine> lines = entryLines(services);
                already = alreadyMoved(lines, old, wanted);
                if (!already) {
                    comment = instance ? NewComment{*instance, parsed.has(kNoComment)}
                                       : commentFromPresentLine(lines, old, parsed.has(kNoComment));
                }
            }
            if (already) {
                end.status = Status::kAlready;
                end.message = *already;
                return std::nullopt;
            }
            tcpipRecord oldRecord = emptyRecord();
            setField(oldRecord.serviceName, old.service);
            oldRecord.port = old.port;
            tcpipRecord newRecord = emptyRecord();
            setField(newRecord.serviceName, wanted.service);
            newRecord.port = wanted.port;
            setField(newRecord.instanceName, comment.instance);
            newRecord.suppressComment = comment.suppressed ? 1 : 0;
            Words words = start.words;
            if (!comment.instance.empty()) words.insert(words.end(), {"--instance", comment.instance});
            if (comment.suppressed) words.push_back("--no-comment");

            return attemptInstall(session, services, end, install, changeEdit(oldRecord, newRecord, words));
        });
}

}  // namespace qeltcp
