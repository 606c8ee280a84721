// main() of a fuzz target where libFuzzer is not linked (the gcc builds):
// every file named on the command line, or found in a directory named
// there, is run through the target once. A named directory without a file,
// or no input at all, is a failure, so that a missing or empty corpus
// cannot pass unnoticed.
//
// "--need DIR" replays DIR too, but DIR is a need of the machine (the real
// services files beside the checkout): where it is missing, the replay is
// skipped with exit status 77 (CTest's SKIP_RETURN_CODE), or fails where
// QELTEST_REQUIRE_ALL=1, as for the tests' other needs.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The regular files of `dir`, by name.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string path = dir + "/" + entry->d_name;
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

constexpr int kSkipped = 77;

// The exit status for a needed directory that is missing.
int unmetNeed(const std::string& dir) {
    const char* all = std::getenv("QELTEST_REQUIRE_ALL");
    const bool required = all != nullptr && std::strcmp(all, "1") == 0;
    std::fprintf(stderr,
                 "%sthe real services files are not here: no folder %s (configure with "
                 "-DQELTEST_SERVICES_DATA=DIR to use a folder elsewhere)\n",
                 required ? "required here (QELTEST_REQUIRE_ALL=1), but not met: " : "skipped: ", dir.c_str());
    return required ? 1 : kSkipped;
}

bool replay(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--need") == 0 && i + 1 < argc) {
            if (!isDirectory(argv[++i])) return unmetNeed(argv[i]);
        }
        const std::vector<std::string> inputs =
            isDirectory(argv[i]) ? filesIn(argv[i]) : std::vector<std::string>{argv[i]};
        if (inputs.empty()) {
            std::fprintf(stderr, "no input in %s\n", argv[i]);
            return 1;
        }
        for (const std::string& path : inputs) {
            if (!replay(path)) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
