// Loading the plug-in.
#include "plugin_loader.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "build_config.h"
#include "errors.h"
#include "program_directory.h"

namespace qeltcp {
namespace {

using caproiftcp::text::Operation;

// Chooses the path of a shared object, loads it with dlopen and has its init function fill an
// entry table, with failures on the way thrown as Failure and worded for the user. The path comes
// from the option, then the environment, then the build's default. requireLoadable only probes a
// file and closes it again, while LoadedPlugin keeps the handle open as long as it lives, because
// the table's slots point into the mapped object.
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

// The ELF class and machine of a shared object, as named to people.
struct ObjectAbi {
    unsigned char elfClass;
    uint16_t machine;
};

constexpr ObjectAbi kOwnAbi {
    sizeof(void*) == 4 ? ELFCLASS32 : ELFCLASS64,
#if defined(__i386__)
        EM_386
#elif defined(__x86_64__)
        EM_X86_64
#else
        EM_NONE
#endif
};

// Two class and machine pairs have names; another pair is given by number, so a 64-bit object with
// machine 183 reads "64-bit machine 183".
std::string abiName(const ObjectAbi& abi) {
    if (abi.elfClass == ELFCLASS32 && abi.machine == EM_386) return "32-bit x86 (i386)";
    if (abi.elfClass == ELFCLASS64 && abi.machine == EM_X86_64) return "x86-64";
    return std::string(abi.elfClass == ELFCLASS32 ? "32-bit" : "64-bit") + " machine " + std::to_string(abi.machine);
}

// The ABI of an ELF file, read from its header; nothing when the file is
// not ELF or cannot be read.
std::optional<ObjectAbi> elfAbiOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Sixteen bytes of identification, then e_type and e_machine of two bytes each; a file shorter
    // than these 20 bytes yields nothing.
    unsigned char header[EI_NIDENT + 4] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return std::nullopt;
    // The machine is put together low byte first below, which holds only for little-endian files:
    // the bytes 0x3E 0x00 give 62, EM_X86_64.
    if (header[EI_DATA] != ELFDATA2LSB) return std::nullopt;
    // e_machine follows e_type right after the identification, in both classes.
    const uint16_t machine = static_cast<uint16_t>(header[EI_NIDENT + 2] | (header[EI_NIDENT + 3] << 8));
    return ObjectAbi{header[EI_CLASS], machine};
}

// Why `path` did not load: dlopen's words, or, for a plug-in of the other
// ABI, which plug-in this qeltcp needs.
std::string loadFailure(const std::string& path, const char* dlopenError) {
    // The header is read only after dlopen has failed, to choose the wording. A file that is not
    // ELF, or one of this ABI that failed for another reason such as a missing library, keeps
    // dlopen's own words.
    const std::optional<ObjectAbi> abi = elfAbiOf(path);
    const bool otherAbi = abi && (abi->elfClass != kOwnAbi.elfClass || abi->machine != kOwnAbi.machine);
    if (!otherAbi) return std::string("cannot load the plug-in: ") + dlopenError;
    return "cannot load the plug-in: " + path + " is built for " + abiName(*abi) + ", and this qeltcp for " +
           abiName(kOwnAbi) + ": give it the " + abiName(kOwnAbi) + " plug-in (by default " + defaultPluginPath() +
           "), or use a qeltcp built for " + abiName(*abi);
}

constexpr const char* kInitName = "caProIfTcpInit";

std::string notPlugin(const std::string& path) { return path + " is not the plug-in: it has no " + kInitName; }

}  // namespace

std::string defaultPluginPath() {
    const std::filesystem::path fixed = CAPROIFTCP_QELTCP_PLUGIN;
    if (fixed.is_absolute()) return fixed;
    // A relative path counts from the program's directory, not the working directory:
    // "../lib/x.so" with the program in /opt/bin becomes /opt/lib/x.so. The ".." is removed in the
    // text alone, without looking at links.
    return (std::filesystem::path(programDirectory()) / fixed).lexically_normal();
}

std::string chosenPluginPath(const std::string& fromOption) {
    if (!fromOption.empty()) return fromOption;
    const char* fromEnvironment = std::getenv("QELTCP_PLUGIN");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
    return defaultPluginPath();
}

// Uses the same tests as chosenPluginPath and must change with it; a variable that is set but
// empty names nothing in either.
bool pluginNamed(const std::string& fromOption) {
    const char* fromEnvironment = std::getenv("QELTCP_PLUGIN");
    return !fromOption.empty() || (fromEnvironment != nullptr && *fromEnvironment != '\0');
}

void requireLoadable(const std::string& path) {
    // RTLD_NOW makes unresolved functions fail here rather than in the middle of a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw Failure(loadFailure(path, dlerror()));
    // Reduced to a bool before dlclose, since the address means nothing once the object is
    // unmapped.
    const bool hasInit = dlsym(handle, kInitName) != nullptr;
    dlclose(handle);
    if (!hasInit) throw Failure(notPlugin(path));
}

LoadedPlugin::LoadedPlugin(const std::string& path)
    : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw Failure(loadFailure(path, dlerror()));
    using InitFn = int32_t (*)(void*, proIfTable*);
    auto init = reinterpret_cast<InitFn>(dlsym(handle_, kInitName));
    if (init == nullptr) {
        // The destructor does not run for an object whose constructor throws, so each failure
        // after dlopen has to close the handle itself.
        dlclose(handle_);
        throw Failure(notPlugin(path));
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
    // term lies in the plug-in's own code, so it has to run before dlclose; a plug-in that left
    // the slot null is just closed.
    if (table_.term != nullptr) table_.term();
    dlclose(handle_);
}

void LoadedPlugin::require(Operation operation) const {
    if (hasSlot(table_, operation)) return;
    throw Failure("the plug-in " + path_ + " lacks the " + caproiftcp::text::operationName(operation) +
                  " operation: its entry table has no entry point for it");
}

}  // namespace qeltcp
