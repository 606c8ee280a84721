// The services file: readable by this user, a plain file of its own (not a
// link, not a mount point of its own), on a file system that can be
// written, and on an overlay or not.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/services_place.h"
#include "doctor.h"
#include "services_file.h"
#include "text_file.h"

namespace qeltcp {
namespace {

// Answers three questions about /etc/services: whether this user can read it, whether it is a file
// that a rename can replace, and whether /etc can be written. checkServicesFile adds one entry for
// each in that order and goes on after a fault, so one run can show several. placeCheck supplies
// the second by turning the kind found by examineServicesPlace into a verdict, a text and a fix.
// The number here is compared with the type that statfs gives, and an overlay changes only the
// wording, not the verdict.
constexpr long kOverlayMagic = 0x794c7630;  // OVERLAYFS_SUPER_MAGIC

// Whether the copy command could rename a new file over the services file,
// by the examination it makes itself.
Check placeCheck() {
    const std::string file = kServicesPath;
    const caproiftcp::ServicesPlace place = caproiftcp::examineServicesPlace();
    // The examination can hand back an open descriptor; only its findings are used here, so it is
    // closed at once and not leaked.
    if (place.fd >= 0) close(place.fd);
    // The verdict starts as a fault, so the cases that are faults set only text and fix, while
    // kReplaceable and kCannotExamine change the verdict too.
    Check kind{"services-file", Verdict::kFault, "", ""};
    switch (place.kind) {
        case caproiftcp::ServicesPlace::kReplaceable:
            kind.verdict = Verdict::kOk;
            kind.text = file + " is a file of its own";
            break;
        case caproiftcp::ServicesPlace::kMissing:
            kind.text = "there is no " + file + ", and the copy command replaces only a file that is there";
            kind.fix = "as root: restore " + file + " (from " + file + "- if there)";
            break;
        case caproiftcp::ServicesPlace::kSymbolicLink:
            // `detail` can be empty, and the link's target is then left out of the sentence.
            kind.text = file + " is a symbolic link" + (place.detail.empty() ? "" : " to " + place.detail) +
                        ", which the copy command does not replace";
            kind.fix = "as root: replace the link by a copy of the file it names";
            break;
        case caproiftcp::ServicesPlace::kNotRegular:
            kind.text = file + " is not a regular file, which the copy command does not replace";
            kind.fix = "as root: put the services file itself at " + file;
            break;
        case caproiftcp::ServicesPlace::kMountPoint:
            kind.text = file + " is itself a mount point" + (place.detail.empty() ? "" : ", of " + place.detail) +
                        ", which the copy command cannot replace";
            kind.fix =
                "mount the directory that holds the file instead of the file alone, or keep the "
                "file in the system's image and edit it there";
            break;
        case caproiftcp::ServicesPlace::kCannotExamine:
            kind.verdict = Verdict::kWarning;
            // The error comes from the result and not from errno, which the close above may have
            // changed.
            kind.text = "cannot " + std::string(place.step) + " " + file + ": " + std::strerror(place.error) +
                        ", so whether the copy command can replace it is not known";
            break;
    }
    return kind;
}

}  // namespace

void checkServicesFile(std::vector<Check>& checks) {
    const std::string file = kServicesPath;
    struct stat st;
    // Used only to choose the fix when the read fails: a file that is there needs its mode
    // changed, a missing one has to be restored.
    const bool exists = lstat(kServicesPath, &st) == 0;
    std::string error;
    const bool readable = readWholeFile(kServicesPath, &error).has_value();
    Check read{"services-readable", Verdict::kOk, thisUser() + " can read " + file, ""};
    if (!readable) {
        read.verdict = Verdict::kFault;
        read.text = thisUser() + " cannot read " + file + ": " + error +
                    "; the services database then answers nothing and every name and port looks free";
        read.fix =
            exists ? "as root: chmod 0644 " + file : "as root: restore " + file + " (from " + file + "- if there)";
    }
    checks.push_back(read);

    checks.push_back(placeCheck());

    struct statvfs fs;
    struct statfs type;
    Check system{"services-file-system", Verdict::kOk, "", ""};
    // statvfs has no portable field for the file system's type, so statfs is asked for it. The
    // cast is there because the type of f_type differs between architectures. If statfs fails, as
    // for a missing file, the text does not mention an overlay.
    const bool overlay = statfs(kServicesPath, &type) == 0 && static_cast<long>(type.f_type) == kOverlayMagic;
    // The directory is asked and not the file, because a replacement is made by a rename within
    // /etc; a services file mounted on its own could give another answer.
    if (statvfs("/etc", &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) {
        system.verdict = Verdict::kFault;
        system.text = "/etc is on a read-only file system" + std::string(overlay ? " (an overlay)" : "") +
                      ", so nothing can be installed there";
        system.fix = "remount /etc read-write, or change the services file in the system's image";
    } else {
        system.text = overlay ? "/etc/services is on an overlay file system, where the copy command installs "
                                "all the same"
                              : "/etc can be written";
    }
    checks.push_back(system);
}

}  // namespace qeltcp
