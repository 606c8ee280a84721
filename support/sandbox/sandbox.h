// A private corner of the machine for tests and trials.
//
// enter() moves the calling process into new mount and UTS namespaces (and
// a user namespace when it is not root), and there into a root of their
// own, in which
//   - /etc is a scratch directory: every entry of the machine's /etc is
//     bound into it unchanged (read-only unless told otherwise), except the
//     files given in Options::etcFiles, which are plain files of the
//     scratch directory (so that they can be rewritten and even replaced by
//     renaming, as an installer does);
//   - /tmp is an empty private tmpfs, but for the kept directories;
//   (both on a directory of the machine's own file system instead, when
//   Options::backingDirectory names one);
//   - /dev is a private tmpfs holding every entry of the machine's /dev,
//     bound into it unchanged, but for log, the system logger's socket
//     (unless Options::machineLogger), so that what is logged inside
//     reaches no logger of the machine;
//   - every other top-level entry of the machine's (/usr, /proc, /sys, a
//     checkout's directory) is bound as it is, writable where it is;
//   - the host name is Options::hostName.
// The new root is a read-only tmpfs, and the machine's own root is gone
// from the namespace: below the scratch /etc, /tmp and /dev, and below
// each entry bound into them, lies an empty directory or file of the
// sandbox, never the machine's. So nothing that happens in /etc, /tmp or
// /dev inside reaches the machine's own files there, or its log, not even
// when a process inside unmounts them (umount /etc in a trial's shell):
// what it writes there then fails, or stays in the sandbox.
// The working directory is taken up again by its path inside (where it is
// outside /tmp or kept, the same directory), or is the root.
// The process must still be single-threaded when it calls enter(), and
// must not be in a chroot.
#ifndef QEL_SANDBOX_H
#define QEL_SANDBOX_H

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/services_paths.h"

namespace qel::sandbox {

struct EtcFile {
    std::string content;
    mode_t mode = 0644;
};

struct Options {
    std::string hostName = "qelhost";
    // Files of the scratch /etc, by path below /etc ("services",
    // "qel/copy-access-token"). A top-level entry named here hides the
    // machine's entry of that name entirely.
    std::map<std::string, EtcFile> etcFiles;
    // Binds the machine's entries read-only, so that not even root inside
    // can change them through the sandbox.
    bool hostEntriesReadOnly = true;
    // Top-level names of the machine's /etc that the scratch /etc leaves
    // out altogether: by default what the copy command and the plug-in
    // write there (the backup, work and lock files of the services file,
    // and the token's directory), and the earlier services files that the
    // package manager leaves, in which qeltcp looks for lost lines, so
    // that the scratch ones are used.
    std::set<std::string> hiddenEntries = {caproiftcp::kServicesBackupName,     caproiftcp::kServicesNewName,
                                           caproiftcp::kServicesBackupWorkName, caproiftcp::kServicesLockName,
                                           caproiftcp::kServicesDpkgOldName,    caproiftcp::kServicesDpkgBakName,
                                           caproiftcp::kServicesUcfOldName,     caproiftcp::kServicesDpkgDistName,
                                           caproiftcp::kServicesDpkgNewName,    "qel"};
    // Directories of the machine's /tmp that stay visible (and writable) at
    // the same place in the private /tmp: a checkout or build tree there,
    // say. Paths outside /tmp are visible anyway, and paths where nothing
    // is, or that the caller cannot reach (below another user's private
    // directory), are passed over.
    std::vector<std::string> keptTmpDirectories;
    // Keeps the machine's /dev as it is, /dev/log included, so that lines
    // logged inside go to the machine's logger. Without it there is no
    // /dev/log: a line sent there goes nowhere, and a program inside may
    // bind a socket of its own there to read them.
    bool machineLogger = false;
    // An empty directory of the machine's own file system (a disk, say) that
    // holds the scratch /etc and the private /tmp in place of tmpfs, for
    // measuring how the programs fare there; empty for tmpfs. It must be
    // the caller's own, writable by no one else, its path without links.
    // What the sandbox leaves in it is the caller's to remove.
    std::string backingDirectory;
};

// The fixture files most tests want: a services file with nothing in it,
// hosts for a few test names, and a name-service switch that asks only the
// files.
Options defaultOptions();

// Returns an empty string on success, otherwise a sentence that says what
// failed and why (the namespaces may not be available on this machine).
std::string enter(const Options& options);

// Whether this process runs in a sandbox that enter() made (or in one
// entered from such a one), whose /tmp is its own: its root holds a mark
// that only root could put in a machine's root directory.
bool inside();

}  // namespace qel::sandbox

#endif
