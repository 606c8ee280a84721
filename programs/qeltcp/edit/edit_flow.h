// The course of an editing command, in the steps an edit takes:
//
//   attempt      runAttempts: attempts made again, after a short random
//                wait, while they end in a transient condition and
//                attempts are left (attempts.h);
//   lock         attemptLocked: each under the edit lock (not under
//                --dry-run), on the text of /etc/services as it is at its
//                start;
//   guard rails  attemptInstall, attemptDelete: the refusals that --force
//                overrides (guard_rails.h), on the port and on the edit as
//                predicted on that text;
//   prediction   the edit predicted on the text the call works on, the
//                guard rails' prediction while the file is still theirs;
//   call         the plug-in's call, or under --dry-run its prediction;
//   copy watch   the copies the call left that are this run's own
//                (copy_watch.h);
//   settle       those removed, a copy command ended by a signal judged by
//                them, the others named (leftovers.h);
//   diagnosis    the doctor's checks that bear on a failure, or on a dry
//                run's install (diagnosis.h).
//
// editCall (edit_call.h) makes the steps from the prediction on; after it,
// an install's attempt looks for a line of another name that took its port
// meanwhile.
#ifndef QELTCP_EDIT_FLOW_H
#define QELTCP_EDIT_FLOW_H

#include <functional>
#include <optional>
#include <string>

#include "attempts.h"
#include "edit_call.h"
#include "report.h"
#include "services_file.h"
#include "session.h"

namespace qeltcp {

// One attempt: given the file's text, it fills in the command's report
// (which starts each attempt as it came) and returns the cause of a transient
// failure, or nullopt when the attempt is the last.
template <typename Report>
using Attempt = std::function<std::optional<TransientCause>(const std::string& services, Report& report)>;

inline Ending& endingOf(Ending& end) { return end; }
inline Ending& endingOf(SetupReport& report) { return report.end; }

// Runs one attempt with the lock held (none under --dry-run): the transient
// cause, or nullopt. Notes a lock that could not be had.
std::optional<TransientCause> attemptLocked(
    Session& session, std::vector<Notice>& lockNotices,
    const std::function<std::optional<TransientCause>(const std::string&)>& attempt);

// The attempts' and the lock's notices, and the count, into the ending.
void endAttempts(Ending& end, int attempts, const std::vector<Notice>& notices, const std::vector<Notice>& lockNotices);

// Runs the attempts; the last one's report, with the attempts told in its
// ending. For a command of several edits, each with attempts of its own.
template <typename Report>
Report attemptsOf(Session& session, const Report& start, const Attempt<Report>& attempt) {
    Attempts attempts(session);
    std::vector<Notice> lockNotices;
    Report report = start;
    for (;;) {
        attempts.pause();
        report = start;
        const std::optional<TransientCause> transient =
            attemptLocked(session, lockNotices, [&](const std::string& services) { return attempt(services, report); });
        if (!transient || !attempts.another(*transient)) break;
    }
    endAttempts(endingOf(report), attempts.number(), attempts.notices(), lockNotices);
    return report;
}

// Runs the attempts and finishes the command with the last one's report.
template <typename Report>
int runAttempts(Session& session, const Report& start, const Attempt<Report>& attempt) {
    return session.finish(attemptsOf(session, start, attempt));
}

// An ending that refuses, for `why`.
void refuse(Ending& end, const std::string& why);

// After an install: a live tcp line that gives `port` to another name than
// those of the edit (`name`, and `also`, the old name of a change) and comes
// before `name`'s own live tcp line on it, so that the services database
// answers the port with the other name.
std::optional<EntryLine> earlierHolder(const std::string& services, const std::string& name, uint32_t port,
                                       const std::string& also = "");

// The transient cause of a call that failed on a transient condition alone
// (transientFailure), nullopt for any other call.
std::optional<TransientCause> transientCause(const CallReport& report);

// The end of an attempt's call: its report printed, its status and whether
// it changed the file into the ending, and its transient cause.
std::optional<TransientCause> endOfCall(Session& session, const CallReport& report, Ending& end);

// An add or a change: the line it puts in for `service` on `port`.
struct Install {
    const char* verb;  // "add", "change"
    std::string service;
    uint32_t port;
    std::string oldService;  // the name a change moves from; "" for an add
    bool force;              // no guard rails, and a shared port is what was asked for
    std::string instance;    // an add's instance, whose comment the line gets; "" for a change or none
};

// One attempt of an add or a change on `services`: the guard rails on the
// port and on the predicted edit (unless forced), the call, the ephemeral
// port's notice, and after the install the line of another name that the
// services database gives the port to, which another program put in
// meanwhile. `servicesAfter`, when set, is given the text of /etc/services
// after the call (under --dry-run, as it would be), for a caller that goes
// on from it.
std::optional<TransientCause> attemptInstall(Session& session, const std::string& services, Ending& end,
                                             const Install& install, const Edit& edit,
                                             std::optional<std::string>* servicesAfter = nullptr);

// One attempt of a delete on `services`: the guard rail on the predicted
// edit (unless `force`), and the call; `servicesAfter` as for an install.
std::optional<TransientCause> attemptDelete(Session& session, const std::string& services, Ending& end,
                                            const Edit& edit, bool force,
                                            std::optional<std::string>* servicesAfter = nullptr);

}  // namespace qeltcp

#endif
