// qeltcp reserve: the ports of the live instance lines reserved, so that
// no outgoing connection takes one from the kernel's ephemeral range
// before its instance listens: written into the sysctl drop-in
// (reserve_drop_in.h), for every boot, and applied to the running system.
// What the system reserves besides stays reserved; a port that the drop-in
// held for an instance that has it no more is let go.
//
// The reserved ports belong to a network namespace: those of the one
// qeltcp runs in. The drop-in is written first, so that where it cannot be
// (the sandbox's /etc), nothing of the running system changes either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "args.h"
#include "commands.h"
#include "ephemeral.h"
#include "errors.h"
#include "file_beside.h"
#include "port_list.h"
#include "reserve_drop_in.h"
#include "services_file.h"
#include "text_file.h"

namespace qeltcp {
namespace {

const std::string kDropIn = kReserveDropInPath;

// The directory of the drop-in, open for reading (so that it can be
// flushed after the rename) while the command runs.
class SysctlDir {
public:
    SysctlDir() : fd_(open(kSysctlDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) return;
        const std::string why = errno == ENOENT ? std::string("there is none, so nothing would set the ports at boot")
                                                : std::string(std::strerror(errno));
        throw Failure("cannot open " + std::string(kSysctlDir) + ": " + why);
    }
    ~SysctlDir() { close(fd_); }
    SysctlDir(const SysctlDir&) = delete;
    SysctlDir& operator=(const SysctlDir&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

// The drop-in as it is, nullopt when there is none. Only a regular file
// of its name is the drop-in: anything else there is left to root to
// look at.
std::optional<std::string> presentDropIn(int dir) {
    struct stat st;
    if (fstatat(dir, kReserveDropInName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Failure("cannot examine " + kDropIn + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw Failure(kDropIn +
                      " is not a regular file (a link, a directory or another thing), which reserve "
                      "does not replace; remove it, and run reserve again");
    }
    std::string error;
    std::optional<std::string> text = readWholeFile(kDropIn, &error);
    if (!text) throw Failure("cannot read " + kDropIn + ": " + error);
    return text;
}

void writeDropIn(int dir, const std::string& text) {
    const FileBeside file = writeBeside(dir, kReserveDropInName, text, {0644, true, true});
    int error = file.error;
    if (error == 0) {
        error = renameOver(dir, file, kReserveDropInName, true);
        if (error != 0) unlinkat(dir, file.name.c_str(), 0);
    }
    if (error != 0) {
        throw Failure("cannot write " + kDropIn + ": " + std::strerror(error) +
                      "; nothing was changed, neither the file nor the running system's reserved ports");
    }
}

}  // namespace

int reserveCommand(const CommandArgs& parsed, Session& session) {
    ReserveReport report;
    report.end.command = "reserve";
    report.end.words = {"reserve"};
    if (parsed.has(kDryRun)) session.startDryRun();
    report.end.dryRun = session.dryRun();
    report.dropIn = kDropIn;
    if (!session.dryRun() && geteuid() != 0) {
        throw Failure("reserve writes " + kDropIn +
                      " and the running system's reserved ports, which only root may: run it as root (--dry-run "
                      "shows what it would do)");
    }
    const std::vector<PortRange> live =
        rangesOf(liveInstancePorts(servicesText("without it the instance ports are not known")));
    std::string error;
    const std::optional<std::string> running = readReservedPorts(&error);
    if (!running) throw Failure("cannot read " + reservedPortsPath() + ": " + error);

    const SysctlDir dir;
    const std::optional<std::string> before = presentDropIn(dir.fd());
    std::optional<DropIn> old;
    if (before) old = parseDropIn(*before);
    const std::vector<PortRange> after = reservedAfter(parsePortList(*running), old, live);
    report.before = before;
    report.after = dropInText(after, live);
    report.instancePorts = portListText(live);
    report.reservedBefore = *running;
    report.reservedAfter = portListText(after);

    const bool write = report.before != report.after;
    const bool apply = portListText(parsePortList(*running)) != report.reservedAfter;
    report.end.changed = write || apply;
    report.end.status = report.end.changed ? Status::kDone : Status::kAlready;
    if (!report.end.changed) report.end.message = "every live instance port is reserved, in " + kDropIn + " and now";
    if (session.dryRun() || !report.end.changed) return session.finish(report);
    if (write) writeDropIn(dir.fd(), report.after);
    if (apply) {
        if (const int failed = writeReservedPorts(report.reservedAfter); failed != 0) {
            throw Failure(kDropIn + " is written, but the kernel did not take the reserved ports " +
                          report.reservedAfter + " (" + reservedPortsPath() + "): " + std::strerror(failed) +
                          "; they are reserved from the next boot on");
        }
    }
    return session.finish(report);
}

}  // namespace qeltcp
