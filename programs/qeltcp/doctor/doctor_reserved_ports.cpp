// The drop-in of qeltcp reserve (reserve_drop_in.h): where there is one,
// it and the running system reserve every live instance port.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "doctor.h"
#include "ephemeral.h"
#include "port_list.h"
#include "reserve_drop_in.h"
#include "text_file.h"

namespace qeltcp {

// Holds the ports of the live instance lines against two lists, the one in the drop-in and the one
// the kernel uses now, and reports the ports missing from either. No drop-in at all is OK and ends
// the check, since having one is optional; one that is not a regular file is a fault, and a list
// that cannot be read a warning, and these end it too. Past that, what both lists lack is joined
// into a single fault entry.
void checkReservedPorts(std::vector<Check>& checks) {
    const std::string dropIn = kReserveDropInPath;
    struct stat st;
    const bool examined = lstat(kReserveDropInPath, &st) == 0;
    if (!examined && errno == ENOENT) {
        checks.push_back({"reserved-ports", Verdict::kOk,
                          "there is no " + dropIn +
                              " (qeltcp reserve writes it, to reserve the instance ports from "
                              "boot on)",
                          ""});
        return;
    }
    // `st` is filled only when lstat succeeded, so its mode is looked at only then; after an error
    // other than ENOENT the read below is left to give the reason. As lstat does not follow links,
    // a symbolic link ends here even when it names a regular file.
    if (examined && !S_ISREG(st.st_mode)) {
        checks.push_back({"reserved-ports", Verdict::kFault,
                          dropIn + " is not a regular file, so the instance ports it should hold are not known to be "
                                   "reserved from boot on, and qeltcp reserve does not replace it",
                          "as root: look at it and remove it, then qeltcp reserve"});
        return;
    }
    std::string error;
    const std::optional<std::string> text = readWholeFile(dropIn, &error);
    std::string running;
    const std::optional<std::string> reserved = readReservedPorts(&running);
    // When both reads fail, only the drop-in's error is shown.
    if (!text || !reserved) {
        checks.push_back(
            {"reserved-ports", Verdict::kWarning,
             !text ? "cannot read " + dropIn + ": " + error : "cannot read " + reservedPortsPath() + ": " + running,
             ""});
        return;
    }
    const std::vector<PortRange> live = rangesOf(instancePorts());
    const DropIn parsed = parseDropIn(*text);
    // A drop-in without the setting counts as an empty list, so every live port is then missing
    // from it. With live ports 3600-3602 and a setting of 3600-3601, 3602 is left over.
    const std::string notSet = portListText(rangesWithout(live, parsed.setting.value_or(std::vector<PortRange>{})));
    const std::string notNow = portListText(rangesWithout(live, parsePortList(*reserved)));
    std::vector<std::string> lacks;
    // A malformed list is reported in place of the missing ports, since none of its ports would be
    // reserved.
    if (!parsed.settingWellFormed) {
        lacks.push_back(dropIn + " sets " + kReservedPortsKey + " to a list that the kernel refuses whole");
    } else if (!notSet.empty()) {
        lacks.push_back("the instance ports " + notSet + " are not in " + dropIn +
                        ", which reserves ports from boot on");
    }
    if (!notNow.empty()) {
        // `lacks` is still empty here only if the drop-in passed both tests above, which is what
        // lets the text say that it has the ports.
        lacks.push_back(
            "the instance ports " + notNow + " are not reserved now" +
            (lacks.empty() ? " (though " + dropIn + " has them: the list was set since, or a file after it sets it too)"
                           : ""));
    }
    if (!lacks.empty()) {
        std::string found;
        for (const std::string& lack : lacks) found += (found.empty() ? "" : "; ") + lack;
        checks.push_back({"reserved-ports", Verdict::kFault,
                          found + ", so an outgoing connection may take one before its instance listens",
                          "as root: qeltcp reserve"});
        return;
    }
    checks.push_back({"reserved-ports", Verdict::kOk,
                      live.empty() ? "no instance line is live, so " + dropIn + " has no instance port to hold"
                                   : "every live instance port (" + portListText(live) + ") is reserved, now and by " +
                                         dropIn + " from boot on",
                      ""});
}

}  // namespace qeltcp
