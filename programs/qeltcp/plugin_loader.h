// The plug-in, loaded as any host loads it: dlopen, caProIfTcpInit into a
// zeroed entry table, and then only the table. A slot that the plug-in
// leaves empty is an operation it lacks.
#ifndef QELTCP_PLUGIN_LOADER_H
#define QELTCP_PLUGIN_LOADER_H

#include <string>

#include "caproiftcp.h"
#include "interface/result_text.h"

namespace qeltcp {

// The directory of the running program, from /proc/self/exe.
std::string programDirectory();

// PREFIX/lib/libcaproiftcp.so for a program in PREFIX/bin.
std::string defaultPluginPath();

class LoadedPlugin {
public:
    // Throws Failure when the file does not load or is no plug-in.
    explicit LoadedPlugin(const std::string& path);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    const proIfTable& table() const { return table_; }
    const std::string& path() const { return path_; }

    // Throws Failure when the table has no entry point for the operation.
    void require(caproiftcp::text::Operation operation) const;

private:
    std::string path_;
    void* handle_;
    proIfTable table_;
};

}  // namespace qeltcp

#endif
