// Whole files as text, and text as lines.
#ifndef QELTCP_TEXT_FILE_H
#define QELTCP_TEXT_FILE_H

#include <optional>
#include <string>
#include <vector>

namespace qeltcp {

// The file's bytes, or nullopt with `error` saying why not (a directory
// counts as unreadable).
std::optional<std::string> readWholeFile(const std::string& path, std::string* error);

// The lines of `text` without their newlines; text behind the last newline
// is a line of its own.
std::vector<std::string> splitLines(const std::string& text);

// `text` without the blanks, tabs, carriage returns and newlines at either end.
std::string trimmed(const std::string& text);

}  // namespace qeltcp

#endif
