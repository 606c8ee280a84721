// The plug-in's services-file functions as a host reaches them (by their
// exported C++ names from the loaded plug-in), and what tests look at around
// them: the nodes of a list and the temporary copies in /tmp.
#ifndef QELTEST_SERVICES_API_H
#define QELTEST_SERVICES_API_H

#include <cstdint>
#include <string>
#include <vector>

#include "services/svce_record.h"

namespace qeltest::services {

using ReadFileFn = int32_t (*)(char*, char*, svceRecord**);
using WriteFileFn = int32_t (*)(char*, char*, svceRecord**);
using FreeMemoryFn = void (*)(svceRecord**);

ReadFileFn readFile();
WriteFileFn writeFile();
FreeMemoryFn freeMemory();

// A head that no call has set: the reader must leave it so on some failures.
svceRecord* unsetHead();

// The caller's side of one read and write, as an editing operation holds it:
// two zero-filled path buffers and a head.
struct Session {
    char servicesPath[caproiftcp::kPathBufferSize] = {};
    char backupPath[caproiftcp::kPathBufferSize] = {};
    svceRecord* list = unsetHead();

    int32_t read() { return readFile()(servicesPath, backupPath, &list); }
    int32_t write() { return writeFile()(servicesPath, backupPath, &list); }
    void release() { freeMemory()(&list); }
};

std::vector<const svceRecord*> nodes(const svceRecord* head);
// Every node's whole line, as the writer writes it.
std::vector<std::string> lines(const svceRecord* head);
// The file text that a list gives: each whole line and a newline.
std::string text(const svceRecord* head);

// Paths of the temporary copies in /tmp (/tmp/services.N), by N.
std::vector<std::string> tempCopies();
// Removes them all.
void removeTempCopies();

}  // namespace qeltest::services

#endif
