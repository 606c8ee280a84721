// Fuzz target over the line editing: any line as the reader would give it,
// and any record values, text fields without a terminator included (see
// edit_input.h). Commenting out puts "#" in front of the whole line and
// changes nothing else; composing gives exactly the name column, the port,
// "/tcp" and the instance comment, from fields read within their widths;
// no routine writes outside the field it fills or reads outside the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "caproiftcp.h"
#include "edit_input.h"
#include "fuzz_check.h"
#include "services/entry_edit.h"
#include "services/entry_line.h"
#include "services/line_parse.h"
#include "services/services_file.h"

using namespace caproiftcp;

namespace {

constexpr std::size_t kInstanceWidth = sizeof(tcpipRecord::instanceName);

// A record on the heap, exactly as large as declared, so that a read past
// its end is caught; the bytes that no field claims carry a pattern.
tcpipRecord* makeRecord(const qelfuzz::EditInput& input) {
    auto* record = static_cast<tcpipRecord*>(std::malloc(sizeof(tcpipRecord)));
    FUZZ_CHECK(record != nullptr, "no memory for the record");
    std::memset(record, 0xA5, sizeof *record);
    record->rangeList = nullptr;
    std::memcpy(record->serviceName, input.serviceName.data(), sizeof record->serviceName);
    const std::size_t instance =
        input.instanceName.size() < kInstanceWidth ? input.instanceName.size() : kInstanceWidth;
    std::memcpy(record->instanceName, input.instanceName.data(), instance);
    if (instance < kInstanceWidth) record->instanceName[instance] = '\0';
    record->port = input.port;
    record->suppressComment = input.suppressComment;
    return record;
}

std::string fieldText(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// The line that composing must give, worked out apart from the routine.
std::string expectedComposed(const tcpipRecord& record) {
    std::string line = fieldText(record.serviceName, sizeof record.serviceName);
    line.resize(16, ' ');
    line += std::to_string(record.port) + "/tcp";
    if (record.suppressComment == 0) {
        line += kInstanceComment + fieldText(record.instanceName, kInstanceWidth);
    }
    return line;
}

template <std::size_t Width>
bool terminated(const char (&field)[Width]) {
    return std::memchr(field, '\0', Width) != nullptr;
}

// The entry holds `text` as its line: whole in `line` when it fits, and its
// start there with the whole on the heap when it does not.
void checkLine(const svceRecord& entry, const std::string& text) {
    FUZZ_CHECK(terminated(entry.line), "line is not terminated within its width");
    FUZZ_CHECK(entryText(entry) == text, "the entry's line is not the text expected");
    FUZZ_CHECK(text.compare(0, kLineMax, entry.line) == 0, "line is not the start of the text");
    FUZZ_CHECK((entry.wholeLine != nullptr) == (text.size() > kLineMax), "heap copy where none belongs");
}

// Only `line` and its heap copy may differ between the two entries.
bool sameParsedFields(const svceRecord& a, const svceRecord& b) {
    return std::memcmp(a.name, b.name, sizeof a.name) == 0 && std::memcmp(a.port, b.port, sizeof a.port) == 0 &&
           std::memcmp(a.proto, b.proto, sizeof a.proto) == 0 && std::memcmp(a.rest, b.rest, sizeof a.rest) == 0 &&
           a.next == b.next;
}

svceRecord* entryFromLine(const std::string& line) {
    auto* entry = static_cast<svceRecord*>(std::calloc(1, sizeof(svceRecord)));
    FUZZ_CHECK(entry != nullptr && setEntryLine(*entry, line.data(), line.size()) == 0, "no memory for the entry");
    parseEntryLine(*entry, line.data(), line.data() + line.size());
    FUZZ_CHECK(
        terminated(entry->name) && terminated(entry->port) && terminated(entry->proto) && terminated(entry->rest),
        "a parsed field is not terminated within its width");
    checkLine(*entry, line);
    return entry;
}

void commentOut(svceRecord* entry) {
    const std::string before = entryText(*entry);
    const svceRecord fields = *entry;
    FUZZ_CHECK(caProIfTcpCommentOutEntry(entry) == 0, "commenting out failed");
    checkLine(*entry, "#" + before);
    FUZZ_CHECK(sameParsedFields(*entry, fields), "commenting out changed more than the line");
}

// The rules are run for what they read; their answers are the operations' concern.
void matchAll(const svceRecord& entry, const tcpipRecord& record) {
    const std::string name = fieldText(record.serviceName, sizeof record.serviceName);
    volatile bool passes = passesNameRule(entry, name.c_str()) && passesPortTextRule(entry, record.port) &&
                           passesPortNumberRule(entry, record.port) && passesProtocolRule(entry);
    (void)passes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qelfuzz::EditInput input = qelfuzz::parseEditInput(data, size);
    tcpipRecord* record = makeRecord(input);
    unsigned char recordBefore[sizeof(tcpipRecord)];
    std::memcpy(recordBefore, record, sizeof recordBefore);

    svceRecord* list = entryFromLine(input.line);
    matchAll(*list, *record);
    commentOut(list);

    svceRecord* composed = caProIfTcpComposeEntry(record);
    FUZZ_CHECK(composed != nullptr, "composing failed");
    FUZZ_CHECK(std::memcmp(record, recordBefore, sizeof recordBefore) == 0, "composing changed the record");
    checkLine(*composed, expectedComposed(*record));
    const svceRecord empty{};
    FUZZ_CHECK(sameParsedFields(*composed, empty), "a composed entry has more than its line");
    commentOut(composed);

    // Appended behind a list of two, so that an append to the head alone shows.
    svceRecord* second = entryFromLine(input.line);
    list->next = second;
    caProIfTcpAppendEntry(list, composed);
    FUZZ_CHECK(list->next == second && second->next == composed && composed->next == nullptr,
               "the new entry is not last");
    caProIfTcpFreeMemory(&list);
    FUZZ_CHECK(list == nullptr, "the head is not null after the release");
    std::free(record);
    return 0;
}
