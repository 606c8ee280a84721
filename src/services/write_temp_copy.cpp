// writeTempCopy: a list written out to a new temporary copy and closed.
#include <cstdio>
#include <cstdlib>

#include "services/temp_copy.h"

namespace caproiftcp {
namespace {

// The default stream buffer is one file block, 4 KiB: a copy of a large
// services file written in such pieces costs several times as much as in
// pieces of this size.
constexpr std::size_t kCopyBufferSize = std::size_t{64} * 1024;

int writeAndClose(std::FILE* stream, const svceRecord* head) {
    if (caProIfTcpWriteLines(stream, head) != kTempCopyDone) {
        (void)std::fclose(stream);  // failed already: the write's code is the one to give
        return kTempCopyWriteFailed;
    }
    return std::fclose(stream) == 0 ? kTempCopyDone : kTempCopyCloseFailed;
}

}  // namespace

int writeTempCopy(char* path, const svceRecord* head) {
    std::FILE* stream = nullptr;
    const int created = caProIfTcpCreateTempCopy(path, &stream);
    if (created != kTempCopyDone) return created;
    // Without memory for the larger buffer the stream keeps its own.
    char* buffer = static_cast<char*>(std::calloc(kCopyBufferSize, 1));
    if (buffer != nullptr) (void)std::setvbuf(stream, buffer, _IOFBF, kCopyBufferSize);
    const int outcome = writeAndClose(stream, head);
    std::free(buffer);
    return outcome;
}

}  // namespace caproiftcp
