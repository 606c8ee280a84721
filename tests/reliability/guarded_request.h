// What one call of an entry point gets, built as a hostile host might: the
// request record (and the change's new record) and the range list, each in
// memory that ends at an inaccessible page (guarded_memory.h). Every byte
// starts as the host's pattern; the fields are emptied as a host starts a
// record, and a test sets what it wants, terminated or not.
#ifndef QELTEST_GUARDED_REQUEST_H
#define QELTEST_GUARDED_REQUEST_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "caproiftcp.h"
#include "guarded_memory.h"

namespace qeltest {

// Copies `text` into a text field: with a terminator when it fits, as the
// whole field without one when it is exactly as wide.
template <std::size_t N>
void setField(char (&field)[N], const std::string& text) {
    ASSERT_LE(text.size(), N);
    std::memcpy(field, text.data(), text.size());
    if (text.size() < N) field[text.size()] = '\0';
}

class GuardedRequest {
public:
    // A record of `recordBytes` readable bytes: the whole record, or fewer
    // for an entry point that reads only the fields before them.
    explicit GuardedRequest(std::size_t recordBytes = sizeof(tcpipRecord));

    tcpipRecord& rec() { return *record_.as<tcpipRecord>(); }
    tcpipRecord& newRec();

    // A node of its own, ending at a guard, linked behind the last one.
    svceRangeRecord& node(const std::string& name, uint32_t low, uint32_t high);
    // `count` nodes side by side, filled by `fill`, the last one ending at the guard.
    void longList(std::size_t count, const std::function<void(std::size_t, svceRangeRecord&)>& fill);

    const std::vector<svceRangeRecord*>& list() const { return list_; }
    const GuardedMemory& recordMemory() const { return record_; }
    const GuardedMemory* newRecordMemory() const { return newRecord_.get(); }

private:
    void link(svceRangeRecord* node);

    GuardedMemory record_;
    std::unique_ptr<GuardedMemory> newRecord_;
    std::vector<std::unique_ptr<GuardedMemory>> nodes_;
    std::vector<svceRangeRecord*> list_;
};

}  // namespace qeltest

#endif
