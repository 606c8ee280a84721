// What a copy may change: a few lines appended, in the form of a services
// entry, a comment or a blank line, and a few lines commented out.
#ifndef QELCACPY_ADDED_LINES_H
#define QELCACPY_ADDED_LINES_H

#include <string_view>

#include "step.h"
#include "update_check.h"

namespace qelcacpy {

// Checks what the copy at path changes, as the lost-update check found it
// (`shape`, whose views are of `copy` and the services file): no more
// lines commented out and added than common/copy_changes.h allows, and
// added lines of printable characters and tabs only, none longer than the
// longest line the plug-in composes, each blank, a comment or a services
// entry. Done, or kCopyBadLine with the reason kept.
Step checkChanges(const char* path, std::string_view copy, const UpdateShape& shape);

}  // namespace qelcacpy

#endif
