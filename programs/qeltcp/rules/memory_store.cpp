// The reader and the writer of the services file, in memory. They keep to
// the plug-in's results: the reader's for an empty text or one with a NUL
// byte, the writer's 16 when the copy equals the file (as the copy command
// reports it) and 0 otherwise, as an installation that succeeds.
#include "rules/memory_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/services_paths.h"
#include "interface/result_codes.h"
#include "services/entry_list.h"
#include "services/services_file.h"
#include "services/temp_copy.h"

namespace qeltcp::rules {
namespace {

// The one file of a prediction; qeltcp predicts one operation at a time.
MemoryFile* g_file = nullptr;

}  // namespace

void useMemoryFile(MemoryFile* file) { g_file = file; }

}  // namespace qeltcp::rules

using qeltcp::rules::g_file;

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
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    int written = stream != nullptr ? caproiftcp::caProIfTcpWriteLines(stream, *list)
                                    : caproiftcp::kTempCopyWriteFailed;
    caProIfTcpFreeMemory(list);
    if (stream != nullptr && std::fclose(stream) != 0) written = caproiftcp::kTempCopyWriteFailed;
    if (written != caproiftcp::kTempCopyDone || g_file == nullptr) {
        std::free(text);
        return caproiftcp::kWriterCopyWriteFailed;
    }
    g_file->written = text;
    g_file->writtenSize = size;
    const bool same = size == g_file->size && std::memcmp(text, g_file->text, size) == 0;
    return same ? caproiftcp::kCopyUnchanged : caproiftcp::kCopyInstalled;
}
