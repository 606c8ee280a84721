// Services files of a chosen length, made from a real one: cut short, or
// grown by repeating its entry lines under new names.
#ifndef QELBENCH_BENCH_TEXTS_H
#define QELBENCH_BENCH_TEXTS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qelbench {

// The whole file; an empty string with `error` set when it cannot be read.
std::string readText(const std::string& path, std::string* error);

std::size_t lineCount(const std::string& text);

// `text` (which ends with a newline) as a file of `lines` lines: its first
// lines, or the whole of it followed by its entry lines again and again,
// the names and aliases given a suffix ("tcpmux-c2", "rje-c2", ...) so that
// every entry stays unique. Empty when the text has no entry to repeat.
std::string textOfLines(const std::string& text, std::size_t lines);

// The line the plug-in appends for an instance's entry, newline included.
std::string entryLine(const std::string& service, uint32_t port, const std::string& instance);

}  // namespace qelbench

#endif
