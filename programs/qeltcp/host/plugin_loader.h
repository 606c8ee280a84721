// The plug-in, loaded as any host loads it: dlopen, caProIfTcpInit into a
// zeroed entry table, and then only the table. A slot that the plug-in
// leaves empty is an operation it lacks.
#ifndef QELTCP_PLUGIN_LOADER_H
#define QELTCP_PLUGIN_LOADER_H

#include <string>

#include "caproiftcp.h"
#include "interface/result_text.h"

namespace qeltcp {

// The plug-in this build of qeltcp loads unless told otherwise: the one
// installed with it (by default LIBDIR/libcaproiftcp.so, found relative to
// qeltcp's own directory), or an absolute path fixed by the build.
std::string defaultPluginPath();

// The plug-in to load: `fromOption` (--plugin) when given, else the
// environment variable QELTCP_PLUGIN when set and not empty, else the
// default above.
std::string chosenPluginPath(const std::string& fromOption);

// Whether a plug-in was named, by `fromOption` (--plugin) or QELTCP_PLUGIN,
// rather than taken by default.
bool pluginNamed(const std::string& fromOption);

// Throws Failure, as LoadedPlugin does, when the file does not load or is
// no plug-in; runs nothing of it.
void requireLoadable(const std::string& path);

class LoadedPlugin {
public:
    // Throws Failure when the file does not load or is no plug-in; a
    // plug-in of the other ABI (32-bit for a 64-bit qeltcp, or the
    // reverse) is named as such, with the one to use instead.
    explicit LoadedPlugin(const std::string& path);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    const proIfTable& table() const { return table_; }

    // Throws Failure when the table has no entry point for the operation.
    void require(caproiftcp::text::Operation operation) const;

private:
    std::string path_;
    void* handle_;
    proIfTable table_;
};

}  // namespace qeltcp

#endif
