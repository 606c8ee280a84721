// Whole reads and writes on a descriptor, retried on EINTR: the one loop
// of each that the copy command, qeltcp, the sandbox and the tests share.
// The plug-in reads through C streams and does not use them.
#ifndef CAPROIFTCP_DESCRIPTOR_IO_H
#define CAPROIFTCP_DESCRIPTOR_IO_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace caproiftcp {

enum class WholeRead { kOk, kTooLarge, kFailed };

// A limit that no file reaches.
inline constexpr std::size_t kNoReadLimit = SIZE_MAX;

// Reads from fd to its end into *out. More than `limit` bytes is
// kTooLarge, found by reading one byte past it; *out then holds limit + 1
// bytes. A file that says how large it is (fstat's size, as `expected`)
// is read into exactly that room and one byte more; any other grows in
// pieces of 64 KiB. On kFailed errno says why, and *out holds what was
// read before.
WholeRead readWhole(int fd, std::size_t limit, std::string* out, std::size_t expected = 0);

// Writes all of data: 0, or the errno of the failing write (EIO for a
// write that wrote nothing).
int writeWhole(int fd, std::string_view data);

}  // namespace caproiftcp

#endif
