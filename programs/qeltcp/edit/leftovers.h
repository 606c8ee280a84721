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

// The call's own copies settled and the others named, into the report's
// notices; sets its installedDespiteSignal for a copy command ended by a
// signal.
// `alone`: the edit lock was held through the call.
void settleCopies(CallReport& report, const CopyWatch& watch, const std::string& servicesBefore,
                  const std::optional<TextEdit>& expected, const EditOf& edit, bool alone);

// --clean, before a call: removes the effective user's copies older than
// a minute (younger ones may be another run's, in use); says which.
std::optional<Notice> cleanOldCopies();

}  // namespace qeltcp

#endif
