// The plug-in calls, one function per operation: each makes the call
// through the entry table and reports it, with the record fields it read
// and wrote and, for the editing calls, the lines of /etc/services that
// changed.
#ifndef QELTCP_CALLS_H
#define QELTCP_CALLS_H

#include <optional>
#include <string>
#include <vector>

#include "caproiftcp.h"
#include "prediction.h"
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

// What an attempt made of /etc/services before an editing call: the text
// it read and, when its guard rails made one, their prediction of the very
// call on that text. While the file is still that text the call takes both
// over: the file's text is held once across the plug-in's call, and the
// edit is predicted once. A dry run needs one: it predicts on that text.
struct Foresight {
    const std::string& services;
    std::optional<Prediction> prediction;
};

CallReport callAdd(Session& session, tcpipRecord& record, const Words& words,
                   const Foresight* foresight = nullptr);
CallReport callChange(Session& session, tcpipRecord& oldRecord, tcpipRecord& newRecord,
                      const Words& words, const Foresight* foresight = nullptr);
CallReport callDelete(Session& session, tcpipRecord& record, const Words& words,
                      const Foresight* foresight = nullptr);

// The ending of a command that is this one call.
Ending endingOfCall(const CallReport& report);

}  // namespace qeltcp

#endif
