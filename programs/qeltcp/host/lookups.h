// The plug-in's lookups, one function each: query, gen and verify, each
// made through the entry table and reported with the record fields it read
// and wrote.
#ifndef QELTCP_LOOKUPS_H
#define QELTCP_LOOKUPS_H

#include <string>

#include "caproiftcp.h"
#include "plugin_call.h"
#include "records.h"
#include "report.h"
#include "session.h"

namespace qeltcp {

CallReport callQuery(Session& session, tcpipRecord& record, const Words& words);

// `rangeOrigin` tells people where the list's nodes came from.
CallReport callGen(Session& session, tcpipRecord& record, RangeList& list, const Words& words,
                   const std::string& rangeOrigin);
CallReport callVerify(Session& session, tcpipRecord& record, RangeList& list, const Words& words,
                      const std::string& rangeOrigin);

}  // namespace qeltcp

#endif
