// Setting up the trial sandbox.
#include "trial_sandbox.h"

#include <dirent.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "build_config.h"
#include "common/shell_status.h"
#include "common/token_form.h"
#include "errors.h"
#include "program_directory.h"
#include "sandbox.h"
#include "text_file.h"

namespace qeltcp {
namespace {

constexpr const char* kTokenFile = CAPROIFTCP_TOKEN_FILE;

std::string machineHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

// The token file's path below /etc, where the sandbox can hold it.
std::string tokenPathInEtc() {
    const std::string path = kTokenFile;
    if (path.compare(0, 5, "/etc/") != 0 || path.size() == 5) {
        throw Failure(std::string("the copy command's token file ") + kTokenFile +
                      " is not below /etc, so a sandbox cannot hold one of its own");
    }
    return path.substr(5);
}

// The machine's other files of the services file's family, beyond the
// copy command's own that the sandbox hides anyway (an editor's backup,
// say): the scratch /etc gets its own.
std::set<std::string> servicesRelatives() {
    std::set<std::string> names;
    DIR* dir = opendir("/etc");
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 8 && name.compare(0, 8, "services") == 0) names.insert(name);
    }
    closedir(dir);
    return names;
}

qel::sandbox::Options trialOptions(const std::string& services) {
    qel::sandbox::Options options;
    options.hostName = machineHostName();
    std::set<std::string> relatives = servicesRelatives();
    options.hiddenEntries.merge(relatives);
    options.etcFiles["services"] = {services, 0644};
    // Owned by root inside, not writable by others: as the copy command
    // wants its token file. Not shown anywhere.
    options.etcFiles[tokenPathInEtc()] = {randomToken() + "\n", 0640};
    std::string error;
    // The machine's port policy, so that a trial proposes the ports that a
    // run outside would; where there is none, the sandbox has none either.
    const std::string policy = CAPROIFTCP_POLICY_FILE;
    if (policy.compare(0, 5, "/etc/") == 0 && policy.size() > 5) {
        if (const auto text = readWholeFile(policy, &error)) options.etcFiles[policy.substr(5)] = {*text, 0644};
    }
    if (const auto nsswitch = readWholeFile("/etc/nsswitch.conf", &error)) {
        options.etcFiles["nsswitch.conf"] = {servicesFromFiles(*nsswitch), 0644};
    }
    return options;
}

}  // namespace

std::string randomToken() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kLetters = sizeof kAlphabet - 1;  // 62
    std::string token;
    while (token.size() < caproiftcp::kTokenLength) {
        unsigned char bytes[32];
        const ssize_t n = getrandom(bytes, sizeof bytes, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure(std::string("no random bytes for a token: ") + std::strerror(errno));
        for (ssize_t i = 0; i < n && token.size() < caproiftcp::kTokenLength; ++i) {
            // Bytes above the largest multiple of 62 would favour some letters.
            if (bytes[i] < 256 - 256 % kLetters) token += kAlphabet[bytes[i] % kLetters];
        }
    }
    return token;
}

std::string servicesFromFiles(const std::string& nsswitch) {
    std::string out;
    for (const std::string& line : splitLines(nsswitch)) {
        const std::size_t first = line.find_first_not_of(" \t");
        const bool services = first != std::string::npos && line.compare(first, 9, "services:") == 0;
        if (!services) out += line + "\n";
    }
    return out + "services: files\n";
}

TrialSandbox enterTrialSandbox(const std::string& services) {
    const std::string bin = programDirectory();
    qel::sandbox::Options options = trialOptions(services);
    // qeltcp, its plug-in and its copy command, should they lie below /tmp.
    options.keptTmpDirectories = {bin + "/.."};
    const std::string error = qel::sandbox::enter(options);
    if (!error.empty()) throw Failure(error);
    // The copy command must take the token from the sandbox's file.
    unsetenv(caproiftcp::kTokenVariable);
    const char* path = std::getenv("PATH");
    const std::string rest = path != nullptr && *path != '\0' ? path : caproiftcp::kShellDefaultPath;
    setenv("PATH", (bin + ":" + rest).c_str(), 1);
    const std::string command = CAPROIFTCP_COPY_COMMAND;
    const std::string found = command[0] == '/' ? command : bin + "/" + command;
    return {bin, access(found.c_str(), X_OK) == 0};
}

}  // namespace qeltcp
