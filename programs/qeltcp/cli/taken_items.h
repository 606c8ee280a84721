// The range list as the command line gives it: --taken ITEM and
// --taken-file F.
//
// An ITEM is NAME (a service name in use), PORT, LOW-HIGH (ports in use), or
// NAME=PORT or NAME=LOW-HIGH (a name together with its ports).
#ifndef QELTCP_TAKEN_ITEMS_H
#define QELTCP_TAKEN_ITEMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "records.h"

namespace qeltcp {

struct TakenItem {
    std::string serviceName;  // empty for ports alone
    uint32_t portLow = 0;
    uint32_t portHigh = 0;  // 0: the single port portLow
};

// Throws UsageError naming what is wrong with `text`.
TakenItem parseTakenItem(const std::string& text);

// One ITEM a line; blank lines and lines beginning with "#" are passed over.
// An unreadable file or a bad line is a UsageError ("F:3: ...").
std::vector<TakenItem> readTakenFile(const std::string& path);

// Every --taken and --taken-file of a command, in command-line order of
// the two kinds (the --taken values first).
std::vector<TakenItem> collectTaken(const std::vector<std::string>& items, const std::vector<std::string>& files);

void addToList(RangeList& list, const std::vector<TakenItem>& items);

}  // namespace qeltcp

#endif
