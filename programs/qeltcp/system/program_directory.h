// The directory that the running program was started from, where the
// plug-in, the copy command and their kin are found relative to it.
#ifndef QELTCP_PROGRAM_DIRECTORY_H
#define QELTCP_PROGRAM_DIRECTORY_H

#include <string>

namespace qeltcp {

// From /proc/self/exe; throws Failure when that cannot be read.
std::string programDirectory();

}  // namespace qeltcp

#endif
