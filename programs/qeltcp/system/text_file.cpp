// Whole files, and the text of their lines.
#include "text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/descriptor_io.h"

namespace qeltcp {

// Read straight into a string sized from fstat, so that a large file is
// held once, in exactly its size; files that say nothing of their size
// (those of /proc) grow it as they are read.
std::optional<std::string> readWholeFile(const std::string& path, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        close(fd);
        *error = std::strerror(EISDIR);
        return std::nullopt;
    }
    const std::size_t expected = known && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::string text;
    if (caproiftcp::readWhole(fd, caproiftcp::kNoReadLimit, &text, expected) == caproiftcp::WholeRead::kFailed) {
        *error = std::strerror(errno);
        close(fd);
        return std::nullopt;
    }
    close(fd);
    return text;
}

void forEachLine(std::string_view text, const std::function<void(std::string_view line)>& visit) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string_view> lineViews(std::string_view text) {
    std::vector<std::string_view> lines;
    forEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    forEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace qeltcp
