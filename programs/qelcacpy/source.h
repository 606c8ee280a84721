// The source file: the copy that the caller asks to have installed.
#ifndef QELCACPY_SOURCE_H
#define QELCACPY_SOURCE_H

#include <string>

#include "step.h"

namespace qelcacpy {

// Opens path as the caller, checks the file on that descriptor and reads it
// once into *copy. Done, or kCopyBadSource (the file is not acceptable) or
// kCopyIoFailure with the reason reported.
Step readSource(const char* path, std::string* copy);

}  // namespace qelcacpy

#endif
