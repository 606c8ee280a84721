// What a run of qeltcp is asked on its command line that its session
// acts on: which plug-in to load, the form of its output, the trace.
#ifndef QELTCP_SESSION_OPTIONS_H
#define QELTCP_SESSION_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

namespace qeltcp {

struct SessionOptions {
    std::string pluginPath;  // --plugin; empty: the plug-in installed beside qeltcp
    bool json = false;
    std::optional<uint32_t> traceFlags;
};

}  // namespace qeltcp

#endif
