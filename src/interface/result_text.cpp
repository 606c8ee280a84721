// The text of every result code, and the split of a result into its parts.
//
// Sections: the lookup operations' conditions; the editing operations'
// findings; the reader's, writer's and copy command's codes; the split.
// Every table is a switch over the enum of its codes without a default, so
// that the compiler names a code that has no text.
#include "interface/result_text.h"

#include "build_config.h"
#include "common/copy_changes.h"
#include "common/copy_names.h"
#include "common/proposed_ports.h"
#include "common/shell_status.h"
#include "interface/result_codes.h"

namespace caproiftcp::text {
namespace {

// Turns the integer that a call returned into parts, each with a value, a source, an outcome and a
// sentence. decode() answers zero itself and takes the conditions of query and verify and the
// findings of an edit one bit at a time, while gen's result and an edit's code below 256 are
// looked up whole. A table hands back a Text whose words are null when the value means nothing
// there; the caller then tries another table or makes a part that says the value is not defined.
// Nothing is kept between calls, and outcomeOf() reduces the finished parts to one outcome.
struct Text {
    const char* words;  // nullptr: the code means nothing in this table
    Outcome outcome;
};

// The outcome here is only a filler: callers test words for null before they use anything else of
// a Text.
constexpr Text kNoText{nullptr, Outcome::kFailed};

// A Text keeps the bare pointer, so the words must outlive it; the tables pass string literals,
// which last for the whole run.
constexpr Text done(const char* words) { return {words, Outcome::kDone}; }
constexpr Text refused(const char* words) { return {words, Outcome::kRefused}; }
constexpr Text failed(const char* words) { return {words, Outcome::kFailed}; }

// --- Lookup operations -------------------------------------------------

Text queryText(QueryCondition condition) {
    // Gets one condition bit at a time from decodeConditions(). A bit without a case falls out of
    // the switch to kNoText, which becomes an unknown part.
    switch (condition) {
        case kQueryHostNameUnavailable:
            return failed("the local host name could not be fetched, so no host was resolved");
        case kQueryServiceUnknown: return failed("the service name is not registered for tcp in the services database");
        case kQueryUnresolved:
            return failed(
                "the host name did not resolve, or its first address came without a "
                "canonical name");
        case kQueryAddressUnprintable:
            return failed("the host's address did not fit its 40-byte field as numeric text");
    }
    return kNoText;
}

// Gen's result is compared whole, not bit by bit, so a value made of both codes added together
// would match neither case and come out as unknown.
Text genText(GenResult result) {
    switch (result) {
        case kGenNoFreeName:
            // The base name itself counts too: for a base of svc the names tried are svc, then
            // svc0 up to svc98, which makes 100.
            return failed(
                "no free service name: the base name and the base name followed by "
                "0 to 98 were all taken");
        case kGenNoFreePort:
            // The macros must expand to string literals, because adjacent literals are joined at
            // compile time; a plain number would not compile here. The same holds for the other
            // macros spliced into texts below.
            return failed("a free service name was found, but no free port from " CAPROIFTCP_GEN_FIRST_PORT
                          " to " CAPROIFTCP_GEN_LAST_PORT);
    }
    return kNoText;
}

Text verifyText(VerifyCondition condition) {
    switch (condition) {
        // A nonzero result that still counts as done: when this is its only part, outcomeOf()
        // gives kDone.
        case kVerifyNameDefinedWithPort:
            return done(
                "the name is already defined with this very port, so the port was not "
                "checked");
        case kVerifyNameInUse:
            return refused(
                "the name is in use otherwise: registered for tcp on another port, "
                "registered for udp, or held by the range list with other ports");
        case kVerifyPortInUse:
            return refused(
                "the port is in use: registered in the services database, or inside "
                "a range of the range list");
        // Port 65534 itself passes; 65535 is the first one refused, although it would fit in 16
        // bits.
        case kVerifyPortOutOfRange: return refused("the port is above 65534");
    }
    return kNoText;
}

// --- Editing operations' findings ---------------------------------------
// The findings of the three operations share one enum and some values, so
// each operation's table lists every value and leaves out the others'.

Text addText(EditFinding finding) {
    switch (finding) {
        // Done and not refused, because the line asked for is in place without an edit. add()
        // returns this value before it turns to the file, so no file code comes with it.
        case kAddAlreadyRegistered:
            return done(
                "the name is already registered for tcp with this port; the services "
                "file was not read or written");
        case kAddMovedFromOtherPort:
            return done(
                "the name was registered on another port; its line was commented out "
                "and the new line appended");
        case kAddPortOutOfRange: return refused("the port is above 65534; the services file was not read or written");
        // Two labels of equal value do not compile, so an enumerator of another operation that
        // shares its value with a case above cannot be listed here as well.
        case kChangeSameEntry:
        case kDeleteNoEntry:
        case kChangeOldPortDiffers:
        case kChangeLinesDoubled:
        case kChangePortOutOfRange: return kNoText;
    }
    return kNoText;
}

// How a finding stands among the other parts of its result.
struct Company {
    // Counts finding bits only: a file code beside a single finding leaves this false.
    bool otherFindings;            // further findings beside this one
    std::optional<bool> fileRead;  // whether the services file was read, if known
};

Text changeText(EditFinding finding, Company company) {
    switch (finding) {
        case kChangeSameEntry:
            return refused(
                "the old and the new entry have the same name and port; the services "
                "file was not read or written");
        case kChangeNewLineOnce:
            // The finding means success only when it stands alone. With one old and one new line,
            // change's findings() gives just this value and the old line is commented out. With no
            // old line and one new line, kChangeOldEntryMissing joins it; with two old lines,
            // kChangeLinesDoubled does. In both of those nothing is edited, so the text only
            // reports the count.
            if (company.otherFindings) return refused("the new line is in the file once");
            return done(
                "the new line was already in the file once, so only the old line was "
                "commented out");
        case kChangeOldEntryMissing:
            // fileRead has three states, and an unset optional equals neither true nor false, so
            // it passes both tests and reaches the text with two meanings. A test such as
            // !company.fileRead would ask whether a value is present, not what it is.
            if (company.fileRead == true) {
                return refused("the old line is not in the file; nothing was edited");
            }
            if (company.fileRead == false) {
                return refused(
                    "the services database has no tcp entry for the old name; the file was not "
                    "read or written");
            }
            // change() returns this value from two places: at once when the services database
            // lacks the old name, and from the edit when the file holds no matching old line. The
            // value alone cannot tell them apart.
            return refused(
                "either the services database has no tcp entry for the old name (the file "
                "was not read or written), or the old line is not in the file (it was "
                "installed unchanged)");
        // change() returns this finding, like the same-entry and port-range ones, before it edits,
        // so it comes alone and needs nothing from company.
        case kChangeOldPortDiffers:
            return refused(
                "the old name is registered on another port than the old port; the "
                "services file was not read or written");
        // Covers either side: two old lines with no new one give this value, and so do one old
        // line and two new ones.
        case kChangeLinesDoubled:
            return refused(
                "the old or the new line is in the file more than once; nothing was "
                "edited");
        case kChangePortOutOfRange:
            return refused(
                "the new port is above 65534; the services file was not read or "
                "written");
        case kAddAlreadyRegistered:
        case kDeleteNoEntry: return kNoText;
    }
    return kNoText;
}

Text deleteText(EditFinding finding, Company company) {
    switch (finding) {
        case kDeleteNoEntry:
            // The same three-way choice as for kChangeOldEntryMissing in changeText(): read, not
            // read, or unset, where both meanings are given.
            if (company.fileRead == true) {
                return refused("the file has no tcp line of the name; nothing was edited");
            }
            if (company.fileRead == false) {
                return refused(
                    "the services database has no tcp entry for the name; the file was not read "
                    "or written");
            }
            return refused(
                "either the services database has no tcp entry for the name (the file was "
                "not read or written), or the file has no tcp line of the name (it was "
                "installed unchanged)");
        case kDeleteSeveralLines: return refused("the file has two or more tcp lines of the name; nothing was edited");
        case kChangeSameEntry:
        case kAddAlreadyRegistered:
        case kChangeNewLineOnce:
        case kChangeOldPortDiffers:
        case kChangeLinesDoubled:
        case kChangePortOutOfRange: return kNoText;
    }
    return kNoText;
}

// --- Reader, writer and copy command -------------------------------------

Text readerText(ReaderCode code) {
    // Every text here is a failure. fileCodePart() relies on that when it gives kFailed to a code
    // that may be the reader's or the copy command's. Each text also says what the failed step
    // leaves behind, as a person has to know whether a copy in /tmp is left to clear away.
    switch (code) {
        case kReaderCannotOpen: return failed("/etc/services could not be opened for reading; nothing was written");
        case kReaderIncompleteRead:
            return failed(
                "/etc/services could not be read whole (it is empty, holds a NUL byte, "
                "or its size could not be found); nothing was written");
        case kReaderCloseFailed: return failed("closing /etc/services after reading it failed; nothing was written");
        case kReaderNoMemoryForText: return failed("no memory for the text of /etc/services; nothing was written");
        case kReaderNoMemoryForNode: return failed("no memory for a line of /etc/services; nothing was written");
        case kReaderNoFreeTempName:
            return failed("no free name for the backup copy among " CAPROIFTCP_COPY_RANGE "; nothing was written");
        case kReaderBackupNotCreated:
            return failed("the backup copy in /tmp could not be created; nothing was written");
        case kReaderBackupWriteFailed:
            return failed(
                "writing the backup copy failed; it stays in /tmp as far as written, "
                "and /etc/services was not touched");
        case kReaderBackupCloseFailed:
            return failed(
                "closing the backup copy failed; it stays in /tmp, and /etc/services "
                "was not touched");
    }
    return kNoText;
}

Text writerText(WriterCode code) {
    switch (code) {
        // Done describes the writer's step only. When change finds no old line, the file is
        // installed unchanged, and the finding beside this code carries the refusal.
        case kWriterInstalledUnchanged: return done("the copy command reported the file unchanged");
        case kWriterNoFreeTempName:
            return failed("no free name for the new copy among " CAPROIFTCP_COPY_RANGE
                          "; /etc/services was not touched and the backup copy stays in /tmp");
        case kWriterCopyNotCreated:
            return failed(
                "the new copy in /tmp could not be created; /etc/services was not "
                "touched and the backup copy stays in /tmp");
        case kWriterCopyWriteFailed:
            return failed(
                "writing the new copy failed; /etc/services was not touched and both "
                "copies stay in /tmp");
        case kWriterCopyCloseFailed:
            return failed(
                "closing the new copy failed; /etc/services was not touched and both "
                "copies stay in /tmp");
        case kWriterNoAccessToken:
            return failed("no valid copy access token (QEL_COPY_ACCESS_TOKEN, or " CAPROIFTCP_TOKEN_FILE
                          "), so the copy command was not run; "
                          "both copies stay in /tmp");
        // Done although a step failed: the new file is in place and only the tidying of /tmp is
        // incomplete. The same reasoning holds for kWriterBackupNotRemoved.
        case kWriterCopyNotRemoved:
            return done(
                "the new file was installed, but the new copy could not be removed "
                "from /tmp");
        case kWriterCommandKilled:
            return failed(
                "the copy command was ended by a signal, which does not count as an "
                "installation; both copies stay in /tmp");
        case kWriterBackupNotRemoved:
            return done(
                "the new file was installed, but the backup copy could not be removed "
                "from /tmp, and the new copy stays there too");
        case kWriterShellFailed:
            return failed(
                "the shell to run the copy command could not be started; both copies "
                "stay in /tmp");
    }
    return kNoText;
}

Text copyText(CopyStatus status) {
    switch (status) {
        // Without a text here, fileCodePart() takes the writer's sentence for 16. Zero does not
        // get this far, since decodeEdit() adds no part for a code of 0.
        case kCopyInstalled:
        case kCopyUnchanged: return kNoText;  // the writer's own 0 and 16
        case kCopyUsage: return failed("the copy command refused its command line; both copies stay in /tmp");
        case kCopyAccessDenied:
            return failed("the copy command denied access (to the token, the token file " CAPROIFTCP_TOKEN_FILE
                          " or the caller); both copies stay in /tmp");
        case kCopyBadSource:
            return failed(
                "the copy command found the new copy unacceptable; both copies stay in "
                "/tmp");
        case kCopyConflict:
            return failed(
                "/etc/services changed since it was read, so the copy command replaced "
                "nothing; both copies stay in /tmp, and the operation can be tried again");
        case kCopyIoFailure:
            return failed(
                "the copy command failed to read or write a file; both copies stay in "
                "/tmp");
        case kCopyBusy:
            return failed(
                "another installation held the lock on /etc/services for longer than the "
                "copy command waits, so it replaced nothing; both copies stay in /tmp, and "
                "the operation can be tried again later");
        // The one refusal among these statuses: the command declined the content of the change,
        // whereas the others report that something on the way failed.
        case kCopyBadLine:
            return refused(
                "the copy command refused what the copy changes: it may add and comment "
                "out at most " CAPROIFTCP_COPY_MAX_LINES
                " lines each, and add only "
                "blank lines, comments and services entries, of printable characters and "
                "tabs and no longer than the longest line the plug-in composes; both "
                "copies stay in /tmp");
    }
    return kNoText;
}

// The shell reports these through its own exit status, so they arrive in the same number as the
// copy command's statuses and need a table of their own.
Text shellText(ShellStatus status) {
    switch (status) {
        case kShellCannotExecute:
            return failed(
                "the shell found the copy command qelcacpy but could not run it; both "
                "copies stay in /tmp");
        case kShellNotFound:
            return failed(
                "the shell could not find the copy command qelcacpy on the search path; "
                "both copies stay in /tmp");
    }
    return kNoText;
}

// --- The split ---------------------------------------------------------

// "what; what follows" as "what (what follows)", for one of two meanings.
std::string asAlternative(const char* words) {
    // In a sentence of the form "either A, or B" a semicolon would leave open which half the
    // consequence belongs to. For example, "the copy command refused its command line; both copies
    // stay in /tmp" becomes "the copy command refused its command line (both copies stay in
    // /tmp)". Only the first semicolon is replaced, and a text without one comes back as it is.
    std::string text = words;
    const std::size_t semicolon = text.find("; ");
    if (semicolon == std::string::npos) return text;
    return text.substr(0, semicolon) + " (" + text.substr(semicolon + 2) + ")";
}

// An undefined value counts as failed, so that it cannot pass for success in outcomeOf(). The
// first literal is made a std::string because two char pointers cannot be added.
ResultPart unknownPart(int32_t value, Operation operation) {
    return {value, Source::kUnknown, Outcome::kFailed,
            std::string("not a result value of ") + operationName(operation)};
}

// text.words must not be null here, since a std::string cannot be built from a null pointer;
// callers check first.
ResultPart partOf(int32_t value, Source source, const Text& text) { return {value, source, text.outcome, text.words}; }

// The part for a value that has its text, or the part that says the
// operation defines no such value.
ResultPart partOrUnknown(int32_t value, Source source, const Text& text, Operation operation) {
    // The null test has to come before partOf(), which reads the words.
    return text.words != nullptr ? partOf(value, source, text) : unknownPart(value, operation);
}

// A code below 256 of an editing operation: the reader's, the writer's, or
// the copy command's exit status, which the writer passes on unchanged.
ResultPart fileCodePart(int32_t code, bool readerPossible, std::optional<bool> copyCommandRan) {
    // A copy command that ran had the reader's success before it.
    const bool fromReader = readerPossible && copyCommandRan != true;
    const Text reader = fromReader ? readerText(static_cast<ReaderCode>(code)) : kNoText;
    const Text writer = writerText(static_cast<WriterCode>(code));
    // Only a known false rules the copy command out. When it is unset the command may have run, so
    // its table is still asked.
    Text copy = copyCommandRan == false ? kNoText : copyText(static_cast<CopyStatus>(code));
    // The shell's table is asked only when the command's own has no text, so a status that the
    // command defines keeps the command's meaning.
    if (copy.words == nullptr && copyCommandRan != false) copy = shellText(static_cast<ShellStatus>(code));
    // Reached with both set only if nobody knows whether the command ran. Code 5 then yields one
    // part with both meanings; with copyCommandRan true, or beside a finding of change or delete,
    // the reader is ruled out and the command's meaning stands alone.
    if (reader.words != nullptr && copy.words != nullptr) {
        return {code, Source::kReaderOrCopyCommand, Outcome::kFailed,
                "either " + asAlternative(reader.words) + ", or " + asAlternative(copy.words)};
    }
    // From here at most one of reader and copy has a text. The writer goes before the copy
    // command, which is how 16 gets the writer's sentence.
    if (reader.words != nullptr) return partOf(code, Source::kReader, reader);
    if (writer.words != nullptr) return partOf(code, Source::kWriter, writer);
    if (copy.words != nullptr) return partOf(code, Source::kCopyCommand, copy);
    // What no table knows is reported as an exit status of the command with its number, not as an
    // unknown part, because the command's status is passed on unchanged and may be a number
    // outside its enum.
    return {code, Source::kCopyCommand, Outcome::kFailed,
            "the copy command ended with exit status " + std::to_string(code) +
                ", which it does not define; both copies stay in /tmp"};
}

// Zero has no bit to look up, so each operation's full success needs a sentence of its own here.
const char* zeroText(Operation operation) {
    switch (operation) {
        case Operation::kQuery: return "every lookup that was asked for succeeded";
        case Operation::kGen: return "a free service name and a free port were found";
        case Operation::kVerify: return "the name and the port are both free";
        case Operation::kAdd: return "the new line was appended and the services file installed";
        case Operation::kChange:
            return "the old line was commented out, the new line appended and the services "
                   "file installed";
        case Operation::kDelete: return "the name's one tcp line was commented out and the services file installed";
    }
    return "";
}

Text conditionText(Operation operation, int32_t value) {
    switch (operation) {
        case Operation::kQuery: return queryText(static_cast<QueryCondition>(value));
        case Operation::kVerify: return verifyText(static_cast<VerifyCondition>(value));
        // Gen is answered by genText() straight from decode(), and the edits go through
        // findingText(), so these four have no condition bits.
        case Operation::kGen:
        case Operation::kAdd:
        case Operation::kChange:
        case Operation::kDelete: return kNoText;
    }
    return kNoText;
}

void decodeConditions(Operation operation, int32_t result, std::vector<ResultPart>& parts) {
    // Tests the bits 1, 2, 4 and 8 in that order. A result of 5 gives two parts, 1 and 4.
    for (int32_t bit = 1; bit < 16; bit <<= 1) {
        if ((result & bit) == 0) continue;
        const Text text = conditionText(operation, bit);
        parts.push_back(partOrUnknown(bit, Source::kOperation, text, operation));
    }
    // Whatever lies above the low four bits becomes a single unknown part, so no bit is dropped
    // silently. For 19 the parts are 1, 2 and an unknown 16.
    if ((result & ~0xF) != 0) parts.push_back(unknownPart(result & ~0xF, operation));
}

Text findingText(Operation operation, int32_t value, Company company) {
    const auto finding = static_cast<EditFinding>(value);
    switch (operation) {
        // Add's sentences do not depend on other findings or on whether the file was read, so
        // company is not passed.
        case Operation::kAdd: return addText(finding);
        case Operation::kChange: return changeText(finding, company);
        case Operation::kDelete: return deleteText(finding, company);
        case Operation::kQuery:
        case Operation::kGen:
        case Operation::kVerify: return kNoText;
    }
    return kNoText;
}

void decodeEdit(Operation operation, int32_t result, const Known& known, std::vector<ResultPart>& parts) {
    // Unsigned, so that the subtraction below is defined for 0 and the bit loop shifts in zeros.
    const uint32_t findings = static_cast<uint32_t>(finding(result));
    const int32_t code = fileCode(result);
    // Subtracting 1 clears the lowest set bit in the overlap, so something is left only when two
    // or more bits are set: 6144 & 6143 is 4096, while 4096 & 4095 is 0. With no findings the
    // result is 0 too.
    const bool several = (findings & (findings - 1)) != 0;
    Company company{several, known.fileRead};
    // Overrides what the host said, as the result itself proves the read: a file code comes from
    // working on the file, and change adds findings together only after counting its lines. So
    // 4096 plus 16 from change says that the old line is not in the file, even with fileRead
    // unset.
    if (several || code != 0) company.fileRead = true;
    // Runs from the top bit down to 256, which puts the largest finding first. The bits below 256
    // belong to the file code and are left to fileCodePart().
    for (uint32_t bit = 0x80000000u; bit >= 0x100u; bit >>= 1) {
        if ((findings & bit) == 0) continue;
        const auto value = static_cast<int32_t>(bit);
        const Text text = findingText(operation, value, company);
        parts.push_back(partOrUnknown(value, Source::kFinding, text, operation));
    }
    // Change and delete return a reader's failure alone, without a finding.
    const bool readerPossible = operation == Operation::kAdd || findings == 0;
    // The code follows the findings. Add settles its finding before the file is read, so a
    // reader's failure can stand beside it, and readerPossible stays true for add.
    if (code != 0) parts.push_back(fileCodePart(code, readerPossible, known.copyCommandRan));
}

}  // namespace

std::vector<ResultPart> decode(Operation operation, int32_t result, const Known& known) {
    std::vector<ResultPart> parts;
    // Without this case a lookup or an edit would find no bit set and return an empty list, which
    // breaks the promise of at least one part.
    if (result == 0) {
        parts.push_back({0, Source::kOperation, Outcome::kDone, zeroText(operation)});
        return parts;
    }
    switch (operation) {
        case Operation::kQuery:
        case Operation::kVerify: decodeConditions(operation, result, parts); break;
        case Operation::kGen: {
            const Text text = genText(static_cast<GenResult>(result));
            parts.push_back(partOrUnknown(result, Source::kOperation, text, operation));
            break;
        }
        case Operation::kAdd:
        case Operation::kChange:
        case Operation::kDelete: decodeEdit(operation, result, known, parts); break;
    }
    return parts;
}

Outcome outcomeOf(const std::vector<ResultPart>& parts) {
    // Starts from the best outcome, so an empty list would count as done. The comparison relies on
    // the order in which Outcome declares its values: a done finding with a failed file code gives
    // kFailed.
    Outcome worst = Outcome::kDone;
    for (const ResultPart& part : parts) {
        if (part.outcome > worst) worst = part.outcome;
    }
    return worst;
}

// These names are also the input that operationFromName() accepts, so changing one changes what
// can be parsed.
const char* operationName(Operation operation) {
    switch (operation) {
        case Operation::kQuery: return "query";
        case Operation::kGen: return "gen";
        case Operation::kVerify: return "verify";
        case Operation::kAdd: return "add";
        case Operation::kChange: return "change";
        case Operation::kDelete: return "delete";
    }
    return "";
}

const char* sourceName(Source source) {
    switch (source) {
        case Source::kOperation: return "operation";
        case Source::kFinding: return "finding";
        case Source::kReader: return "reader";
        case Source::kWriter: return "writer";
        case Source::kCopyCommand: return "copy-command";
        case Source::kReaderOrCopyCommand: return "reader-or-copy-command";
        case Source::kUnknown: return "unknown";
    }
    return "";
}

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::kDone: return "done";
        case Outcome::kRefused: return "refused";
        case Outcome::kFailed: return "failed";
    }
    return "";
}

// Matches the exact lower-case name, and leaves *operation untouched when it returns false.
bool operationFromName(const std::string& name, Operation* operation) {
    // A new operation has to be added to this list by hand; unlike in the switches, the compiler
    // does not notice one that is missing.
    for (Operation candidate : {Operation::kQuery, Operation::kGen, Operation::kVerify, Operation::kAdd,
                                Operation::kChange, Operation::kDelete}) {
        if (name == operationName(candidate)) {
            *operation = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace caproiftcp::text
