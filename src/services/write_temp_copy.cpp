// writeTempCopy: a list written out to a new temporary copy and closed.
#include <cstdio>

#include "services/temp_copy.h"

namespace caproiftcp {

int writeTempCopy(char* path, const svceRecord* head) {
    std::FILE* stream = nullptr;
    const int created = caProIfTcpCreateTempCopy(path, &stream);
    if (created != kTempCopyDone) return created;
    if (caProIfTcpWriteLines(stream, head) != kTempCopyDone) {
        std::fclose(stream);
        return kTempCopyWriteFailed;
    }
    return std::fclose(stream) == 0 ? kTempCopyDone : kTempCopyCloseFailed;
}

}  // namespace caproiftcp
