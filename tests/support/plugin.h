// The built plug-in, loaded the way a host loads it: dlopen, then
// caProIfTcpInit to fill an entry table.
#ifndef QELTEST_PLUGIN_H
#define QELTEST_PLUGIN_H

#include <string>

#include "caproiftcp.h"

namespace qeltest {

class Plugin {
public:
    // The plug-in of this build, loaded once per process; aborts the test
    // program when it cannot be loaded.
    static const Plugin& get();

    // The table that caProIfTcpInit filled when the plug-in was loaded.
    const proIfTable& table() const;

    // The address of an exported symbol, or nullptr.
    void* symbol(const char* name) const;

    // Path of the shared object.
    static std::string path();

private:
    Plugin();
    void* handle_;
    proIfTable table_{};
};

// Bare entry points resolved by name, for the cases where a test calls one
// without the table.
template <typename Fn>
Fn entryPoint(const char* name) {
    return reinterpret_cast<Fn>(Plugin::get().symbol(name));
}

}  // namespace qeltest

#endif
