// Running the attempts of an editing command, under the lock and behind
// the guard rails.
#include "edit_flow.h"

#include "common/copy_report.h"
#include "edit_lock.h"
#include "ephemeral_notice.h"
#include "guard_rails.h"

namespace qeltcp {
namespace {

// Runs one attempt of an editing command and turns its result into the command's ending.
// attemptLocked() makes the edit lock, reads the services text and hands it to the attempt;
// attemptInstall() and attemptDelete() judge that text by the guard rails, make the call through
// editCall() and finish in endOfCall(). A returned cause means that the attempt met a transient
// condition and may be made again; nullopt means that the ending stands, be it done, failed or
// refused.
Notice noticeOf(const EditLockFault& fault) {
    return {fault.kind, fault.text + (fault.fix.empty() ? "" : "; to mend it:"), fault.fix};
}

}  // namespace

std::optional<TransientCause> attemptLocked(
    Session& session, std::vector<Notice>& lockNotices,
    const std::function<std::optional<TransientCause>(const std::string&)>& attempt) {
    // Declared out here so that the lock lives until the attempt has returned; the text is read
    // only after it was asked for.
    std::optional<EditLock> lock;
    if (!session.dryRun()) {
        lock.emplace();
        if (!lock->faults().empty()) {
            // Emptied first, so that a fault met by several attempts is told once. An attempt
            // without faults leaves the earlier ones in place.
            lockNotices.clear();
            for (const EditLockFault& fault : lock->faults()) lockNotices.push_back(noticeOf(fault));
        }
    }
    // The attempt runs even when the lock is not held; the copy watch then takes a backup for its
    // own on stricter terms.
    session.setEditLockHeld(lock && lock->held());
    std::optional<TransientCause> transient = attempt(servicesText());
    session.setEditLockHeld(false);
    return transient;
}

void endAttempts(Ending& end, int attempts, const std::vector<Notice>& notices,
                 const std::vector<Notice>& lockNotices) {
    end.attempts = attempts;
    end.notices.insert(end.notices.end(), lockNotices.begin(), lockNotices.end());
    end.notices.insert(end.notices.end(), notices.begin(), notices.end());
}

// Leaves end.changed alone, so a refusal after a finished install still tells that the file was
// changed.
void refuse(Ending& end, const std::string& why) {
    end.status = Status::kRefused;
    end.message = why;
}

// One pass, holding no more than the first other line on the port: when
// that one does not come before the name's last line, none does.
std::optional<EntryLine> earlierHolder(const std::string& services, const std::string& name, uint32_t port,
                                       const std::string& also) {
    std::optional<std::size_t> own;
    std::optional<EntryLine> other;
    forEachEntryLineHolding(services, portNeedle(port), [&](const EntryLine& line) {
        // Overwritten at each match, so it ends as the name's last line, while the other line
        // below is kept at its first.
        if (line.hasName(name) && isLiveTcpLine(line, port)) {
            own = line.number;
        }
        if (!other && !line.hasName(name) && !line.hasName(also) && isLiveTcpLine(line, port)) other = line;
    });
    if (!own || !other || other->number >= *own) return std::nullopt;
    return other;
}

std::optional<TransientCause> transientCause(const CallReport& report) {
    const std::optional<Transient> transient = transientFailure(report);
    if (!transient) return std::nullopt;
    const std::string result = " (result " + std::to_string(report.result) + ")";
    switch (*transient) {
        case Transient::kConflict:
            return TransientCause(
                "the copy command found /etc/services changed by another program since the "
                "plug-in read it" +
                result);
        case Transient::kBusyLock: break;
    }
    // The copy command's own words say how long it waited, and for what.
    std::string words = "another installer held it for as long as the copy command waits";
    if (!report.copyCommandOutput.empty()) {
        words = report.copyCommandOutput.front();
        const std::string prefix = caproiftcp::kCopyReportPrefix;
        if (words.compare(0, prefix.size(), prefix) == 0) words.erase(0, prefix.size());
    }
    // The true counts towards Attempts::kMaxBusyLock, so the second such cause ends the attempts.
    return TransientCause("the copy command could not have its lock: " + words + result, true);
}

// Runs for transient results too: each attempt's report is printed, and its status stays in the
// ending unless a later attempt overwrites it.
std::optional<TransientCause> endOfCall(Session& session, const CallReport& report, Ending& end) {
    session.print(report);
    const Ending call = endingOfCall(report);
    end.status = call.status;
    end.changed = call.changed;
    if (!call.message.empty()) end.message = call.message;
    return transientCause(report);
}

namespace {

// A line of the install's name on its port, found after the install behind
// another name's line on that port: another program took the port while
// the install ran. A change moves the name on again.
std::string sharedPort(const EntryLine& other, const Install& install) {
    const std::string port = std::to_string(install.port);
    return "port " + port + " is " + other.name + "'s as well, at " + quoted(other) +
           ", which another program added while this " + install.verb +
           " ran; the services database "
           "gives the port to " +
           other.name + ". Move " + install.service + (install.oldService.empty() ? " to" : " on to") +
           " a free port: qeltcp change " + install.service + " " + port + " " + install.service + " NEW_PORT";
}

// The guard rail on the edit as predicted on the attempt's text, which the
// call then takes over: a line it would comment out that is no instance
// line.
std::optional<std::string> lineRail(const char* verb, const Edit& edit, AttemptText& attempt) {
    // Stored in the attempt, so that editCall() need not predict again while the file is still
    // this text.
    const Prediction& prediction = attempt.prediction.emplace(edit.predict(attempt.services));
    // Without a predicted edit there are no lines to judge, and the call itself brings out the
    // result.
    if (!prediction.edit) return std::nullopt;
    return lineRefusal(std::string("the ") + verb, attempt.services, *prediction.edit);
}

}  // namespace

std::optional<TransientCause> attemptInstall(Session& session, const std::string& services, Ending& end,
                                             const Install& install, const Edit& edit,
                                             std::optional<std::string>* servicesAfter) {
    AttemptText attempt{services, std::nullopt};
    if (!install.force) {
        std::vector<std::string> names = {install.service};
        if (!install.oldService.empty()) names.insert(names.begin(), install.oldService);
        std::optional<std::string> why = portRefusal(install.port, names, services);
        // The first refusal wins, and a refused port spares the prediction. Under force none is
        // made here, and editCall() makes its own.
        if (!why) why = lineRail(install.verb, edit, attempt);
        if (!why && !install.instance.empty()) why = instanceRefusal(install.instance, install.service, services);
        if (why) {
            refuse(end, *why);
            return std::nullopt;
        }
    }
    CallReport report = editCall(session, edit, &attempt);
    // Handed over before the transient return below, so the caller has the text after a failed
    // call as well, though not after a refusal above.
    if (servicesAfter != nullptr) *servicesAfter = report.servicesAfter;
    if (report.outcome() == caproiftcp::text::Outcome::kDone && !report.installWouldFail) {
        // Must be added before endOfCall(), which prints the report.
        if (auto notice = ephemeralNotice(install.port, report.servicesAfter)) report.notices.push_back(*notice);
    }
    if (auto transient = endOfCall(session, report, end)) return transient;
    // The port was judged on the text read before the call, so the text after it is looked at
    // again for a line that came in between.
    if (end.status == Status::kDone && !end.dryRun && !install.force && report.servicesAfter) {
        if (const auto other =
                earlierHolder(*report.servicesAfter, install.service, install.port, install.oldService)) {
            refuse(end, sharedPort(*other, install));
        }
    }
    return std::nullopt;
}

std::optional<TransientCause> attemptDelete(Session& session, const std::string& services, Ending& end,
                                            const Edit& edit, bool force, std::optional<std::string>* servicesAfter) {
    AttemptText attempt{services, std::nullopt};
    if (!force) {
        if (const std::optional<std::string> why = lineRail("delete", edit, attempt)) {
            refuse(end, *why);
            return std::nullopt;
        }
    }
    const CallReport report = editCall(session, edit, &attempt);
    if (servicesAfter != nullptr) *servicesAfter = report.servicesAfter;
    return endOfCall(session, report, end);
}

}  // namespace qeltcp
