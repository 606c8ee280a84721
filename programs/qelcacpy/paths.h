// The fixed places and limits of the copy command. None of them comes from
// the command line or the environment: the command may run setuid root.
#ifndef QELCACPY_PATHS_H
#define QELCACPY_PATHS_H

#include <cstddef>

#include "build_config.h"

namespace qelcacpy {

inline constexpr const char* kServicesPath = "/etc/services";
inline constexpr const char* kServicesDir = "/etc";
// The previous services file, kept by every installation.
inline constexpr const char* kBackupPath = "/etc/services-";
// Work files beside the services file. Only an installer holding the lock
// uses them, so a stale one (left by a killed installer) is simply removed.
inline constexpr const char* kNewPath = "/etc/services+";
inline constexpr const char* kBackupWorkPath = "/etc/services-+";
// Taken by every installer across its check and install. It is a file of
// its own because the services file's inode is replaced by each install.
inline constexpr const char* kLockPath = "/etc/services.lock";

// The one file that holds the accepted access token (a build option).
inline constexpr const char* kTokenPath = CAPROIFTCP_TOKEN_FILE;

// Copies are written by the plug-in from /etc/services; nothing larger
// than this is a services file.
inline constexpr std::size_t kMaxCopySize = 16u << 20;

// The search path the command keeps, and looks for helpers in.
inline constexpr const char* kSafePath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

}  // namespace qelcacpy

#endif
