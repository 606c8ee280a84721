/*
 * Loads the shared object and has caProIfTcpInit fill the entry table, in a constructor that get()
 * runs once and that aborts the process on failure, so callers of table() and symbol() find both
 * ready.
 */
#include "plugin.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace qeltest {

std::string Plugin::path() { return CAPROIFTCP_PLUGIN_PATH; }

Plugin::Plugin() : handle_(dlopen(CAPROIFTCP_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        std::fprintf(stderr, "cannot load the plug-in %s: %s\n", CAPROIFTCP_PLUGIN_PATH, dlerror());
        std::abort();
    }
    auto init = reinterpret_cast<int32_t (*)(void*, proIfTable*)>(symbol("caProIfTcpInit"));
    if (init == nullptr || init(nullptr, &table_) != 0) {
        std::fprintf(stderr, "caProIfTcpInit is missing or failed\n");
        std::abort();
    }
}

const Plugin& Plugin::get() {
    // The handle is not passed to dlclose, so pointers taken from it stay good until exit.
    static const Plugin plugin;
    return plugin;
}

void* Plugin::symbol(const char* name) const { return dlsym(handle_, name); }

const proIfTable& Plugin::table() const { return table_; }

}  // namespace qeltest
