// Running the attempts of an editing command.
#include "edit_flow.h"

#include "edit_lock.h"

namespace qeltcp {

// Supplies the steps around an edit attempt that do not depend on the type of its report.
// attemptLocked takes the lock before it reads the services text, so the text that an attempt
// checks cannot be changed by another run holding the same lock. passingCause words a failure that
// may be tried again, and endAttempts records the count and the notices once the attempts are
// over. earlierHolder checks a text for a competing line on the port.
std::optional<PassingCause> attemptLocked(
    Session& session, std::optional<Notice>& lockNotice,
    const std::function<std::optional<PassingCause>(const std::string&)>& attempt) {
    // Declared out here so that the lock lasts until the function returns, past the read and the
    // attempt. A dry run leaves it empty.
    std::optional<EditLock> lock;
    if (!session.dryRun()) {
        lock.emplace();
        // A later attempt's notice replaces an earlier one, so repeated trouble with the lock is
        // told once. The attempt goes on without the lock.
        if (lock->notice()) lockNotice = lock->notice();
    }
    session.setEditLockHeld(lock && lock->held());
    std::optional<PassingCause> passing = attempt(servicesText());
    session.setEditLockHeld(false);
    return passing;
}

// Adds to the notices that the last attempt already put into the ending: the lock's comes first,
// then those of the attempts in their order.
void endAttempts(Ending& end, int attempts, const std::vector<Notice>& notices,
                 const std::optional<Notice>& lockNotice) {
    end.attempts = attempts;
    if (lockNotice) end.notices.push_back(*lockNotice);
    end.notices.insert(end.notices.end(), notices.begin(), notices.end());
}

void refuse(Ending& end, const std::string& why) {
    end.status = Status::kRefused;
    end.message = why;
}

// One pass, holding no more than the first other line on the port: when
// that one does not come before the name's last line, none does.
std::optional<EntryLine> earlierHolder(const std::string& services, const std::string& name,
                                       uint32_t port, const std::string& also) {
    std::optional<std::size_t> own;
    std::optional<EntryLine> other;
    forEachEntryLine(services, [&](const EntryLine& line) {
        if (!line.commentedOut && line.proto == "tcp" && line.name == name && portOf(line) == port) {
            own = line.number;
        }
        if (!other && line.name != name && line.name != also && isLiveTcpLine(line, port)) other = line;
    });
    // Another name's line at 30 with the name's own at 42 is returned; at 50 it is not. Without a
    // line of the name's own there is nothing to come before.
    if (!own || !other || other->number >= *own) return std::nullopt;
    return other;
}

std::optional<PassingCause> passingCause(const CallReport& report) {
    const std::optional<Passing> passing = passingFailure(report);
    if (!passing) return std::nullopt;
    const std::string result = " (result " + std::to_string(report.result) + ")";
    switch (*passing) {
        case Passing::kConflict:
            return PassingCause("the copy command found /etc/services changed by another program since the "
                                "plug-in read it" + result);
        // Leaves the switch for the code below, which needs the command's output to word this
        // cause.
        case Passing::kBusyLock: break;
    }
    // The copy command's own words say how long it waited, and for what.
    std::string words = "another installer held it for as long as the copy command waits";
    // Only the first output line is used. Its program prefix is dropped because the sentence built
    // below already names the copy command.
    if (!report.copyCommandOutput.empty()) {
        words = report.copyCommandOutput.front();
        const std::string prefix = "qelcacpy: ";
        if (words.compare(0, prefix.size(), prefix) == 0) words.erase(0, prefix.size());
    }
    return PassingCause("the copy command could not have its lock: " + words + result, true);
}

}  // namespace qeltcp
