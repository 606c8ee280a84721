// The form of the copy command's access token, which the plug-in, the copy
// command and anything that makes a token agree on: exactly 16 letters or
// digits, so that a token can never change what a shell does with a command
// line it is put into.
#ifndef CAPROIFTCP_TOKEN_FORM_H
#define CAPROIFTCP_TOKEN_FORM_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace caproiftcp {

inline constexpr std::size_t kTokenLength = 16;

// The environment variable a token may be given in, ahead of the token file.
inline constexpr const char* kTokenVariable = "QEL_COPY_ACCESS_TOKEN";

inline bool isTokenCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether the `length` characters at `text` are a token.
inline bool isToken(const char* text, std::size_t length) {
    if (length != kTokenLength) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (!isTokenCharacter(text[i])) return false;
    }
    return true;
}

// Whether the `size` characters at `text`, the start of a token file, make
// a first line that is a token alone: the token, then the end of the file
// or a newline.
inline bool isTokenLine(const char* text, std::size_t size) {
    if (size < kTokenLength || !isToken(text, kTokenLength)) return false;
    return size == kTokenLength || text[kTokenLength] == '\n';
}

// What the copy command holds against a token file, by its type, owner
// and mode: it takes a regular file of root's that only root may write
// (whoever can write it can install a services file) and that no one
// outside its group may read.
enum class TokenFileFault { kNone, kNotRegular, kNotRoots, kWritable, kReadableByOthers };

inline TokenFileFault tokenFileFault(mode_t mode, uid_t owner) {
    if (!S_ISREG(mode)) return TokenFileFault::kNotRegular;
    if (owner != 0) return TokenFileFault::kNotRoots;
    if ((mode & (S_IWGRP | S_IWOTH)) != 0) return TokenFileFault::kWritable;
    if ((mode & S_IROTH) != 0) return TokenFileFault::kReadableByOthers;
    return TokenFileFault::kNone;
}

}  // namespace caproiftcp

#endif
