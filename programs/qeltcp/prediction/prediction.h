// What an editing operation of the plug-in would do to a services file,
// computed in memory by the plug-in's own operations (compiled into qeltcp
// with an in-memory reader and writer, plugin_rules/): the result it would
// return and the file it would have installed, assuming the copy command
// installs it. Nothing is written, no copy command runs, no namespace is
// needed. The services database is asked as the plug-in asks it.
//
// The file it would install is held as its edit of the text it was made
// of: the caller keeps that text anyway, and a prediction held across the
// plug-in's call then costs a line or two, not a second file.
#ifndef QELTCP_PREDICTION_H
#define QELTCP_PREDICTION_H

#include <cstdint>
#include <optional>
#include <string>

#include "caproiftcp.h"
#include "text_edit.h"

namespace qeltcp {

struct Prediction {
    int32_t result = 0;
    bool fileRead = false;  // the operation would read the file
    // What it would install, as the edit of the text it was given; nullopt
    // when it would write nothing.
    std::optional<TextEdit> edit;

    // What it would install, made whole from `services` (the text it was
    // given); `services` itself when it would write nothing.
    std::string after(const std::string& services) const { return edit ? edit->appliedTo(services) : services; }
};

// `services` is /etc/services as it is now.
Prediction predictAdd(const std::string& services, const tcpipRecord& record);
Prediction predictChange(const std::string& services, const tcpipRecord& oldRecord, const tcpipRecord& newRecord);
Prediction predictDelete(const std::string& services, const tcpipRecord& record);

}  // namespace qeltcp

#endif
