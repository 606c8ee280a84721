// What the editing operations share: the services file held between its
// read and its write, the one read, edit and write sequence, the one way
// to replace an entry, and the searches of its list of entries.
#ifndef CAPROIFTCP_SERVICES_EDIT_H
#define CAPROIFTCP_SERVICES_EDIT_H

#include <cstdint>

#include "caproiftcp.h"
#include "interface/result_codes.h"
#include "services/entry_edit.h"
#include "services/services_file.h"
#include "services/svce_record.h"

namespace caproiftcp {

// What an edit of the list comes to: the operation's finding, and 0 or
// kReaderNoMemoryForNode when the edit could not be made, in which case
// nothing is installed.
struct ListEdit {
    int32_t finding;
    int32_t code;
};

// Where a read, edit and write failed, for an operation that reports it.
enum class EditStage { kRead, kWrite };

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

    // Reads the file, has `edit` edit its list (edit(list) gives a
    // ListEdit) and writes it, unless the edit could not be made. A failed
    // read or write is told to onFailure(stage, code) before the result is
    // returned. The result is the finding plus the reader's code, the
    // edit's code or the writer's code (the copy command's status); a
    // failed read comes with `findingBeforeRead`, what the operation knew
    // before it read the file.
    template <typename Edit, typename OnFailure>
    int32_t apply(int32_t findingBeforeRead, Edit edit, OnFailure onFailure) {
        const int32_t readCode = caProIfTcpReadFile(servicesPath_, backupPath_, &list_);
        if (readCode != 0) {
            onFailure(EditStage::kRead, readCode);
            return findingBeforeRead + readCode;
        }
        const ListEdit edited = edit(list_);
        if (edited.code != 0) return edited.finding + edited.code;
        const int32_t writeCode = caProIfTcpWriteFile(servicesPath_, backupPath_, &list_);
        if (writeCode != 0) onFailure(EditStage::kWrite, writeCode);
        return edited.finding + writeCode;
    }

    template <typename Edit>
    int32_t apply(int32_t findingBeforeRead, Edit edit) {
        return apply(findingBeforeRead, edit, [](EditStage, int32_t) {});
    }

private:
    char servicesPath_[kPathBufferSize] = {};
    char backupPath_[kPathBufferSize] = {};
    svceRecord* list_ = nullptr;
};

// Replaces an entry of the list: comments out `old`, an entry of `list`
// (none when it is null), and appends a new entry for `record` (none when
// it is null). The new entry is composed before anything is commented out,
// so that no memory for it leaves the list as it was, and it is freed again
// when commenting out fails. 0, or kReaderNoMemoryForNode with the list
// unchanged.
inline int32_t replaceEntry(svceRecord* list, svceRecord* old, const tcpipRecord* record) {
    svceRecord* entry = nullptr;
    if (record != nullptr) {
        entry = caProIfTcpComposeEntry(record);
        if (entry == nullptr) return kReaderNoMemoryForNode;
    }
    if (old != nullptr && caProIfTcpCommentOutEntry(old) != 0) {
        caProIfTcpFreeMemory(&entry);
        return kReaderNoMemoryForNode;
    }
    if (entry != nullptr) caProIfTcpAppendEntry(list, entry);
    return 0;
}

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
