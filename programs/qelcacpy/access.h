// Who may install: root and the token file's group, with the access token. What may be installed is a copy name
// of common/copy_names.h.
#ifndef QELCACPY_ACCESS_H
#define QELCACPY_ACCESS_H

#include "step.h"

namespace qelcacpy {

// Checks that the caller is root or a member of the token file's group, in
// its process's groups and in the group database, and the given token
// against the accepted one in the token file, in time that does not depend
// on where they differ. Done when both hold,
// otherwise kCopyAccessDenied with the reason kept. Neither token ever
// appears in a report.
Step checkAccessToken(const char* given);

}  // namespace qelcacpy

#endif
