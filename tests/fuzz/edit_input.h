// The input of the line-editing fuzz target, laid out so that any bytes
// make one:
//
//   bytes 0-3    port, little-endian
//   byte  4      suppressComment
//   bytes 5-19   serviceName, all 15 bytes as given (a terminator or not)
//   then         instanceName up to the first newline (a field full to its
//                1132 bytes has no terminator)
//   then         the line, up to the next newline or NUL
//
// Shorter inputs are read as if padded with zero bytes.
#ifndef QELFUZZ_EDIT_INPUT_H
#define QELFUZZ_EDIT_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qelfuzz {

inline constexpr std::size_t kPortBytes = 4;
inline constexpr std::size_t kSuppressOffset = 4;
inline constexpr std::size_t kServiceOffset = 5;
inline constexpr std::size_t kServiceBytes = 15;
inline constexpr std::size_t kHeaderSize = kServiceOffset + kServiceBytes;

struct EditInput {
    uint32_t port = 0;
    int32_t suppressComment = 0;
    std::string serviceName;   // the 15 raw bytes
    std::string instanceName;  // without a newline
    std::string line;          // without a newline or NUL
};

// Splits any bytes into an input.
EditInput parseEditInput(const uint8_t* data, std::size_t size);

// The bytes that parseEditInput reads back as `input` (for the seeds).
std::string formatEditInput(const EditInput& input);

}  // namespace qelfuzz

#endif
