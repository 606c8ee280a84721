/*
 * Texts are made in memory from whole lines: a source is split, then either cut to its first lines
 * or extended with renamed copies of its entries until the wanted count is reached. Lengths are
 * counted in newlines, so the source should end with one; otherwise the first repeated entry would
 * join its last line. Only readText touches a file.
 */
#include "bench_texts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "common/composed_line.h"
#include "common/instance_comment.h"

namespace qelbench {
namespace {

// The newlines are dropped, and one at the very end starts no further line: "a\nb\n" and "a\nb"
// both give two.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Blank lines and lines holding only a comment are not entries, even when indented.
bool isEntry(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#';
}

// The entry line with its name and aliases (every word before the comment
// but the port) given the suffix; spacing and comment as they were.
std::string renamed(const std::string& line, const std::string& suffix) {
    const std::size_t hash = line.find('#');
    const std::size_t dataEnd = hash == std::string::npos ? line.size() : hash;
    std::string out;
    int word = 0;
    std::size_t i = 0;
    while (i < dataEnd) {
        if (line[i] == ' ' || line[i] == '\t') {
            out += line[i++];
            continue;
        }
        // Held to dataEnd, because the next blank may lie inside the comment or not exist at all.
        const std::size_t end = std::min(line.find_first_of(" \t", i), dataEnd);
        out.append(line, i, end - i);
        // Word 1, counted from 0, is the port and stays: with "-c2", "foo 7/tcp bar # x" becomes
        // "foo-c2 7/tcp bar-c2 # x".
        if (word++ != 1) out += suffix;
        i = end;
    }
    out.append(line, dataEnd, std::string::npos);
    return out;
}

}  // namespace

// On success the error string is left untouched, so the caller must pass an empty one. An empty
// file gives an empty text without an error.
std::string readText(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return "";
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string textOfLines(const std::string& text, std::size_t lines) {
    const std::vector<std::string> all = splitLines(text);
    std::string out;
    if (lines <= all.size()) {
        for (std::size_t i = 0; i < lines; ++i) out += all[i] + "\n";
        return out;
    }
    std::vector<std::string> entries;
    std::copy_if(all.begin(), all.end(), std::back_inserter(entries), isEntry);
    if (entries.empty()) return "";
    out = text;
    std::size_t count = all.size();
    // The original counts as copy 1, so suffixes start at "-c2". A text of 3 lines with 2 entries,
    // grown to 6, gets both entries as "-c2" and then the first as "-c3".
    for (int copy = 2; count < lines; ++copy) {
        const std::string suffix = "-c" + std::to_string(copy);
        for (std::size_t i = 0; i < entries.size() && count < lines; ++i, ++count) {
            out += renamed(entries[i], suffix) + "\n";
        }
    }
    return out;
}

std::string entryLine(const std::string& service, uint32_t port, const std::string& instance) {
    std::string line = service;
    // The test keeps resize from cutting off a name longer than the column.
    if (line.size() < caproiftcp::kNameColumn) line.resize(caproiftcp::kNameColumn, ' ');
    return line + std::to_string(port) + "/tcp" + caproiftcp::kInstanceComment + instance + "\n";
}

}  // namespace qelbench
