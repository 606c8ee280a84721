// svceRecord: one line of the services file, as text and as parsed fields,
// and the widths of its fields and of the callers' path buffers.
//
// The record stays out of the public header, but the three services-file
// functions are exported under C++ names that spell it, so it lives in the
// global namespace and its fields keep their order and offsets.
#ifndef CAPROIFTCP_SVCE_RECORD_H
#define CAPROIFTCP_SVCE_RECORD_H

#include <cstddef>

namespace caproiftcp {

// Widths, terminating zero included.
inline constexpr std::size_t kLineWidth = 133;  // a line of at most 132 characters
inline constexpr std::size_t kLineMax = kLineWidth - 1;
inline constexpr std::size_t kNameWidth = 16;
inline constexpr std::size_t kPortWidth = 6;
inline constexpr std::size_t kProtoWidth = 4;  // "tcp" or "udp"
inline constexpr std::size_t kRestWidth = 111;

// servicesPath and backupPath, zero-filled by the callers; the writer's
// own path and command-line buffers have the same size.
inline constexpr std::size_t kPathBufferSize = 1025;

}  // namespace caproiftcp

struct svceRecord {
    char line[caproiftcp::kLineWidth];    // the line as read, cut to 132 characters
    char name[caproiftcp::kNameWidth];    // service name, cut to 15
    char port[caproiftcp::kPortWidth];    // port text, cut to 5; never converted here
    char proto[caproiftcp::kProtoWidth];  // "tcp", "udp" or empty
    char rest[caproiftcp::kRestWidth];    // text behind the protocol, cut to 110
    svceRecord* next;                     // next line; null at the last
    // The whole line on the heap when it is longer than `line` holds, so that
    // writing it back loses nothing; null otherwise.
    char* wholeLine;
};

static_assert(offsetof(svceRecord, line) == 0, "svceRecord.line");
static_assert(offsetof(svceRecord, name) == 133, "svceRecord.name");
static_assert(offsetof(svceRecord, port) == 149, "svceRecord.port");
static_assert(offsetof(svceRecord, proto) == 155, "svceRecord.proto");
static_assert(offsetof(svceRecord, rest) == 159, "svceRecord.rest");
static_assert(offsetof(svceRecord, next) == 272, "svceRecord.next");
static_assert(offsetof(svceRecord, wholeLine) == 272 + sizeof(void*), "svceRecord.wholeLine");
// The two pointers end the record, with no padding on either ABI: 280
// bytes on i386, 288 on x86-64.
static_assert(sizeof(svceRecord) == (sizeof(void*) == 4 ? 280 : 288), "svceRecord has its agreed size");

#endif
