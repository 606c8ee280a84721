// Loading the plug-in.
#include "plugin_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "errors.h"

namespace qeltcp {
namespace {

using caproiftcp::text::Operation;

bool hasSlot(const proIfTable& table, Operation operation) {
    switch (operation) {
        case Operation::kQuery: return table.query != nullptr;
        case Operation::kGen: return table.gen != nullptr;
        case Operation::kVerify: return table.verify != nullptr;
        case Operation::kAdd: return table.add != nullptr;
        case Operation::kChange: return table.change != nullptr;
        case Operation::kDelete: return table.del != nullptr;
    }
    return false;
}

// Works on the text alone: "/usr/bin/qeltcp" gives "/usr/bin", "/qeltcp" gives "/", and a name
// without a slash gives ".".
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string programDirectory() {
    char path[PATH_MAX];
    // readlink writes no terminating null, so one byte of the buffer is held back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw Failure("cannot find the program's own directory: /proc/self/exe unreadable");
    path[n] = '\0';
    return parentOf(path);
}

// Two steps up from the executable: /opt/x/bin/qeltcp gives /opt/x/bin, then /opt/x, and so
// /opt/x/lib/libcaproiftcp.so.
std::string defaultPluginPath() { return parentOf(programDirectory()) + "/lib/libcaproiftcp.so"; }

// RTLD_NOW makes an unresolved function fail here rather than in the middle of an operation;
// RTLD_LOCAL keeps the plug-in's symbols out of the lookup for libraries loaded later.
LoadedPlugin::LoadedPlugin(const std::string& path)
    : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw Failure(std::string("cannot load the plug-in: ") + dlerror());
    using InitFn = int32_t (*)(void*, proIfTable*);
    auto init = reinterpret_cast<InitFn>(dlsym(handle_, "caProIfTcpInit"));
    if (init == nullptr) {
        // The destructor does not run for a constructor that throws, so each failure after dlopen
        // has to close the handle itself.
        dlclose(handle_);
        throw Failure(path + " is not the plug-in: it has no caProIfTcpInit");
    }
    // Slots that the plug-in does not fill stay null, and say so.
    std::memset(&table_, 0, sizeof table_);
    const int32_t result = init(nullptr, &table_);
    if (result != 0) {
        dlclose(handle_);
        throw Failure("caProIfTcpInit of " + path + " returned " + std::to_string(result));
    }
}

LoadedPlugin::~LoadedPlugin() {
    // term is code inside the library, so it has to run before dlclose unmaps it; the slot may be
    // null.
    if (table_.term != nullptr) table_.term();
    dlclose(handle_);
}

void LoadedPlugin::require(Operation operation) const {
    if (hasSlot(table_, operation)) return;
    throw Failure("the plug-in " + path_ + " lacks the " +
                  caproiftcp::text::operationName(operation) +
                  " operation: its entry table has no entry point for it");
}

}  // namespace qeltcp
