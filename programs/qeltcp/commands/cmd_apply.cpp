// qeltcp apply: this machine's instances as a file says they should be
// (desired_state.h). Each instance that is not so gets the one edit it
// needs, the edit of setup, add, change or delete with its own guard rails
// and checks after the install; the others are left as they are. All of
// it runs under one hold of the edit lock, on the file as the edits before
// left it (under --dry-run, as they would leave it), and stops at the
// first instance that does not end done or already so.
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "desired_state.h"
#include "edit_call.h"
#include "edit_flow.h"
#include "ephemeral_notice.h"
#include "policy_options.h"
#include "port_policy.h"
#include "range_options.h"
#include "records.h"
#include "service_db.h"
#include "services_diff.h"
#include "services_file.h"
#include "setup_steps.h"
#include "value_checks.h"

namespace qeltcp {
namespace {

using Kind = DesiredInstance::Kind;

std::string linesText(const std::vector<EntryLine>& lines) {
    std::string text;
    for (const EntryLine& line : lines) text += (text.empty() ? "" : " and ") + quoted(line);
    return text;
}

// The steps of the instances of one file.
class Applier {
public:
    Applier(Session& session, const RangeRequest& ranges, const PolicyRequest& policy, bool force)
        : session_(session), ranges_(ranges), policy_(policy), force_(force) {}

    // One attempt of `want` on `services`, into `end` and `item`; `after`
    // is given the file as its call left it (or would). The transient
    // cause, or nullopt when the attempt is the last.
    std::optional<TransientCause> attempt(const DesiredInstance& want, const std::string& services, Ending& end,
                                          AppliedInstance& item, std::optional<std::string>& after) const {
        switch (want.kind) {
            case Kind::kSetUp: return setUp(want, services, end, item, after);
            case Kind::kLine: return line(want, services, end, item, after);
            case Kind::kAbsent: return absent(want, services, end, item, after);
        }
        return std::nullopt;
    }

private:
    std::optional<TransientCause> setUp(const DesiredInstance& want, const std::string& services, Ending& end,
                                        AppliedInstance& item, std::optional<std::string>& after) const {
        SetupReport summary;
        summary.instanceName = want.instance;
        summary.end.dryRun = session_.dryRun();
        const SetupSteps steps{session_, ranges_, policy_, false, &after};
        std::optional<TransientCause> transient = steps.attempt(services, summary);
        end = summary.end;
        item.action = end.status == Status::kAlready ? "keep" : "setup";
        if (summary.line) {
            item.serviceName = summary.line->name;
            item.port = portOf(*summary.line);
        }
        if (end.message.empty() && !summary.stoppedAt.empty()) {
            end.message = "setup did not get past its " + summary.stoppedAt;
        }
        return transient;
    }

    // Its line is the pair: as it is, added, or its present line moved.
    std::optional<TransientCause> line(const DesiredInstance& want, const std::string& services, Ending& end,
                                       AppliedInstance& item, std::optional<std::string>& after) const {
        item.serviceName = want.service;
        item.port = want.port;
        const std::string port = std::to_string(want.port);
        const std::vector<EntryLine> lines = instanceLines(services, want.instance);
        if (lines.size() > 1) {
            item.action = "change";
            refuse(end, want.instance + " has more than one live line, " + linesText(lines) +
                            "; delete all but one first (qeltcp delete SERVICE)");
            return std::nullopt;
        }
        if (lines.size() == 1 && lines[0].name == want.service && portOf(lines[0]) == want.port) {
            item.action = "keep";
            if (databasePort(want.service, "tcp") == want.port) {
                end.status = Status::kAlready;
                end.message = want.instance + " has its line already: " + quoted(lines[0]);
            } else {
                refuse(end, want.instance + " has " + quoted(lines[0]) +
                                ", but the services database does not answer " + want.service +
                                " with that port; mend or delete that line first");
            }
            return std::nullopt;
        }
        tcpipRecord record = emptyRecord();
        setField(record.serviceName, want.service);
        record.port = want.port;
        setField(record.instanceName, want.instance);
        if (lines.empty()) {
            item.action = "add";
            const Install install{"add", want.service, want.port, "", force_, want.instance};
            return attemptInstall(session_, services, end, install,
                                  addEdit(record, {"add", want.instance, want.service, port}), &after);
        }
        item.action = "change";
        const EntryLine& present = lines[0];
        tcpipRecord old = emptyRecord();
        setField(old.serviceName, present.name);
        old.port = portOf(present);
        const Words words = {"change",     present.name, std::to_string(old.port), want.service, port,
                             "--instance", want.instance};
        const Install install{"change", want.service, want.port, present.name, force_, ""};
        return attemptInstall(session_, services, end, install, changeEdit(old, record, words), &after);
    }

    // No live line: its line commented out.
    std::optional<TransientCause> absent(const DesiredInstance& want, const std::string& services, Ending& end,
                                         AppliedInstance& item, std::optional<std::string>& after) const {
        const std::vector<EntryLine> lines = instanceLines(services, want.instance);
        if (lines.empty()) {
            item.action = "keep";
            end.status = Status::kAlready;
            end.message = want.instance + " has no live line in /etc/services";
            return std::nullopt;
        }
        item.action = "delete";
        item.serviceName = lines[0].name;
        item.port = portOf(lines[0]);
        if (lines.size() > 1) {
            refuse(end, want.instance + " has more than one live line, " + linesText(lines) +
                            "; comment them out one by one (qeltcp delete SERVICE)");
            return std::nullopt;
        }
        tcpipRecord record = emptyRecord();
        setField(record.serviceName, lines[0].name);
        return attemptDelete(session_, services, end, deleteEdit(record, {"delete", lines[0].name}), force_, &after);
    }

    Session& session_;
    const RangeRequest& ranges_;
    const PolicyRequest& policy_;
    bool force_;
};

// One instance of the file, with the lock held: what it came to, and the
// transient cause that its attempts ran out on, if they did.
struct InstanceRun {
    Ending end;
    AppliedInstance item;
    std::optional<TransientCause> transient;
    int attempts = 0;
    std::vector<Notice> notices;  // why attempts were made again
};

// Its attempts, each from reading the file again, as its command makes
// them; `text` is the file as the instance finds it, and afterwards as it
// left it (under --dry-run, as it would).
InstanceRun runInstance(Session& session, const Applier& applier, const DesiredInstance& want, std::string& text) {
    InstanceRun run;
    Attempts tries(session);
    std::optional<std::string> after;
    for (;;) {
        tries.pause();
        run.end = Ending{};
        run.end.dryRun = session.dryRun();
        run.item = AppliedInstance{};
        run.item.instanceName = want.instance;
        after.reset();
        run.transient = applier.attempt(want, text, run.end, run.item, after);
        if (!run.transient || !tries.another(*run.transient)) break;
        text = servicesText();
    }
    run.attempts = tries.number();
    run.notices = tries.notices();
    run.item.status = run.end.status;
    run.item.changed = run.end.changed;
    run.item.message = run.end.message;
    if (!session.dryRun()) {
        text = servicesText();
    } else if (after) {
        text = *after;
    }
    return run;
}

bool succeeded(Status status) { return status == Status::kDone || status == Status::kAlready; }

// What the instances before the one that stopped came to.
std::string beforeStop(const std::vector<AppliedInstance>& reached) {
    std::string changed;
    for (std::size_t i = 0; i + 1 < reached.size(); ++i) {
        if (!reached[i].changed) continue;
        changed += (changed.empty() ? "" : ", ") + reached[i].instanceName + " (" + reached[i].action + ")";
    }
    return changed.empty() ? "nothing was changed before it" : "changed before it: " + changed;
}

std::string notReached(const std::vector<DesiredInstance>& desired, std::size_t from) {
    std::string names;
    for (std::size_t i = from; i < desired.size(); ++i) names += (names.empty() ? "" : ", ") + desired[i].instance;
    return names.empty() ? "" : "; not reached: " + names;
}

}  // namespace

int applyCommand(const CommandArgs& parsed, Session& session) {
    const std::string& path = parsed.operand(0);
    ApplyReport report;
    report.file = desiredFileName(path);
    const std::vector<DesiredInstance> desired = parseDesired(report.file, readDesiredText(path));
    if (parsed.has(kDryRun)) session.startDryRun();
    if (parsed.has(kClean)) session.cleanCopies();
    report.end.command = "apply";
    report.end.words = {"apply", path};
    report.end.dryRun = session.dryRun();
    for (const DesiredInstance& want : desired) {
        noteUnusualName(report.end, "instance name", want.instance);
        if (want.kind == Kind::kLine) noteUnusualName(report.end, "service name", want.service);
    }
    session.require({caproiftcp::text::Operation::kGen, caproiftcp::text::Operation::kVerify,
                     caproiftcp::text::Operation::kAdd, caproiftcp::text::Operation::kChange,
                     caproiftcp::text::Operation::kDelete});

    // A proposal is setup's without options: it passes over the ports that
    // sockets listen on, under the policy file's port policy.
    RangeRequest ranges;
    ranges.avoidListening = true;
    PolicyRequest policy;
    policy.policy = readPortPolicy();
    const Applier applier(session, ranges, policy, parsed.has(kForce));
    std::vector<Notice> lockNotices;
    std::vector<Notice> attemptNotices;
    int attempts = 0;
    attemptLocked(session, lockNotices, [&](const std::string& services) -> std::optional<TransientCause> {
        std::string text = services;
        std::vector<uint32_t> noted;  // the ports of the instances' ephemeral port notices
        for (std::size_t i = 0; i < desired.size(); ++i) {
            const DesiredInstance& want = desired[i];
            const InstanceRun run = runInstance(session, applier, want, text);
            const Ending& end = run.end;
            const AppliedInstance& item = run.item;
            attempts += run.attempts;
            attemptNotices.insert(attemptNotices.end(), run.notices.begin(), run.notices.end());
            // An ephemeral port's notice is made again below, on the file as
            // the run leaves it: its command names every instance port then.
            for (const Notice& notice : end.notices) {
                if (notice.kind != kEphemeralPortNotice) {
                    report.end.notices.push_back(notice);
                } else if (item.port) {
                    noted.push_back(*item.port);
                }
            }
            report.instances.push_back(item);
            report.end.changed = report.end.changed || end.changed;
            if (!succeeded(end.status)) {
                // A call that failed says why in its report; the ending
                // names the transient cause its attempts ran out on.
                std::string why = end.message;
                if (why.empty() || run.transient) {
                    why = "its " + item.action + " did not succeed" +
                          (run.transient
                               ? ": " + run.transient->why + ", after " + std::to_string(run.attempts) + " attempts"
                               : "");
                }
                report.end.status = end.status;
                report.end.message = want.instance + " (" + report.file + ":" + std::to_string(want.lineNumber) +
                                     "): " + why + "; " + beforeStop(report.instances) + notReached(desired, i + 1);
                break;
            }
        }
        for (uint32_t port : noted) {
            if (auto notice = ephemeralNotice(port, text)) report.end.notices.push_back(*notice);
        }
        report.diff = diffTexts(services, text);
        if (succeeded(report.end.status) && !report.end.changed) {
            report.end.status = Status::kAlready;
            report.end.message = desired.empty()
                                     ? report.file + " names no instance"
                                     : "every instance that " + report.file + " names is as it says already";
        }
        return std::nullopt;
    });
    endAttempts(report.end, attempts, attemptNotices, lockNotices);
    return session.finish(report);
}

}  // namespace qeltcp
