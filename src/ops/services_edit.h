// What the editing operations share: the services file held between its
// read and its write, and the searches of its list of entries.
#ifndef CAPROIFTCP_SERVICES_EDIT_H
#define CAPROIFTCP_SERVICES_EDIT_H

#include <cstdint>

#include "caproiftcp.h"
#include "services/services_file.h"
#include "services/svce_record.h"

namespace caproiftcp {

// One read, edit and write of the services file: the two zero-filled path
// buffers and the list head that the reader fills and the writer releases.
// An edit that ends without a write releases the list here and installs
// nothing; the backup copy stays.
class ServicesEdit {
public:
    ServicesEdit() = default;
    ~ServicesEdit() { caProIfTcpFreeMemory(&list_); }
    ServicesEdit(const ServicesEdit&) = delete;
    ServicesEdit& operator=(const ServicesEdit&) = delete;

    // The reader's code; on 0 the list is there to edit.
    int32_t read() { return caProIfTcpReadFile(servicesPath_, backupPath_, &list_); }
    // The writer's code or the copy command's status; the list is gone after.
    int32_t write() { return caProIfTcpWriteFile(servicesPath_, backupPath_, &list_); }

    svceRecord* list() const { return list_; }

private:
    char servicesPath_[kPathBufferSize] = {};
    char backupPath_[kPathBufferSize] = {};
    svceRecord* list_ = nullptr;
};

// The first entry from `head` on that `matches`, or nullptr.
template <typename Predicate>
svceRecord* firstEntry(svceRecord* head, Predicate matches) {
    for (svceRecord* entry = head; entry != nullptr; entry = entry->next) {
        if (matches(*entry)) return entry;
    }
    return nullptr;
}

// How many entries from `head` on match.
template <typename Predicate>
int32_t countEntries(const svceRecord* head, Predicate matches) {
    int32_t count = 0;
    for (const svceRecord* entry = head; entry != nullptr; entry = entry->next) {
        if (matches(*entry)) ++count;
    }
    return count;
}

}  // namespace caproiftcp

#endif
