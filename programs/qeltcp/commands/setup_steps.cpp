// The steps of setup: gen, verify and add, or the line the instance has
// already; and the retreat when another line took the port meanwhile.
#include "setup_steps.h"

#include "edit_call.h"
#include "edit_flow.h"
#include "ephemeral_notice.h"
#include "lookups.h"
#include "proposal.h"
#include "service_db.h"
#include "services_file.h"
#include "text_file.h"

namespace qeltcp {

using caproiftcp::text::Outcome;

// The instance's live tcp lines, by their comment.
std::vector<EntryLine> instanceLines(const std::string& services, const std::string& instance) {
    std::vector<EntryLine> found;
    for (const EntryLine& line : entryLines(services)) {
        if (!line.commentedOut && isInstanceLine(line) && instanceOfComment(line.text) == instance) {
            found.push_back(line);
        }
    }
    return found;
}

// The line of the instance that the services database answers for: its
// name registered for tcp on that very port.
std::optional<EntryLine> registeredLine(const std::vector<EntryLine>& lines) {
    for (const EntryLine& line : lines) {
        if (databasePort(line.name, "tcp") == portOf(line)) return line;
    }
    return std::nullopt;
}

namespace {

// The instance's tcp line now: the last one of its name and port that is
// not commented out.
std::optional<EntryLine> presentLine(const std::string& services, const std::string& service, uint32_t port) {
    std::optional<EntryLine> found;
    for (const EntryLine& line : entryLines(services)) {
        if (line.hasName(service) && isLiveTcpLine(line, port)) found = line;
    }
    return found;
}

// Prints the step's report; false when it did not succeed, which ends the
// attempt.
bool stepDone(Session& session, const CallReport& report, SetupReport& summary) {
    session.print(report);
    if (report.outcome() == Outcome::kDone && !report.installWouldFail) return true;
    summary.outcome = report.installWouldFail ? Outcome::kFailed : report.outcome();
    summary.end.status = statusOfCall(report);
    summary.stoppedAt = caproiftcp::text::operationName(report.operation);
    const std::string message = endingOfCall(report).message;
    if (!message.empty()) summary.end.message = message;
    return false;
}

// Whether `line` stood in `services` as it is, at its number.
bool wasThere(const std::string& services, const EntryLine& line) {
    bool found = false;
    forEachEntryLine(services, [&](const EntryLine& earlier) {
        found = found || (earlier.number == line.number && earlier.text == line.text);
    });
    return found;
}

}  // namespace

std::optional<TransientCause> SetupSteps::attempt(const std::string& services, SetupReport& summary) const {
    const std::vector<EntryLine> lines = instanceLines(services, summary.instanceName);
    if (const auto line = registeredLine(lines)) {
        summary.end.status = Status::kAlready;
        summary.end.message =
            summary.instanceName + " is set up already: " + line->name + " on port " + std::to_string(portOf(*line));
        summary.line = line;
        return std::nullopt;
    }
    if (!lines.empty()) {
        refuse(summary.end, summary.instanceName + " has " + quoted(lines[0]) +
                                ", but the services database does not answer " + lines[0].name +
                                " with that port; mend or delete that line first");
        return std::nullopt;
    }

    tcpipRecord record = emptyRecord();
    setField(record.instanceName, summary.instanceName);
    record.suppressComment = noComment ? 1 : 0;
    Proposal proposal = propose(session, record, ranges, policy, services);
    if (!stepDone(session, proposal.gen, summary)) return std::nullopt;
    const std::string service = fieldText(record.serviceName);
    const std::string port = std::to_string(record.port);
    const CallReport verified = callVerify(session, record, proposal.list, {"verify", service, port}, proposal.origin);
    if (!stepDone(session, verified, summary)) {
        // gen asked the same database and list a moment before: what it
        // proposed is taken now only if another program took it between.
        if (summary.end.status != Status::kRefused) return std::nullopt;
        return service + " on port " + port + " was taken between gen and verify (result " +
               std::to_string(verified.result) + ")";
    }
    Words words = {"add", summary.instanceName, service, port};
    if (noComment) words.push_back("--no-comment");
    const AttemptText read{services, std::nullopt};
    const CallReport added = editCall(session, addEdit(record, words), &read);
    if (!stepDone(session, added, summary)) {
        return transientCause(added);
    }
    summary.end.changed = true;
    const std::string after = added.servicesAfter.value_or("");
    if (!summary.end.dryRun) {
        if (const auto other = earlierHolder(after, service, record.port)) {
            return retract(*other, wasThere(services, *other), service, record.port, summary);
        }
    }
    summary.line = presentLine(after, service, record.port);
    if (servicesAfter != nullptr) *servicesAfter = added.servicesAfter;
    if (auto notice = ephemeralNotice(record.port, added.servicesAfter)) summary.end.notices.push_back(*notice);
    return std::nullopt;
}

// The services database gives the new line's port to another line: the
// new line goes again (commented out). When another program took the port
// between the proposal and the install, setup starts over; a line there
// `before` the attempt is no race, and setup stops.
std::optional<TransientCause> SetupSteps::retract(const EntryLine& other, bool before, const std::string& service,
                                                  uint32_t port, SetupReport& summary) const {
    const std::string cause = "port " + std::to_string(port) + (before ? " is held by " : " went to ") + other.name +
                              " (" + quoted(other) + ")" +
                              (before ? ", which was there before this setup began" : " while this setup ran");
    session.say(cause + "; " + service + "'s line is commented out again");
    tcpipRecord record = emptyRecord();
    setField(record.serviceName, service);
    // Others edit the file just now: a conflict here is likely, and transient.
    Attempts deletes(session);
    for (;;) {
        deletes.pause();
        const CallReport deleted = editCall(session, deleteEdit(record, {"delete", service}));
        if (stepDone(session, deleted, summary)) {
            summary.line = std::nullopt;
            if (before) {
                refuse(summary.end, cause + "; " + service + "'s line is commented out again. Mend or delete " +
                                        other.name + "'s line, then set the instance up again");
                return std::nullopt;
            }
            // The ending, should the attempts run out on such races.
            summary.end.status = Status::kRetry;
            summary.end.message = cause + "; " + service + "'s line is commented out again";
            return cause;
        }
        const std::optional<TransientCause> transient = transientCause(deleted);
        if (!transient || !deletes.another(*transient)) break;
    }
    summary.end.message = cause + ", and " + service + "'s line could not be commented out again";
    return std::nullopt;
}

}  // namespace qeltcp
