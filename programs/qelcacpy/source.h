// The source file: the copy that the caller asks to have installed.
#ifndef QELCACPY_SOURCE_H
#define QELCACPY_SOURCE_H

#include <string>

namespace qelcacpy {

// Opens path as the caller, checks the file on that descriptor and reads it
// once into *copy. Returns kCopyInstalled, or kCopyBadSource (the file is
// not acceptable) or kCopyIoFailure with the reason reported.
int readSource(const char* path, std::string* copy);

}  // namespace qelcacpy

#endif
