// caProIfTcpWriteFile: the list written to a new temporary copy and
// released, the copy installed by the copy command, and both copies removed
// once it is installed.
#include <cstdio>
#include <cstring>

#include "interface/result_codes.h"
#include "services/copy_command.h"
#include "services/services_file.h"
#include "services/temp_copy.h"

namespace caproiftcp {
namespace {

int32_t copyCode(int outcome) {
    switch (static_cast<TempCopyOutcome>(outcome)) {
        case kTempCopyDone: return 0;
        case kTempCopyNoFreeName: return kWriterNoFreeTempName;
        case kTempCopyNotCreated: return kWriterCopyNotCreated;
        case kTempCopyWriteFailed: return kWriterCopyWriteFailed;
        case kTempCopyCloseFailed: return kWriterCopyCloseFailed;
    }
    return kWriterCopyWriteFailed;
}

bool isInstalled(int32_t status) { return status == kCopyInstalled || status == kCopyUnchanged; }

// The backup copy first: a failure leaves the new copy as evidence.
int32_t removeCopies(const char* backupPath, const char* copyPath, int32_t status) {
    if (strnlen(backupPath, kPathBufferSize) == kPathBufferSize || std::remove(backupPath) != 0) {
        return kWriterBackupNotRemoved;
    }
    if (std::remove(copyPath) != 0) return kWriterCopyNotRemoved;
    return status;
}

}  // namespace
}  // namespace caproiftcp

using namespace caproiftcp;

int32_t caProIfTcpWriteFile(char* /*servicesPath*/, char* backupPath, svceRecord** list) {
    char copyPath[kPathBufferSize] = {};
    const int32_t written = copyCode(writeTempCopy(copyPath, *list));
    caProIfTcpFreeMemory(list);
    if (written != 0) return written;

    const int32_t status = runCopyCommand(copyPath);
    if (!isInstalled(status)) return status;
    return removeCopies(backupPath, copyPath, status);
}
