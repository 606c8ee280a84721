// Acting as the calling user while the command runs setuid or setgid.
#ifndef QELCACPY_IDENTITY_H
#define QELCACPY_IDENTITY_H

#include "file_io.h"

namespace qelcacpy {

// Opens path with the calling user's (real) identity, so that the command
// sees only what that user may see, and takes its own identity back.
// Returns 0 with *fd set, or the errno of the failing call; a failure to
// take the identity back is fatal to the command (see main).
int openAsCaller(const char* path, int flags, UniqueFd* fd, bool* identityLost);

}  // namespace qelcacpy

#endif
