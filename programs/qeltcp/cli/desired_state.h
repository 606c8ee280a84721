// The file that apply reads: the instances of this machine as they should
// be, one a line (docs/cli.md, "qeltcp apply"):
//
//   INSTANCE                 set up: a line of its own, proposed as setup
//                            proposes it, or the one it has already
//   INSTANCE SERVICE PORT    its line is SERVICE on PORT: added, or its
//                            present line moved there as change moves it
//   INSTANCE absent          no live line: its line commented out
//
// Words are split by blanks and tabs, "#" begins a comment to the end of
// the line, and blank lines are passed over. Each instance is named once,
// and no two lines ask for one service name or one port.
#ifndef QELTCP_DESIRED_STATE_H
#define QELTCP_DESIRED_STATE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qeltcp {

struct DesiredInstance {
    enum class Kind { kSetUp, kLine, kAbsent };
    std::size_t lineNumber = 0;  // in the file, from 1
    std::string instance;
    Kind kind = Kind::kSetUp;
    std::string service;  // kLine only
    uint32_t port = 0;    // kLine only
};

// The largest file apply reads.
inline constexpr std::size_t kMaxDesiredBytes = 1024 * 1024;

// The text of `path` ("-": standard input); throws UsageError when it
// cannot be read or is too large.
std::string readDesiredText(const std::string& path);

// The instances of `text`, in file order; throws UsageError naming
// `name` and the line ("hosts.txt:3: ...") at the first bad line.
std::vector<DesiredInstance> parseDesired(const std::string& name, const std::string& text);

// How messages name the file: its path, or "standard input" for "-".
std::string desiredFileName(const std::string& path);

}  // namespace qeltcp

#endif
