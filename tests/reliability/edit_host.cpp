// edit_host: a host program of the tests' own. It loads the plug-in as a
// host does and makes one edit, so that tests can run several hosts at
// once, kill one in the middle, or trace it.
//
//   edit_host [--start-fd N] add SERVICE PORT INSTANCE [RETRIES]
//       caProIfTcpAdd through the entry table. While the copy command
//       reports a conflict (the services file changed since the copy was
//       taken) it tries again, up to RETRIES more times (default 0).
//       Prints "result R attempts A conflicts C"; exits 0 when R is 0.
//   edit_host [--start-fd N] copy LINE
//       caProIfTcpReadFile, LINE appended, caProIfTcpWriteFile, through the
//       exported functions. Prints "read R backup PATH write W".
//
// With --start-fd it first waits until descriptor N reaches its end, so
// that several hosts can be let go at one moment.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/result_codes.h"
#include "plugin.h"
#include "records.h"
#include "services_api.h"

namespace {

constexpr int kUsage = 2;

void waitForStart(int fd) {
    char byte;
    while (read(fd, &byte, 1) > 0) {
    }
    close(fd);
}

int add(const char* service, const char* port, const char* instance, int retries) {
    qeltest::HostRecord rec;
    rec.setService(service);
    rec.setInstance(instance);
    rec->port = static_cast<uint32_t>(std::strtoul(port, nullptr, 10));
    int attempts = 0, conflicts = 0;
    int32_t result;
    for (;;) {
        ++attempts;
        result = qeltest::Plugin::get().table().add(&rec.rec());
        if (caproiftcp::fileCode(result) != caproiftcp::kCopyConflict || attempts > retries) break;
        ++conflicts;
    }
    std::printf("result %d attempts %d conflicts %d\n", result, attempts, conflicts);
    return result == 0 ? 0 : 1;
}

// The list's new last entry, allocated as the plug-in allocates its own,
// since the writer releases it with the rest.
void append(svceRecord* list, const char* line) {
    auto* entry = static_cast<svceRecord*>(std::calloc(1, sizeof(svceRecord)));
    if (entry == nullptr) std::abort();
    std::snprintf(entry->line, sizeof entry->line, "%s", line);
    while (list->next != nullptr) list = list->next;
    list->next = entry;
}

int copy(const char* line) {
    qeltest::services::Session session;
    const int32_t read = session.read();
    int32_t written = -1;
    if (read == 0) {
        append(session.list, line);
        written = session.write();
    }
    std::printf("read %d backup %s write %d\n", read, read == 0 ? session.backupPath : "-", written);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    if (argc > arg + 1 && std::strcmp(argv[arg], "--start-fd") == 0) {
        waitForStart(std::atoi(argv[arg + 1]));
        arg += 2;
    }
    const int left = argc - arg;
    if (left >= 4 && left <= 5 && std::strcmp(argv[arg], "add") == 0) {
        return add(argv[arg + 1], argv[arg + 2], argv[arg + 3], left == 5 ? std::atoi(argv[arg + 4]) : 0);
    }
    if (left == 2 && std::strcmp(argv[arg], "copy") == 0) return copy(argv[arg + 1]);
    std::fprintf(stderr,
                 "usage: edit_host [--start-fd N] add SERVICE PORT INSTANCE [RETRIES]\n"
                 "       edit_host [--start-fd N] copy LINE\n");
    return kUsage;
}
