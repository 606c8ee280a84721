// Opening a path that another user may have had a hand in, none of whose
// components may be a symbolic link. O_NOFOLLOW guards the last component
// only: a link put anywhere on the way (a directory of /tmp, say) would
// otherwise lead a write of a privileged process to a file of the link
// maker's choice. qeltcp, its sandbox and the trace stand-in open such
// paths through this.
#ifndef CAPROIFTCP_NO_LINK_OPEN_H
#define CAPROIFTCP_NO_LINK_OPEN_H

#include <sys/types.h>

namespace caproiftcp {

// openat(dir, path, flags, mode), but failing with ELOOP when any component
// of `path` is a symbolic link (those of /proc too). ".." is allowed. By
// openat2 with RESOLVE_NO_SYMLINKS where the kernel has it, else by
// openWithoutLinksByWalk. -1 and errno on failure.
int openWithoutLinks(int dir, const char* path, int flags, mode_t mode = 0);

// The same, one component at a time with O_NOFOLLOW: for kernels without
// openat2, or whose seccomp filter refuses it.
int openWithoutLinksByWalk(int dir, const char* path, int flags, mode_t mode = 0);

}  // namespace caproiftcp

#endif
