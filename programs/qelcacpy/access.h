// Who may install: the access token. What may be installed is a copy name
// of common/copy_names.h.
#ifndef QELCACPY_ACCESS_H
#define QELCACPY_ACCESS_H

#include "step.h"

namespace qelcacpy {

// Checks the given token against the accepted one in the token file, in
// time that does not depend on where they differ. Done when it matches,
// otherwise kCopyAccessDenied with the reason reported. Neither token ever
// appears in a report.
Step checkAccessToken(const char* given);

}  // namespace qelcacpy

#endif
