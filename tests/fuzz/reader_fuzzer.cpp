// Fuzz target over the services-file reader and the line writer: any bytes
// as /etc/services, inside the sandbox. The reader refuses exactly what
// cannot be read whole as text (an empty file, a NUL byte) and then writes
// nothing; otherwise there is one node per line, every field ends within
// its width, and both the backup copy and the list written back hold the
// input byte for byte, but for the newline that a last line without one
// gains. The list is written back into memory rather than installed, so
// that no copy command runs.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_check.h"
#include "interface/result_codes.h"
#include "sandbox.h"
#include "services/services_file.h"
#include "services/temp_copy.h"

using namespace caproiftcp;

namespace {

constexpr const char* kServices = "/etc/services";
// /tmp is empty before every input, so the backup copy takes the first name.
constexpr const char* kBackup = "/tmp/services.0";

void replaceServices(const uint8_t* data, std::size_t size) {
    const int fd = open(kServices, O_WRONLY | O_TRUNC | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "cannot open /etc/services for writing");
    FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size), "cannot write /etc/services");
    FUZZ_CHECK(close(fd) == 0, "cannot close /etc/services");
}

std::string fileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const char* path) { return access(path, F_OK) == 0; }

template <std::size_t Width>
bool terminated(const char (&field)[Width]) {
    return std::memchr(field, '\0', Width) != nullptr;
}

// The node holds `line` (without its newline) as the writer will write it.
void checkNode(const svceRecord& node, const std::string& line) {
    FUZZ_CHECK(terminated(node.line) && terminated(node.name) && terminated(node.port) && terminated(node.proto) &&
                   terminated(node.rest),
               "a field is not terminated within its width");
    FUZZ_CHECK(line.compare(0, kLineMax, node.line) == 0, "line is not the start of the line");
    if (line.size() > kLineMax) {
        FUZZ_CHECK(node.wholeLine != nullptr && line == node.wholeLine, "a long line was not kept whole");
    } else {
        FUZZ_CHECK(node.wholeLine == nullptr, "a short line has a heap copy");
    }
    FUZZ_CHECK(std::strpbrk(node.name, " \t") == nullptr, "a name holds a blank");
}

void checkList(const svceRecord* list, const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        FUZZ_CHECK(list != nullptr, "fewer nodes than lines");
        const std::size_t end = text.find('\n', begin);
        checkNode(*list, text.substr(begin, end - begin));
        list = list->next;
        begin = end + 1;
    }
    FUZZ_CHECK(list == nullptr, "more nodes than lines");
}

// The list as the writer writes a copy of it, into memory.
std::string writtenBack(const svceRecord* list) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    FUZZ_CHECK(stream != nullptr, "no memory stream");
    FUZZ_CHECK(caProIfTcpWriteLines(stream, list) == kTempCopyDone, "writing the list failed");
    FUZZ_CHECK(std::fclose(stream) == 0, "closing the memory stream failed");
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace

// The sandbox, with the directories of QELFUZZ_KEPT_DIRECTORIES (":"
// between them) kept visible: the corpora and inputs may lie below /tmp.
qel::sandbox::Options sandboxOptions() {
    qel::sandbox::Options options = qel::sandbox::defaultOptions();
    const std::string kept = QELFUZZ_KEPT_DIRECTORIES;
    for (std::size_t at = 0; at <= kept.size();) {
        const std::size_t end = std::min(kept.find(':', at), kept.size());
        if (end > at) options.keptTmpDirectories.push_back(kept.substr(at, end - at));
        at = end + 1;
    }
    return options;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string error = qel::sandbox::enter(sandboxOptions());
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    replaceServices(data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);
    char servicesPath[kPathBufferSize] = {};
    char backupPath[kPathBufferSize] = {};
    svceRecord unset{};
    svceRecord* list = &unset;
    const int32_t result = caProIfTcpReadFile(servicesPath, backupPath, &list);
    FUZZ_CHECK(std::strcmp(servicesPath, kServices) == 0, "servicesPath is not /etc/services");

    if (input.empty() || input.find('\0') != std::string::npos) {
        FUZZ_CHECK(result == caproiftcp::kReaderIncompleteRead,
                   "a file that is not text was not refused with kReaderIncompleteRead");
        FUZZ_CHECK(list == &unset && backupPath[0] == '\0', "a refusal changed the caller's buffers");
        FUZZ_CHECK(!exists(kBackup), "a refusal left a backup copy");
        return 0;
    }
    FUZZ_CHECK(result == 0, "a text file was refused");
    FUZZ_CHECK(std::strcmp(backupPath, kBackup) == 0, "the backup copy is not the first free name");
    const std::string expected = input.back() == '\n' ? input : input + "\n";
    checkList(list, expected);
    FUZZ_CHECK(fileText(kBackup) == expected, "the backup copy differs from the file");
    FUZZ_CHECK(writtenBack(list) == expected, "the list written back differs from the file");
    caProIfTcpFreeMemory(&list);
    FUZZ_CHECK(list == nullptr, "the head is not null after the release");
    FUZZ_CHECK(unlink(kBackup) == 0, "cannot remove the backup copy");
    return 0;
}
