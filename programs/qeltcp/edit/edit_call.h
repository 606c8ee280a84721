// The plug-in's editing calls, one function per operation: each makes the
// call through the entry table and reports it, with the record fields it
// read and the lines of /etc/services that changed.
#ifndef QELTCP_EDIT_CALL_H
#define QELTCP_EDIT_CALL_H

#include <optional>
#include <string>

#include "caproiftcp.h"
#include "plugin_call.h"
#include "prediction.h"
#include "report.h"
#include "session.h"

namespace qeltcp {

// What an attempt made of /etc/services before an editing call: the text
// it read and, when its guard rails made one, their prediction of the very
// call on that text. While the file is still that text the call takes both
// over: the file's text is held once across the plug-in's call, and the
// edit is predicted once. A dry run needs one: it predicts on that text.
struct AttemptText {
    const std::string& services;
    std::optional<Prediction> prediction;
};

CallReport callAdd(Session& session, tcpipRecord& record, const Words& words,
                   const AttemptText* attempt = nullptr);
CallReport callChange(Session& session, tcpipRecord& oldRecord, tcpipRecord& newRecord,
                      const Words& words, const AttemptText* attempt = nullptr);
CallReport callDelete(Session& session, tcpipRecord& record, const Words& words,
                      const AttemptText* attempt = nullptr);

}  // namespace qeltcp

#endif
