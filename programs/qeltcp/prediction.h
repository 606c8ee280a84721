// What an editing operation of the plug-in would do to a services file,
// computed in memory by the plug-in's own operations (compiled into qeltcp
// with an in-memory reader and writer, rules/): the result it would return
// and the file it would have installed, assuming the copy command installs
// it. Nothing is written, no copy command runs, no namespace is needed.
// The services database is asked as the plug-in asks it.
#ifndef QELTCP_PREDICTION_H
#define QELTCP_PREDICTION_H

#include <cstdint>
#include <optional>
#include <string>

#include "caproiftcp.h"

namespace qeltcp {

struct Prediction {
    int32_t result = 0;
    bool fileRead = false;             // the operation would read the file
    std::optional<std::string> after;  // what it would install; nullopt when it would write nothing
};

// `services` is /etc/services as it is now.
Prediction predictAdd(const std::string& services, const tcpipRecord& record);
Prediction predictChange(const std::string& services, const tcpipRecord& oldRecord,
                         const tcpipRecord& newRecord);
Prediction predictDelete(const std::string& services, const tcpipRecord& record);

}  // namespace qeltcp

#endif
