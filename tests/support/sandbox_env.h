// The sandbox that sandboxed test programs run in, and its fixture files.
#ifndef QELTEST_SANDBOX_ENV_H
#define QELTEST_SANDBOX_ENV_H

#include <sys/types.h>

#include <string>

#include "sandbox.h"

namespace qeltest {

// Host names in the sandbox's /etc/hosts:
//   qelhost  (the sandbox's own name) 192.0.2.10, canonical qelhost.example.test
//   v4only   198.51.100.4 only
//   v6only   2001:db8::6 only
//   dual     192.0.2.20 and 2001:db8::20
inline constexpr const char* kSandboxHostName = "qelhost";

// The sandbox of the test programs: the default fixtures, the host name
// above, the checkout, the build tree and the fixture data kept visible
// should they lie below /tmp, and no /etc/sysctl.d.
qel::sandbox::Options sandboxOptions();

// Replaces the content of a file of the sandbox's /etc ("services").
void writeEtcFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
// Replaces any file (one in /tmp, say) by a new one, owned by root, with
// the content and mode given.
void writeFile(const std::string& path, const std::string& content, mode_t mode = 0644);

}  // namespace qeltest

#endif
