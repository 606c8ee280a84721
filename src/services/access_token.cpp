// fetchAccessToken. Only a text of the token's form passes.
#include "services/access_token.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "build_config.h"

namespace caproiftcp {
namespace {

bool takeToken(char (&token)[kTokenBufferSize], const char* text, std::size_t length) {
    if (!isToken(text, length)) return false;
    std::memcpy(token, text, kTokenLength);
    token[kTokenLength] = '\0';
    return true;
}

// The first line must be the token alone: one byte past it is read to see
// that the line, or the file, ends there.
bool readTokenFile(char (&token)[kTokenBufferSize]) {
    const int fd = open(CAPROIFTCP_TOKEN_FILE, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[kTokenLength + 1];
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    const bool found =
        got > 0 && isTokenLine(head, static_cast<std::size_t>(got)) && takeToken(token, head, kTokenLength);
    explicit_bzero(head, sizeof head);
    return found;
}

}  // namespace

bool fetchAccessToken(char (&token)[kTokenBufferSize]) {
    const char* fromEnvironment = std::getenv(kTokenVariable);
    if (fromEnvironment == nullptr) return readTokenFile(token);
    return takeToken(token, fromEnvironment, strnlen(fromEnvironment, kTokenLength + 1));
}

}  // namespace caproiftcp
