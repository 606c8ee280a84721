// The caller's identity while the copy is opened, and root's alone after.
#ifndef QELCACPY_IDENTITY_H
#define QELCACPY_IDENTITY_H

#include "file_io.h"
#include "step.h"

namespace qelcacpy {

// Opens path with the calling user's (real) identity, so that the command
// sees only what that user may see, and takes its own identity back.
// Returns 0 with *fd set, or the errno of the failing call; a failure to
// take the identity back is fatal to the command (see main).
int openAsCaller(const char* path, int flags, UniqueFd* fd, bool* identityLost);

// Run once the copy is read. Set-uid root, the process still has the
// caller's real user id, so the caller may signal it, stop it (SIGSTOP
// cannot be ignored) or kill it at any point of the install; and it still
// has the caller's groups. It now takes root's ids for all of its ids,
// real and saved too, root's group and no further groups: only root can
// signal it from here on, and what it starts gets nothing of the caller's.
// Run by root, or unprivileged (as root of a user namespace, where it may
// not change its groups), it has no other ids than its own, and changes
// nothing. Done, or kCopyIoFailure with the reason kept.
Step takeRootsIds();

}  // namespace qelcacpy

#endif
