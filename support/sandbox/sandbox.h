// A private corner of the machine for tests and trials.
//
// enter() moves the calling process into new mount and UTS namespaces (and
// a user namespace when it is not root), in which
//   - /etc is a scratch directory: every entry of the machine's /etc is
//     bound into it unchanged, except the files given in Options::etcFiles,
//     which are plain files of the scratch directory (so that they can be
//     rewritten and even replaced by renaming, as an installer does);
//   - /tmp is an empty private tmpfs;
//   (both on a directory of the machine's own file system instead, when
//   Options::backingDirectory names one);
//   - /dev is a private tmpfs holding every entry of the machine's /dev,
//     bound into it unchanged, but for log, the system logger's socket
//     (unless Options::machineLogger), so that what is logged inside
//     reaches no logger of the machine;
//   - the host name is Options::hostName.
// Nothing that happens inside reaches the machine's own files or its log.
// The process must still be single-threaded when it calls enter().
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
    // and the token's directory), so that the scratch ones are used.
    std::set<std::string> hiddenEntries = {
        caproiftcp::kServicesBackupName, caproiftcp::kServicesNewName,
        caproiftcp::kServicesBackupWorkName, caproiftcp::kServicesLockName, "qel"};
    // Directories of the machine's /tmp that stay visible (and writable) at
    // the same place in the private /tmp: a checkout or build tree there,
    // say. Paths outside /tmp are visible anyway, and paths where nothing
    // is, are passed over.
    std::vector<std::string> keptTmpDirectories;
    // Keeps the machine's /dev as it is, /dev/log included, so that lines
    // logged inside go to the machine's logger. Without it there is no
    // /dev/log: a line sent there goes nowhere, and a program inside may
    // bind a socket of its own there to read them.
    bool machineLogger = false;
    // An empty directory of the machine's own file system (a disk, say) that
    // holds the scratch /etc and the private /tmp in place of tmpfs, for
    // measuring how the programs fare there; empty for tmpfs. What the
    // sandbox leaves in it is the caller's to remove.
    std::string backingDirectory;
};

// The fixture files most tests want: a services file with nothing in it,
// hosts for a few test names, and a name-service switch that asks only the
// files.
Options defaultOptions();

// Returns an empty string on success, otherwise a sentence that says what
// failed and why (the namespaces may not be available on this machine).
std::string enter(const Options& options);

}  // namespace qel::sandbox

#endif
