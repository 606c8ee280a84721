// One call of the plug-in through its entry table, reported: the record
// fields it read as they were before it, its result and the result's
// parts, its trace.
#ifndef QELTCP_PLUGIN_CALL_H
#define QELTCP_PLUGIN_CALL_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "caproiftcp.h"
#include "report.h"
#include "session.h"

namespace qeltcp {

// The request as the command line put it: "add db1 qelcdb1 50001".
using Words = std::vector<std::string>;

// A record field for the report.
Field textField(const std::string& name, const std::string& value);
Field numberField(const std::string& name, int64_t value);

// Makes the call with `makeCall` on the session's entry table. The
// request is taken before the call: the plug-in may write into the fields
// it was given.
CallReport callPlugin(Session& session, caproiftcp::text::Operation operation, const Words& words,
                      std::vector<Field> request, const std::function<int32_t(const proIfTable&)>& makeCall);

// The ending of a command that is this one call. Its message, for an edit
// that did not succeed, names what was found out about it: the copy
// command's own words and the causes the doctor's checks found.
Ending endingOfCall(const CallReport& report);

}  // namespace qeltcp

#endif
