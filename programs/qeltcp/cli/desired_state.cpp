// The file of apply, read and checked before anything is called.
#include "desired_state.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "common/shown_text.h"
#include "errors.h"
#include "text_file.h"
#include "value_checks.h"

namespace qeltcp {
namespace {

// The words of a line before its comment.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // The comment starts at the first "#" even inside a word: "db1#old" gives "db1". Without a
    // "#", find() returns npos and substr() takes the whole line. A carriage return separates
    // words like a blank, so lines ending in CR LF read the same. A blank or comment line gives no
    // words.
    for (const char c : line.substr(0, line.find('#'))) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

DesiredInstance desiredOf(const std::vector<std::string>& words) {
    DesiredInstance desired;
    // At least one word is needed, which parseDesired sees to by skipping lines without any. The
    // number of words then picks the form of the line; with one, kind, service and port keep their
    // defaults.
    desired.instance = checkInstanceName(words[0]);
    if (words.size() == 1) return desired;
    if (words.size() == 2) {
        if (words[1] != "absent") {
            throw UsageError("'" + caproiftcp::escapedControls(words[1]) +
                             "' alone after the instance: give SERVICE PORT, or \"absent\"");
        }
        desired.kind = DesiredInstance::Kind::kAbsent;
        return desired;
    }
    if (words.size() > 3) {
        // Only the wording depends on the fourth word: "db1 qelcdb1 50001 absent" is told that
        // "absent" stands alone, while any other surplus gets the general message.
        throw UsageError(words[3] == "absent" ? "\"absent\" stands alone after the instance, without SERVICE PORT"
                                              : "more than INSTANCE SERVICE PORT");
    }
    desired.kind = DesiredInstance::Kind::kLine;
    desired.service = checkNewServiceName("service name", words[1]);
    desired.port = parsePort("port", words[2]);
    return desired;
}

}  // namespace

std::string desiredFileName(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string readDesiredText(const std::string& path) {
    std::string text;
    if (path == "-") {
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            // A signal that interrupts the read is no error, so it is tried again. The negative
            // results must be dealt with before the cast to size_t below.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw UsageError(std::string("cannot read standard input: ") + std::strerror(errno));
            if (got == 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
            // Reading stops once the limit is passed, so endless input cannot fill the memory: the
            // text exceeds the limit by one buffer at most. The check after the branches then
            // reports it; a text of exactly the limit is accepted.
            if (text.size() > kMaxDesiredBytes) break;
        }
    } else {
        std::string error;
        const std::optional<std::string> read = readWholeFile(path, &error);
        if (!read) throw UsageError("cannot read " + path + ": " + error);
        text = *read;
    }
    if (text.size() > kMaxDesiredBytes) {
        throw UsageError(desiredFileName(path) + " is larger than " + std::to_string(kMaxDesiredBytes) + " bytes");
    }
    return text;
}

std::vector<DesiredInstance> parseDesired(const std::string& name, const std::string& text) {
    std::vector<DesiredInstance> desired;
    // Each map leads from a value to the line that named it first, for the message about a
    // duplicate.
    std::map<std::string, std::size_t> instances;
    std::map<std::string, std::size_t> services;
    std::map<uint32_t, std::size_t> ports;
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = name + ":" + std::to_string(i + 1) + ": ";
        const std::vector<std::string> words = wordsOf(lines[i]);
        if (words.empty()) continue;
        DesiredInstance entry;
        try {
            entry = desiredOf(words);
        } catch (const UsageError& problem) {
            // The checks in desiredOf know nothing of the file, so the position is put in front of
            // their message here.
            throw UsageError(where + problem.what());
        }
        // This has to follow desiredOf, whose result replaces the whole entry. Blank and comment
        // lines count, so the number is the one an editor shows.
        entry.lineNumber = i + 1;
        // Calling this always throws, so the code after each check runs only for a value not seen
        // before.
        const auto earlier = [&](const char* what, const std::string& value, std::size_t line) {
            throw UsageError(where + what + " " + caproiftcp::escapedControls(value) + " is named on line " +
                             std::to_string(line) + " already");
        };
        // An instance may be named once whatever the form of its lines, so "db1" followed by "db1
        // absent" is refused.
        if (const auto found = instances.find(entry.instance); found != instances.end()) {
            earlier("instance", entry.instance, found->second);
        }
        instances.emplace(entry.instance, entry.lineNumber);
        if (entry.kind == DesiredInstance::Kind::kLine) {
            if (const auto found = services.find(entry.service); found != services.end()) {
                earlier("service name", entry.service, found->second);
            }
            if (const auto found = ports.find(entry.port); found != ports.end()) {
                earlier("port", std::to_string(entry.port), found->second);
            }
            services.emplace(entry.service, entry.lineNumber);
            ports.emplace(entry.port, entry.lineNumber);
        }
        desired.push_back(entry);
    }
    return desired;
}

}  // namespace qeltcp
