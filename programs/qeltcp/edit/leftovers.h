// The copies that an editing call leaves under /tmp: this run's own are
// removed once the call is reported (with them its result's evidence is
// taken into the report: a copy command ended by a signal is judged by
// comparing the file with the new copy); the others are named, and
// --clean removes those of the user that are older than a minute.
#ifndef QELTCP_LEFTOVERS_H
#define QELTCP_LEFTOVERS_H

#include <optional>
#include <string>
#include <vector>

#include "copy_watch.h"
#include "report.h"

namespace qeltcp {

// Whether the call may have left copies of its own: after an installation
// the writer has removed both itself.
bool mayHaveLeftCopies(const CallReport& report);

// The call's own copies (CopyWatch::own) settled and the others named,
// into the report's notices: the user's own that `watch` saw before the
// call apart from those that appeared during it but are no whole copy of
// its edit (one the plug-in could not finish writing, say). Sets the
// report's installedDespiteSignal for a copy command ended by a signal.
void settleCopies(CallReport& report, const std::vector<OwnCopy>& own, const CopyWatch& watch);

// --clean, before a call: removes the effective user's copies older than
// a minute (younger ones may be another run's, in use); says which.
std::optional<Notice> cleanOldCopies();

}  // namespace qeltcp

#endif
