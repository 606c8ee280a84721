// Privilege hygiene: what the command does before it trusts its own state.
#ifndef QELCACPY_HYGIENE_H
#define QELCACPY_HYGIENE_H

#include <signal.h>

#include "step.h"

namespace qelcacpy {

// Run first of all: resource limits raised to what an install needs (hard
// ones too, where the command may), descriptors 0 to 2 open (on /dev/null
// where they were closed) and no others, an environment of a fixed PATH and LC_ALL=C
// only, umask 022, root's group as the effective one where the command
// runs as root (so that the files it creates are root's, group and all),
// "/" as the working directory, no core dumps, no death by a write to a
// closed pipe or past the file size limit (those writes fail instead), and
// children that can be waited for. Ends the command, with the reason,
// when any of it cannot be done.
Step secureProcess();

// Ignores, for the rest of the process, every signal that can end or stop
// it from outside (terminal, hang-up, termination, timers, real-time and
// the like): from here on, an install once begun is carried through, and
// an installed file is reported as installed. Only SIGKILL and the signals
// of the process's own faults still end it.
Step ignoreInterruptions();

}  // namespace qelcacpy

#endif
