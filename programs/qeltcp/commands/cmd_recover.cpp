// qeltcp recover: the instance lines that an upgrade of the services
// file's package took out of /etc/services (lost_lines.h), added again.
// Each goes back by an add of its own, through the plug-in and the copy
// command as any add does (appended to the file, the lost-update check
// holding), with an add's attempts, lock and guard rails. A line whose
// instance has a line now, or whose name or port another line has, is
// passed over and named: adding it would move or share what is there.
// Run again, it finds nothing lost and changes nothing.
#include <algorithm>

#include "args.h"
#include "commands.h"
#include "edit_call.h"
#include "edit_flow.h"
#include "errors.h"
#include "listed_names.h"
#include "lost_lines.h"
#include "records.h"
#include "value_checks.h"

namespace qeltcp {
namespace {

using Line = RecoverReport::Line;

// The outcome of one line's add, from its ending.
void settle(Line& line, const Ending& end) {
    switch (end.status) {
        case Status::kDone: line.outcome = "added"; return;
        case Status::kAlready: line.outcome = "already"; return;
        case Status::kRefused: line.outcome = "refused"; break;
        case Status::kRetry:
        case Status::kUsage:
        case Status::kBroken: line.outcome = "failed"; break;
    }
    line.reason = end.message.empty() ? "its add did not succeed (the call above says why)" : end.message;
}

// Notices of the adds' endings (the lock's, the attempts'), each once.
void takeNotices(std::vector<Notice>& into, const std::vector<Notice>& notices) {
    for (const Notice& notice : notices) {
        const bool known = std::any_of(into.begin(), into.end(), [&](const Notice& seen) {
            return seen.kind == notice.kind && seen.text == notice.text;
        });
        if (!known) into.push_back(notice);
    }
}

class Recovery {
public:
    Recovery(Session& session, RecoverReport& report) : session_(session), report_(report) {}

    // Adds the line again, or passes it over; the add's status when it
    // failed in a way that the next one would fail in too.
    std::optional<Status> recover(const LostLine& lost) {
        Line line{lost.file, lost.line, lost.instance, "", ""};
        std::string service;
        try {
            checkInstanceName(lost.instance);
            service = checkNewServiceName("service name", lost.line.name);
        } catch (const UsageError& error) {
            line.outcome = "skipped";
            line.reason = error.what();
            report_.lines.push_back(line);
            return std::nullopt;
        }
        tcpipRecord record = emptyRecord();
        setField(record.instanceName, lost.instance);
        setField(record.serviceName, service);
        record.port = portOf(lost.line);
        const Words words = {"add", lost.instance, service, std::to_string(record.port)};
        Ending start;
        start.command = "add";
        start.words = words;
        start.dryRun = session_.dryRun();
        std::string skipped;
        const Ending end = attemptsOf<Ending>(session_, start, [&](const std::string& services, Ending& add) {
            return attempt(predicted_ ? *predicted_ : services, lost, record, words, add, skipped);
        });
        takeNotices(report_.end.notices, end.notices);
        if (!skipped.empty()) {
            line.outcome = "skipped";
            line.reason = skipped;
        } else {
            settle(line, end);
        }
        report_.lines.push_back(line);
        if (end.status == Status::kRetry || end.status == Status::kBroken) return end.status;
        return std::nullopt;
    }

private:
    // One attempt on `services`: nothing when the line is there again,
    // passed over when it cannot go back, else the add.
    std::optional<TransientCause> attempt(const std::string& services, const LostLine& lost, tcpipRecord& record,
                                          const Words& words, Ending& add, std::string& skipped) {
        skipped.clear();
        if (!isLost(lost, services)) {
            add.status = Status::kAlready;
            return std::nullopt;
        }
        if (const std::optional<std::string> why = whyNotRecoverable(lost, services)) {
            skipped = *why;
            add.status = Status::kRefused;
            return std::nullopt;
        }
        const Edit edit = addEdit(record, words);
        const Install install{"add", lost.line.name, record.port, "", false, lost.instance};
        std::optional<TransientCause> transient = attemptInstall(session_, services, add, install, edit);
        // A dry run's next add works on the file as this one would leave it.
        if (session_.dryRun() && add.status == Status::kDone) predicted_ = edit.predict(services).after(services);
        return transient;
    }

    Session& session_;
    RecoverReport& report_;
    std::optional<std::string> predicted_;  // under --dry-run: the file after the adds so far
};

// How the whole run ends: as the add that failed, else refused when a
// line was passed over, else done when one was added.
void endRecovery(RecoverReport& report, const std::optional<Status>& failed) {
    std::size_t added = 0;
    std::size_t passed = 0;
    for (const Line& line : report.lines) {
        if (line.outcome == "added") ++added;
        if (line.outcome == "skipped" || line.outcome == "refused") ++passed;
    }
    const std::size_t total = report.lines.size();
    report.end.changed = added > 0;
    const std::string would = report.end.dryRun ? "would be " : "";
    report.end.message = std::to_string(added) + " of " + std::to_string(total) +
                         (total == 1 ? " lost instance line " : " lost instance lines ") + would + "added again";
    if (passed > 0) report.end.message += ", " + std::to_string(passed) + " passed over";
    report.end.status = failed ? *failed : passed > 0 ? Status::kRefused : added > 0 ? Status::kDone : Status::kAlready;
}

}  // namespace

int recoverCommand(const CommandArgs& parsed, Session& session) {
    RecoverReport report;
    report.end.command = "recover";
    report.end.words = {"recover"};
    const std::optional<std::string> from = parsed.value(kFrom);
    if (from) report.end.words.insert(report.end.words.end(), {"--from", *from});
    if (parsed.has(kDryRun)) session.startDryRun();
    report.end.dryRun = session.dryRun();

    std::vector<std::string> unreadable;
    const std::vector<EarlierFile> earlier =
        readEarlierFiles(from ? std::vector<std::string>{*from} : earlierServicesPaths(), &unreadable);
    if (from && earlier.empty()) {
        throw UsageError("cannot read --from " + *from + ": " +
                         (unreadable.empty() ? "No such file or directory" : unreadable[0].substr(from->size() + 2)));
    }
    for (const std::string& cannot : unreadable) {
        report.end.notices.push_back(
            {"earlier-unreadable", "cannot read " + cannot + ", so its lines are not looked at", ""});
    }
    for (const EarlierFile& file : earlier) report.from.push_back(file.path);
    session.require({caproiftcp::text::Operation::kAdd});

    std::vector<LostLine> lost;
    for (const LostLine& line : lostLines(servicesText(), earlier)) {
        if (line.live) lost.push_back(line);
    }
    if (lost.empty()) {
        report.end.status = Status::kAlready;
        report.end.message = report.from.empty() ? "no earlier services file is there to recover lines from"
                                                 : "no instance line is lost: /etc/services holds every one of " +
                                                       namesOf(report.from) + ", live or commented out";
        return session.finish(report);
    }
    Recovery recovery(session, report);
    std::optional<Status> failed;
    for (const LostLine& line : lost) {
        if (!failed) {
            failed = recovery.recover(line);
        } else {
            report.lines.push_back({line.file, line.line, line.instance, "not tried", ""});
        }
    }
    endRecovery(report, failed);
    return session.finish(report);
}

}  // namespace qeltcp
