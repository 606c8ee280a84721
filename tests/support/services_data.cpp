#include "services_data.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace qeltest {

bool servicesDataPresent() {
    struct stat st;
    return stat(QELTEST_SERVICES_DATA, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string servicesDataMissing() {
    return std::string("the real services files are not here: no folder ") + QELTEST_SERVICES_DATA +
           " (configure with -DQELTEST_SERVICES_DATA=DIR to use a folder elsewhere)";
}

std::string servicesDataPath(const std::string& name) { return std::string(QELTEST_SERVICES_DATA) + "/" + name; }

std::vector<std::string> servicesDataFiles() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(QELTEST_SERVICES_DATA)) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The suffix is 9 characters long and something must precede it: "a.services" (10)
            // passes, a bare ".services" (9) does not.
            if (name.size() > 9 && name.compare(name.size() - 9, 9, ".services") == 0) {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    // readdir promises no order. A folder that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qeltest
