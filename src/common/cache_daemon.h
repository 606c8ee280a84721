// The name-service cache daemon as the copy command meets it: a daemon runs
// when its socket is there, and the copy command has it drop its services
// cache with "nscd -i services", the first executable file of that name on
// the command's fixed search path. qeltcp's doctor looks the same way.
#ifndef CAPROIFTCP_CACHE_DAEMON_H
#define CAPROIFTCP_CACHE_DAEMON_H

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace caproiftcp {

inline constexpr const char* kCacheDaemonSocket = "/var/run/nscd/socket";
inline constexpr const char* kCacheDaemonName = "nscd";

// The search path that the copy command keeps, whatever its caller's, and
// looks for helpers in.
inline constexpr const char* kCopyCommandSearchPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

inline bool isCacheDaemonRunning() {
    struct stat st;
    return stat(kCacheDaemonSocket, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The daemon's program, in *path; false where the search path has none.
inline bool findCacheDaemon(std::string* path) {
    const std::string dirs = kCopyCommandSearchPath;
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        *path = dirs.substr(start, end - start) + "/" + kCacheDaemonName;
        struct stat st;
        if (stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace caproiftcp

#endif
