// The services file: readable by this user, a plain file of its own (not a
// link, not a mount point of its own), on a file system that can be
// written, and on an overlay or not.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "doctor.h"
#include "services_file.h"
#include "text_file.h"

namespace qeltcp {
namespace {

// Finds out whether the services file can be read and replaced, and appends one Check each for
// reading it, for its kind, and for its file system, in that order. Each Check starts as kOk and
// becomes a kFault with its own text and fix when a test fails, so a fault in one does not keep
// the later ones from being made. Whether the path is there is found once, by lstat, and used by
// the first two. Mount points are looked up in the kernel's mount table, since the file's own mode
// does not show them.
constexpr long kOverlayMagic = 0x794c7630;  // OVERLAYFS_SUPER_MAGIC

// A path of /proc/self/mountinfo, with its "\040"-style escapes undone.
std::string unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // All three digits must lie inside the field: for "\040" at the end of a field of 10
        // characters, i is 6 and 6 + 3 < 10 holds. A shorter tail is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            // The loop's own ++i then steps past the last digit.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The source of the mount at exactly `path`, if there is one.
std::optional<std::string> mountAt(const std::string& path) {
    std::string error;
    const std::optional<std::string> table = readWholeFile("/proc/self/mountinfo", &error);
    // A table that cannot be read counts as no mount, so the caller's check stays kOk.
    if (!table) return std::nullopt;
    std::optional<std::string> found;
    for (const std::string& line : splitLines(*table)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point)) continue;
        if (unescaped(point) != path) continue;
        std::string word;
        // The number of optional fields before the lone "-" varies from line to line, so type and
        // source can only be found by looking for it.
        while (fields >> word && word != "-") {}
        std::string type, source;
        fields >> type >> source;
        found = unescaped(source) + " (" + type + ")";  // the last mount there is the one seen
    }
    return found;
}

}  // namespace

void checkServicesFile(std::vector<Check>& checks) {
    const std::string file = kServicesPath;
    struct stat st;
    // lstat does not follow a link, so a link shows as one below, and a dangling one still counts
    // as existing.
    const bool exists = lstat(kServicesPath, &st) == 0;
    std::string error;
    const bool readable = readWholeFile(kServicesPath, &error).has_value();
    Check read{"services-readable", Verdict::kOk, thisUser() + " can read " + file, ""};
    if (!readable) {
        read.verdict = Verdict::kFault;
        read.text = thisUser() + " cannot read " + file + ": " + error +
                    "; the services database then answers nothing and every name and port looks free";
        read.fix = exists ? "as root: chmod 0644 " + file : "as root: restore " + file + " (from " + file + "- if there)";
    }
    checks.push_back(read);

    Check kind{"services-file", Verdict::kOk, file + " is a file of its own", ""};
    // st holds something only when lstat succeeded, so exists must be tested first.
    if (exists && S_ISLNK(st.st_mode)) {
        kind.verdict = Verdict::kFault;
        kind.text = file + " is a symbolic link, which the copy command does not replace";
        kind.fix = "as root: replace the link by a copy of the file it names";
    } else if (const auto mount = mountAt(kServicesPath)) {
        kind.verdict = Verdict::kFault;
        kind.text = file + " is itself a mount point, of " + *mount +
                    ", which the copy command cannot replace";
        kind.fix = "mount the directory that holds the file instead of the file alone, or keep the "
                   "file in the system's image and edit it there";
    }
    checks.push_back(kind);

    struct statvfs fs;
    struct statfs type;
    Check system{"services-file-system", Verdict::kOk, "", ""};
    // type is read only after statfs succeeded; a failure counts as no overlay.
    const bool overlay = statfs(kServicesPath, &type) == 0 && static_cast<long>(type.f_type) == kOverlayMagic;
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
