// Whole files as text, and text as lines.
#ifndef QELTCP_TEXT_FILE_H
#define QELTCP_TEXT_FILE_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qeltcp {

// The file's bytes, or nullopt with `error` saying why not (a directory
// counts as unreadable).
std::optional<std::string> readWholeFile(const std::string& path, std::string* error);

// The lines of `text` without their newlines, one at a time: text behind
// the last newline is a line of its own, so that "a\nb" and "a\nb\n" hold
// the same lines. Every split of a text into lines is this one.
void forEachLine(std::string_view text, const std::function<void(std::string_view line)>& visit);

// The same lines as views into `text`, which must outlive them.
std::vector<std::string_view> lineViews(std::string_view text);

// The same lines as strings of their own.
std::vector<std::string> splitLines(std::string_view text);

// `text` without the blanks, tabs, carriage returns and newlines at either end.
std::string trimmed(const std::string& text);

}  // namespace qeltcp

#endif
