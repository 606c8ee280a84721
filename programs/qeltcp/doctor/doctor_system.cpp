// The rest of the machine as edits meet it: a name-service cache daemon
// that could answer from the old file, the copy names under /tmp, the
// kernel's ephemeral ports, and the edit lock.
#include <sys/stat.h>
#include <unistd.h>

#include "common/cache_daemon.h"
#include "common/copy_names.h"
#include "common/proposed_ports.h"
#include "copies.h"
#include "doctor.h"
#include "edit_lock.h"
#include "ephemeral.h"
#include "listed_names.h"
#include "services_file.h"
#include "text_file.h"

namespace qeltcp {

// Looks at what an edit meets outside the services file: cached lookups, taken copy names, ports
// the kernel may hand out, and the edit lock. Each check stands alone and adds its own entries.
// instancePorts reads the services file afresh at each call and feeds both the ephemeral check
// here and checkReservedPorts. It gives an empty list when the file cannot be read, so those two
// then have no port to complain of, and checkServicesFile is the one that reports the cause.
std::vector<uint32_t> instancePorts() {
    std::string error;
    const std::optional<std::string> text = readWholeFile(kServicesPath, &error);
    return text ? liveInstancePorts(*text) : std::vector<uint32_t>{};
}

void checkCacheDaemon(std::vector<Check>& checks) {
    const std::string socket = caproiftcp::kCacheDaemonSocket;
    const std::string name = caproiftcp::kCacheDaemonName;
    if (!caproiftcp::isCacheDaemonRunning()) {
        checks.push_back({"cache-daemon", Verdict::kOk,
                          "no name-service cache daemon listens at " + socket + ": lookups read the file", ""});
        return;
    }
    std::string program;
    // Fills `program` with the path found, which the text shows in the command line.
    if (caproiftcp::findCacheDaemon(&program)) {
        checks.push_back({"cache-daemon", Verdict::kOk,
                          name + " runs; after each install the copy command has it drop its services cache (" +
                              program + " -i services)",
                          ""});
        return;
    }
    // Only a warning, since the install itself still works and just the lookups may lag behind it.
    checks.push_back({"cache-daemon", Verdict::kWarning,
                      "a name-service cache daemon listens at " + socket + ", but there is no " + name +
                          " program in " + caproiftcp::kCopyCommandSearchPath +
                          " for the copy command to have it drop its cache with, so lookups may give the old "
                          "ports until its entries expire",
                      "install the nscd program beside the daemon, or turn its services cache off "
                      "(enable-cache services no, in /etc/nscd.conf)"});
}

void checkCopies(std::vector<Check>& checks) {
    const std::vector<CopyFile> copies = listCopies();
    const CopySplit split = splitCopies(copies);
    const std::string names = "the " + std::to_string(caproiftcp::kCopyNameCount) + " copy names in /tmp";
    const std::size_t taken = copies.size();
    if (taken == 0) {
        checks.push_back({"copies", Verdict::kOk, "no copies lie at " + names, ""});
        return;
    }
    Check check{"copies", Verdict::kWarning, "", ""};
    check.text = std::to_string(taken) + " of " + names + " are taken";
    // An edit needs two free names, so it already fails with one left: with ten names, nine taken
    // is a fault and eight only a warning. The cast keeps the comparison between unsigned values.
    if (taken >= static_cast<std::size_t>(caproiftcp::kCopyNameCount) - 1) {
        check.verdict = Verdict::kFault;
        check.text += ", so the plug-in finds no names for its two copies and every edit fails";
    }
    // The user's own copies and those of others are listed apart because their fixes differ: users
    // can delete their own files in /tmp, but not those of others.
    if (!split.mine.empty()) check.text += "; yours, left by failed edits: " + namesOf(split.mine);
    if (!split.others.empty()) check.text += "; others': " + namesOf(split.others);
    if (!split.mine.empty()) {
        // The -mmin test passes over files changed within the last minute, so that the command
        // does not take the copies of an edit still running. -maxdepth 1 keeps it to /tmp itself.
        check.fix = "remove yours: find /tmp -maxdepth 1 -name 'services.[0-9]*' -user " + thisUser() +
                    " -mmin +1 -delete (or give --clean to the next edit)";
    }
    // The separator is added only when the fix for the user's own copies stands before it.
    if (!split.others.empty()) {
        check.fix += std::string(check.fix.empty() ? "" : "; ") + "their owners or root can remove the others'";
    }
    checks.push_back(check);
}

void checkEphemeralPorts(std::vector<Check>& checks) {
    const std::optional<EphemeralSettings> settings = readEphemeralSettings();
    if (!settings) {
        checks.push_back({"ephemeral-ports", Verdict::kWarning,
                          "the kernel's ephemeral port range cannot be read from /proc/sys/net/ipv4", ""});
        return;
    }
    const std::string range = std::to_string(settings->low) + "-" + std::to_string(settings->high);
    std::vector<std::string> open;
    // Starts from the ports already reserved and grows by each open one, because writing the
    // sysctl replaces the whole list: naming only the new ports in the command would drop the old
    // ones. With 8080 reserved and 40000 open, the command has to set both.
    std::string list = settings->reserved;
    for (uint32_t port : instancePorts()) {
        // Both ends belong to the range: with 32768-60999, port 32768 counts and 32767 does not.
        // Inside it, a port already reserved is no concern.
        if (port < settings->low || port > settings->high || listHolds(settings->reserved, port)) continue;
        open.push_back(std::to_string(port));
        list = listWith(list, port);
    }
    if (open.empty()) {
        // Two ranges overlap when each begins no later than the other ends: 100-200 and 200-300
        // do, while 100-199 fails the second test. The overlap is only a remark, since no present
        // instance is affected.
        const bool overlaps = settings->low <= caproiftcp::kGenLastPort && settings->high >= caproiftcp::kGenFirstPort;
        checks.push_back({"ephemeral-ports", Verdict::kOk,
                          "no instance's port lies unreserved in the ephemeral range " + range +
                              (overlaps ? " (which overlaps the ports gen proposes, " CAPROIFTCP_GEN_PORTS ")" : ""),
                          ""});
        return;
    }
    const bool one = open.size() == 1;
    checks.push_back({"ephemeral-ports", Verdict::kWarning,
                      std::string(one ? "the instance port " : "the instance ports ") + namesOf(open) +
                          (one ? " lies" : " lie") + " in the kernel's ephemeral port range " + range +
                          (one ? " and is" : " and are") +
                          " not reserved, so an outgoing connection may "
                          "take it before its instance listens",
                      "as root: qeltcp reserve, which keeps them reserved after a reboot too; or for now, "
                      "sysctl -w net.ipv4.ip_local_reserved_ports=" +
                          list});
}

// The lock as an edit would find it, through the same code, without
// making the fallback.
void checkEditLock(std::vector<Check>& checks) {
    const EditLockPlace place = findEditLock(editLockFiles(), false);
    // Only the findings are wanted, so a descriptor that came with them is closed at once and the
    // doctor does not keep the lock file open.
    if (place.fd >= 0) close(place.fd);
    // A lock file that is not there yet is no fault, and only changes the text.
    if (place.faults.empty()) {
        checks.push_back({"edit-lock", Verdict::kOk,
                          place.path + (place.missing ? " is not there yet; the first edit makes it"
                                                      : " keeps qeltcp runs on this machine apart"),
                          ""});
        return;
    }
    // Each fault gets an entry of its own with its own fix, so several may bear the name
    // edit-lock.
    for (const EditLockFault& fault : place.faults) {
        checks.push_back({"edit-lock", Verdict::kWarning, fault.text, fault.fix});
    }
}

}  // namespace qeltcp
