// The plug-in's editing calls, each made through the steps that follow an
// attempt's guard rails (edit_flow.h): prediction, call, copy watch,
// settle, diagnosis. Each is reported with the record fields it read and
// the lines of /etc/services that changed.
#ifndef QELTCP_EDIT_CALL_H
#define QELTCP_EDIT_CALL_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "caproiftcp.h"
#include "plugin_call.h"
#include "prediction.h"
#include "report.h"
#include "session.h"

namespace qeltcp {

// An editing operation on its records: the request as reported, the call
// through the entry table, and the same operation predicted in memory on
// a text of the file. Made just before its call, since the request is
// taken from the records as they are then.
struct Edit {
    caproiftcp::text::Operation operation;
    Words words;
    std::vector<Field> request;
    std::vector<Field> newRequest;  // a change's new record; empty for the others
    std::function<int32_t(const proIfTable&)> call;
    std::function<Prediction(const std::string& services)> predict;
};

// The records must outlive the edit.
Edit addEdit(tcpipRecord& record, const Words& words);
Edit changeEdit(tcpipRecord& oldRecord, tcpipRecord& newRecord, const Words& words);
Edit deleteEdit(tcpipRecord& record, const Words& words);

// The text of /etc/services that an attempt read and, when its guard rails
// made one, their prediction of the very edit on that text. While the file
// is still that text the call takes both over: the file's text is held
// once across the plug-in's call, and the edit is predicted once. A dry
// run needs one: it predicts on that text.
struct AttemptText {
    const std::string& services;
    std::optional<Prediction> prediction;
};

// Makes the edit's call, or under --dry-run its prediction, and reports it.
CallReport editCall(Session& session, const Edit& edit, const AttemptText* attempt = nullptr);

}  // namespace qeltcp

#endif
