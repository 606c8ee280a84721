// Who may install, and what: the access token and the form of the path.
#ifndef QELCACPY_ACCESS_H
#define QELCACPY_ACCESS_H

namespace qelcacpy {

// Checks the given token against the accepted one in the token file, in
// time that does not depend on where they differ. Returns kCopyInstalled
// when it matches, otherwise kCopyAccessDenied with the reason reported.
// Neither token ever appears in a report.
int checkAccessToken(const char* given);

// True for "/tmp/services.N", N from 0 to 999 in decimal without leading
// zeros: the only names under which the plug-in writes its copies.
bool isCopyPath(const char* path);

}  // namespace qelcacpy

#endif
