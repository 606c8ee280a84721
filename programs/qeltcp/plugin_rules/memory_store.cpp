// The reader and the writer of the services file, in memory. They keep to
// the plug-in's results: the reader's for an empty text or one with a NUL
// byte, the writer's 16 when the copy equals the file (as the copy command
// reports it) and 0 otherwise, as an installation that succeeds.
#include "memory_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/services_paths.h"
#include "interface/result_codes.h"
#include "services/entry_line.h"
#include "services/entry_list.h"
#include "services/services_file.h"
#include "services/temp_copy.h"

namespace qeltcp {
namespace {

// The one file of a prediction; qeltcp predicts one operation at a time.
MemoryFile* g_file = nullptr;

// The writer's text, in one block from malloc sized up front for the
// lines of the list (a stream that grows by doubling would hold up to
// twice the file, and both blocks while it moves), grown only should
// the writer put out more than that.
struct Output {
    char* text = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

std::size_t linesSize(const svceRecord* head) {
    std::size_t size = 0;
    for (const svceRecord* entry = head; entry != nullptr; entry = entry->next) {
        size += std::strlen(caproiftcp::entryText(*entry)) + 1;
    }
    return size;
}

ssize_t writeOutput(void* cookie, const char* bytes, std::size_t length) {
    Output& output = *static_cast<Output*>(cookie);
    if (length > output.capacity - output.size) {
        const std::size_t wanted = std::max(output.size + length, output.capacity * 2);
        char* grown = static_cast<char*>(std::realloc(output.text, wanted + 1));
        if (grown == nullptr) return -1;
        output.text = grown;
        output.capacity = wanted;
    }
    std::memcpy(output.text + output.size, bytes, length);
    output.size += length;
    return static_cast<ssize_t>(length);
}

std::FILE* openOutput(Output* output) {
    cookie_io_functions_t functions = {};
    functions.write = writeOutput;
    return fopencookie(output, "w", functions);
}

}  // namespace

void useMemoryFile(MemoryFile* file) { g_file = file; }

}  // namespace qeltcp

using qeltcp::g_file;

int32_t caProIfTcpReadFile(char* servicesPath, char* /*backupPath*/, svceRecord** list) {
    std::snprintf(servicesPath, caproiftcp::kPathBufferSize, "%s", caproiftcp::kServicesPath);
    if (g_file == nullptr) return caproiftcp::kReaderCannotOpen;
    g_file->read = true;
    // As the plug-in's reader: it cannot read an empty file or a NUL byte whole.
    if (g_file->size == 0 || std::memchr(g_file->text, '\0', g_file->size) != nullptr) {
        return caproiftcp::kReaderIncompleteRead;
    }
    return caproiftcp::buildEntryList(g_file->text, g_file->size, list);
}

int32_t caProIfTcpWriteFile(char* /*servicesPath*/, char* /*backupPath*/, svceRecord** list) {
    qeltcp::Output output;
    output.capacity = qeltcp::linesSize(*list);
    output.text = static_cast<char*>(std::malloc(output.capacity + 1));  // +1: never a block of 0
    std::FILE* stream = output.text != nullptr ? qeltcp::openOutput(&output) : nullptr;
    int written =
        stream != nullptr ? caproiftcp::caProIfTcpWriteLines(stream, *list) : caproiftcp::kTempCopyWriteFailed;
    caProIfTcpFreeMemory(list);
    if (stream != nullptr && std::fclose(stream) != 0) written = caproiftcp::kTempCopyWriteFailed;
    if (written != caproiftcp::kTempCopyDone || g_file == nullptr) {
        std::free(output.text);
        return caproiftcp::kWriterCopyWriteFailed;
    }
    g_file->written = output.text;
    g_file->writtenSize = output.size;
    const bool same = output.size == g_file->size && std::memcmp(output.text, g_file->text, output.size) == 0;
    return same ? caproiftcp::kCopyUnchanged : caproiftcp::kCopyInstalled;
}
