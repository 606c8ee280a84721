/*
 * Reaches the plug-in's services-file functions by mangled name and shows tests the lists and
 * temporary copies around them. Each accessor resolves its symbol on first use and keeps the
 * pointer; a missing export aborts the program. nodes() hands out pointers into the list, good
 * only while the list lives, whereas lines() and text() copy the characters.
 */
#include "services_api.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin.h"

namespace qeltest::services {
namespace {

// Fn must match the signature that the mangled name encodes, as the cast checks nothing.
template <typename Fn>
Fn exported(const char* mangled) {
    auto fn = reinterpret_cast<Fn>(Plugin::get().symbol(mangled));
    if (fn == nullptr) {
        std::fprintf(stderr, "the plug-in does not export %s\n", mangled);
        std::abort();
    }
    return fn;
}

// N of "services.N", or -1 for any other name.
int copyNumber(const char* name) {
    // An empty tail is refused here because strtol would read it as 0 and it would pass for copy
    // 0.
    if (std::strncmp(name, "services.", 9) != 0 || name[9] == '\0') return -1;
    char* end = nullptr;
    const long n = std::strtol(name + 9, &end, 10);
    // "services.12" gives 12; in "services.12x" the number stops at the x, which gives -1.
    return *end == '\0' ? static_cast<int>(n) : -1;
}

}  // namespace

ReadFileFn readFile() {
    static const auto fn = exported<ReadFileFn>("_Z18caProIfTcpReadFilePcS_PP10svceRecord");
    return fn;
}

WriteFileFn writeFile() {
    static const auto fn = exported<WriteFileFn>("_Z19caProIfTcpWriteFilePcS_PP10svceRecord");
    return fn;
}

FreeMemoryFn freeMemory() {
    static const auto fn = exported<FreeMemoryFn>("_Z20caProIfTcpFreeMemoryPP10svceRecord");
    return fn;
}

svceRecord* unsetHead() {
    // Every call returns this same address, so a test can compare a head with it; it is not heap
    // memory and must not be freed.
    static svceRecord never{};
    return &never;
}

std::vector<const svceRecord*> nodes(const svceRecord* head) {
    std::vector<const svceRecord*> out;
    for (; head != nullptr; head = head->next) out.push_back(head);
    return out;
}

std::vector<std::string> lines(const svceRecord* head) {
    std::vector<std::string> out;
    for (; head != nullptr; head = head->next) {
        out.push_back(head->wholeLine != nullptr ? head->wholeLine : head->line);
    }
    return out;
}

std::string text(const svceRecord* head) {
    std::string out;
    for (const std::string& line : lines(head)) out += line + "\n";
    return out;
}

std::vector<std::string> tempCopies() {
    std::vector<std::pair<int, std::string>> found;
    if (DIR* dir = opendir("/tmp")) {
        while (const dirent* entry = readdir(dir)) {
            const int n = copyNumber(entry->d_name);
            if (n >= 0) found.emplace_back(n, std::string("/tmp/") + entry->d_name);
        }
        closedir(dir);
    }
    // Pairs sort by number first, so services.9 comes before services.10.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const auto& [n, path] : found) paths.push_back(path);
    return paths;
}

void removeTempCopies() {
    for (const std::string& path : tempCopies()) std::remove(path.c_str());
}

}  // namespace qeltest::services
