// caProIfTcpReadFile: /etc/services read whole, one node per line, and a
// backup copy of the list in a free /tmp/services.N.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/services_paths.h"
#include "interface/result_codes.h"
#include "services/entry_list.h"
#include "services/services_file.h"
#include "services/temp_copy.h"

namespace caproiftcp {
namespace {

// The file's size, found by seeking; -1 when it cannot be found.
long fileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Reads the open file whole into a zero-filled buffer of its size plus one.
// A NUL byte would end the text early, so such a file counts as unread.
int32_t readWhole(std::FILE* file, char** text, std::size_t* size) {
    const long found = fileSize(file);
    if (found < 0) return kReaderIncompleteRead;
    const std::size_t length = static_cast<std::size_t>(found);
    char* buffer = static_cast<char*>(std::calloc(length + 1, 1));
    if (buffer == nullptr) return kReaderNoMemoryForText;
    if (std::fread(buffer, length, 1, file) != 1 || std::memchr(buffer, '\0', length) != nullptr) {
        std::free(buffer);
        return kReaderIncompleteRead;
    }
    *text = buffer;
    *size = length;
    return 0;
}

int32_t loadText(const char* path, char** text, std::size_t* size) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return kReaderCannotOpen;
    const int32_t read = readWhole(file, text, size);
    if (read != 0) {
        (void)std::fclose(file);  // failed already: the read's code is the one to give
        return read;
    }
    if (std::fclose(file) != 0) {
        std::free(*text);
        return kReaderCloseFailed;
    }
    return 0;
}

int32_t backupCode(int outcome) {
    switch (static_cast<TempCopyOutcome>(outcome)) {
        case kTempCopyDone: return 0;
        case kTempCopyNoFreeName: return kReaderNoFreeTempName;
        case kTempCopyNotCreated: return kReaderBackupNotCreated;
        case kTempCopyWriteFailed: return kReaderBackupWriteFailed;
        case kTempCopyCloseFailed: return kReaderBackupCloseFailed;
    }
    return kReaderBackupWriteFailed;
}

}  // namespace
}  // namespace caproiftcp

using namespace caproiftcp;

int32_t caProIfTcpReadFile(char* servicesPath, char* backupPath, svceRecord** list) {
    (void)std::snprintf(servicesPath, kPathBufferSize, "%s", kServicesPath);  // a short constant
    char* text = nullptr;
    std::size_t size = 0;
    const int32_t loaded = loadText(servicesPath, &text, &size);
    if (loaded != 0) return loaded;

    const int32_t built = buildEntryList(text, size, list);
    std::free(text);
    if (built != 0) return built;

    const int32_t backup = backupCode(writeTempCopy(backupPath, *list));
    if (backup != 0) caProIfTcpFreeMemory(list);
    return backup;
}
