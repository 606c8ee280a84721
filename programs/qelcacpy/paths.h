// The fixed places and limits of the copy command. None of them comes from
// the command line or the environment: the command may run setuid root.
#ifndef QELCACPY_PATHS_H
#define QELCACPY_PATHS_H

#include <cstddef>

#include "build_config.h"
#include "common/cache_daemon.h"
#include "common/services_paths.h"

namespace qelcacpy {

// The services file and the files beside it (common/services_paths.h):
// the backup every installation keeps, the work files that only an
// installer holding the lock uses (so that a stale one, left by a killed
// installer, is simply removed), and the lock, taken across the check and
// the install.
using caproiftcp::kServicesBackupPath;
using caproiftcp::kServicesBackupWorkPath;
using caproiftcp::kServicesDir;
using caproiftcp::kServicesLockPath;
using caproiftcp::kServicesNewPath;
using caproiftcp::kServicesPath;

// The one file that holds the accepted access token (a build option).
inline constexpr const char* kTokenPath = CAPROIFTCP_TOKEN_FILE;

// Copies are written by the plug-in from /etc/services; nothing larger
// than this is a services file.
inline constexpr std::size_t kMaxCopySize = 16u << 20;

// How long an installer waits for another to let go of the lock, and for
// the cache daemon's command to end. An install takes milliseconds, even
// of a file of the size limit that is flushed to a slow disk; a wait this
// long means that the other side is stuck.
inline constexpr int kLockWaitSeconds = 10;
inline constexpr int kCacheFlushSeconds = 3;

// The search path the command keeps, and looks for helpers in.
inline constexpr const char* kSafePath = caproiftcp::kCopyCommandSearchPath;

}  // namespace qelcacpy

#endif
