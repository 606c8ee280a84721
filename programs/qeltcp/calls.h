// The plug-in calls, one function per operation: each makes the call
// through the entry table and reports it, with the record fields it read
// and wrote and, for the editing calls, the lines of /etc/services that
// changed.
#ifndef QELTCP_CALLS_H
#define QELTCP_CALLS_H

#include <string>
#include <vector>

#include "caproiftcp.h"
#include "records.h"
#include "report.h"
#include "session.h"

namespace qeltcp {

using Words = std::vector<std::string>;

CallReport callQuery(Session& session, tcpipRecord& record, const Words& words);

// `rangeOrigin` tells people where the list's nodes came from.
CallReport callGen(Session& session, tcpipRecord& record, RangeList& list, const Words& words,
                   const std::string& rangeOrigin);
CallReport callVerify(Session& session, tcpipRecord& record, RangeList& list, const Words& words,
                      const std::string& rangeOrigin);

CallReport callAdd(Session& session, tcpipRecord& record, const Words& words);
CallReport callChange(Session& session, tcpipRecord& oldRecord, tcpipRecord& newRecord,
                      const Words& words);
CallReport callDelete(Session& session, tcpipRecord& record, const Words& words);

// The ending of a command that is this one call.
Ending endingOfCall(const CallReport& report);

}  // namespace qeltcp

#endif
