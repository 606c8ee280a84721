// Running the attempts of an editing command.
#include "edit_flow.h"

#include "edit_lock.h"

namespace qeltcp {

std::optional<std::string> attemptLocked(Session& session, std::optional<Notice>& lockNotice,
                                         const std::function<std::optional<std::string>(const std::string&)>& attempt) {
    std::optional<EditLock> lock;
    if (!session.dryRun()) {
        lock.emplace();
        if (lock->notice()) lockNotice = lock->notice();
    }
    session.setEditLockHeld(lock && lock->held());
    std::optional<std::string> passing = attempt(servicesText());
    session.setEditLockHeld(false);
    return passing;
}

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

std::optional<EntryLine> earlierHolder(const std::string& services, const std::string& name,
                                       uint32_t port, const std::string& also) {
    const std::vector<EntryLine> lines = entryLines(services);
    std::optional<std::size_t> own;
    for (const EntryLine& line : lines) {
        if (!line.commentedOut && line.proto == "tcp" && line.name == name && portOf(line) == port) {
            own = line.number;
        }
    }
    if (!own) return std::nullopt;
    for (const EntryLine& line : lines) {
        if (line.number >= *own) break;
        if (line.name == name || line.name == also) continue;
        if (isLiveTcpLine(line, port)) return line;
    }
    return std::nullopt;
}

std::string passingCause(const CallReport& report) {
    return "the copy command found /etc/services changed by another program since the plug-in "
           "read it (result " + std::to_string(report.result) + ")";
}

}  // namespace qeltcp
