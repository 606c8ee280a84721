// Human output. Every text that may come from outside qeltcp (lines of
// /etc/services, file and user names, the copy command's words, command
// lines of other processes, what the resolver answers) is shown with its
// control bytes escaped (common/shown_text.h); qeltcp's own words have none.
#include "human_output.h"

#include "common/shown_text.h"

namespace qeltcp {
namespace {

using caproiftcp::text::outcomeName;

// Turns reports into indented text for people, a heading line first and the details beneath. The
// human... functions share no state: they build a string from the helpers here and return it, and
// printing is left to the caller. wrapped() escapes its text itself, so callers hand it raw text,
// while text added to a line directly goes through shown() first. The prefix given to wrapped() is
// not escaped and has to be plain words already.
std::string shown(const std::string& text) { return caproiftcp::escapedControls(text); }

constexpr std::size_t kWidth = 78;

// Words of `text` in lines of at most kWidth columns, the first behind
// `first`, the others behind as many blanks.
std::string wrapped(const std::string& first, const std::string& rawText) {
    // Escaping comes before the split into words, so that the width is counted on what is printed:
    // an escape takes more columns than the control byte it stands for.
    const std::string text = shown(rawText);
    const std::string indent(first.size(), ' ');
    std::string out = first;
    std::size_t column = first.size();
    std::size_t at = 0;
    bool lineStart = true;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the blank before the word. At column 70 a word of 7 still fits (70 + 1 + 7 =
        // 78) and one of 8 goes to the next line. Without the lineStart test a word longer than
        // the line would leave an empty indented line before it; as it is, it stands whole on a
        // line of its own and runs past the width.
        if (!lineStart && column + 1 + word.size() > kWidth) {
            out += "\n" + indent;
            column = indent.size();
            lineStart = true;
        }
        // No blank at a line start, since `first` and the indent bring their own spacing.
        if (!lineStart) out += ' ', ++column;
        out += word;
        column += word.size();
        lineStart = false;
        // Steps over the blank. After the last word `at` is one past the size, which ends the
        // loop. Two blanks in a row give an empty word between them, so both are kept.
        at = end + 1;
    }
    return out + "\n";
}

// The variant holds a string or an int64_t and nothing else, so std::get cannot throw once the
// string is ruled out.
std::string fieldValue(const Field& field) {
    if (const auto* text = std::get_if<std::string>(&field.value)) return shown(*text);
    return std::to_string(std::get<int64_t>(field.value));
}

// Words, number and verdict stand on one unwrapped line. For the words "delete" and "qelcdb1", a
// dry run, result 0 and installWouldFail it reads "delete qelcdb1 (dry run): result 0 (done in
// memory; the install would fail)".
std::string heading(const CallReport& report) {
    std::string words;
    for (const std::string& word : report.words) words += (words.empty() ? "" : " ") + shown(word);
    if (report.dryRun) words += " (dry run)";
    // The edit in memory did what it should; the install it leads to would not.
    const std::string outcome =
        report.installWouldFail ? "done in memory; the install would fail" : outcomeName(report.outcome());
    return words + ": result " + std::to_string(report.result) + " (" + outcome + ")\n";
}

std::string diffText(const std::vector<DiffHunk>& hunks, const std::string& file = kServicesPath) {
    // No hunks means that the texts compared are equal, which is said in words rather than left
    // out. A caller that wants silence then must not call this.
    if (hunks.empty()) return "  " + file + ": unchanged\n";
    std::string out = "  " + file + ":\n";
    for (const DiffHunk& hunk : hunks) {
        out += "    " + hunkHeading(hunk) + "\n";
        for (const std::string& line : hunk.removed) out += "    -" + shown(line) + "\n";
        for (const std::string& line : hunk.added) out += "    +" + shown(line) + "\n";
    }
    return out;
}

std::string noticesText(const std::vector<Notice>& notices) {
    std::string out;
    for (const Notice& notice : notices) {
        out += wrapped("  note: ", notice.text);
        // The command is not wrapped, so that it stays one line to copy, however long.
        if (!notice.command.empty()) out += "        " + shown(notice.command) + "\n";
    }
    return out;
}

std::string entryText(const EntryLine& line) {
    return "line " + std::to_string(line.number) + (line.commentedOut ? " (commented out)" : "") + ": " +
           shown(line.text);
}

// How a status reads at the head of an ending.
std::string statusWords(Status status) {
    // Without a default label the compiler can warn when a Status is added and not handled here.
    // The return after the switch serves a value outside the enumeration.
    switch (status) {
        case Status::kDone: return "done";
        case Status::kAlready: return "already so";
        case Status::kRefused: return "refused";
        case Status::kRetry: return "not done; try again later";
        case Status::kUsage: return "bad command line";
        case Status::kBroken: return "failed";
    }
    return "failed";
}

// `subject` must be escaped already. No newline is added, because humanSetup() may still put the
// step it stopped at on the same line.
std::string endingHeading(const Ending& end, const std::string& subject) {
    std::string out = subject + (end.dryRun ? " (dry run)" : "") + ": " + statusWords(end.status);
    return out;
}

std::string joinedWords(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + shown(word);
    return out;
}

}  // namespace

// A text that fills its column still gets a blank, so that neighbours never run together:
// "INSTANCE" in 10 columns gets two blanks, a text of ten letters gets one and pushes the rest of
// its row right by one.
std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string wrappedLine(const std::string& first, const std::string& text) { return wrapped(first, text); }

std::string humanEnding(const Ending& end) {
    // The status alone does not bring out a heading: with no message and no notice there is
    // nothing here that the call reports have not shown.
    if (end.message.empty() && end.notices.empty()) return "";
    std::string out = endingHeading(end, joinedWords(end.words)) + "\n";
    if (!end.message.empty()) out += wrapped("  ", end.message);
    return out + noticesText(end.notices);
}

std::string humanCall(const CallReport& report) {
    std::string out = heading(report);
    // One line a part, whatever its length, so that scripts can pick it.
    for (const caproiftcp::text::ResultPart& part : report.parts) {
        out += "  " + std::to_string(part.value) + ": " + shown(part.text) + "\n";
    }
    for (const std::string& line : report.copyCommandOutput) out += "  copy command: " + shown(line) + "\n";
    // Only the origin of the nodes is told, and only when there are nodes. The test of the
    // optional must come first, since the list is read through it.
    if (report.rangeList && !report.rangeList->empty()) {
        out += wrapped("  range list: ", report.rangeOrigin);
    }
    for (const Field& field : report.written) {
        out += "  " + shown(field.name) + ": " + fieldValue(field) + "\n";
    }
    // A missing diff prints nothing, while a diff without hunks prints "unchanged".
    if (report.diff) out += diffText(*report.diff);
    out += noticesText(report.notices);
    for (const std::string& line : report.trace) out += "  trace: " + shown(line) + "\n";
    return out;
}

std::string humanShow(const ShowReport& report) {
    // found() goes by the ports that the database answers, not by the lines, so "not registered"
    // may well stand above a list of lines.
    std::string out =
        "show " + shown(report.serviceName) + ": " + (report.found() ? "registered" : "not registered") + "\n";
    if (report.lines.empty()) {
        out += "  /etc/services: no line of this name\n";
    } else {
        out += "  /etc/services:\n";
        for (const SeenLine& line : report.lines) {
            out += "    " + entryText(line.entry) + "\n";
            if (line.unseen) out += wrapped("      not registered: ", *line.unseen);
        }
    }
    // Only a missing port reads "none"; a port 0 would be printed as 0.
    const auto port = [](const std::optional<uint32_t>& p) { return p ? std::to_string(*p) : std::string("none"); };
    out += "  services database: tcp " + port(report.tcpPort) + ", udp " + port(report.udpPort) + "\n";
    return out + noticesText(report.end.notices);
}

std::string humanList(const ListReport& report) {
    const std::size_t count = report.lines.size();
    std::string out =
        "list: " + std::to_string(count) + (count == 1 ? " instance line" : " instance lines") + " in /etc/services\n";
    if (count == 0) return out;
    out += "  " + padded("INSTANCE", 10) + padded("SERVICE", 16) + padded("PORT", 7) + "LINE\n";
    for (const ListReport::Line& listed : report.lines) {
        const EntryLine& line = listed.line.entry;
        // The widths 10, 16 and 7 must match those of the table head above. Names are escaped
        // before they are padded, so that the padding counts the printed form.
        out += "  " + padded(shown(listed.instanceName), 10) + padded(shown(line.name), 16) +
               padded(std::to_string(portOf(line)), 7) + std::to_string(line.number) +
               (line.commentedOut ? "  commented out" : "") + "\n";
        if (listed.line.unseen) out += wrapped("    not registered: ", *listed.line.unseen);
    }
    return out + noticesText(report.end.notices);
}

std::string humanDoctor(const DoctorReport& report) {
    std::size_t faults = 0;
    std::size_t warnings = 0;
    // The checks are gathered apart, because the heading in front of them needs the totals, which
    // are known only after the loop.
    std::string lines;
    for (const Check& check : report.checks) {
        faults += check.verdict == Verdict::kFault ? 1 : 0;
        warnings += check.verdict == Verdict::kWarning ? 1 : 0;
        const std::string verdict = check.verdict == Verdict::kFault ? "FAULT" : verdictName(check.verdict);
        lines += wrapped("  " + padded(verdict, 8), check.name + ": " + check.text);
        // The same ten columns as in front of the check, then "fix: ", so that the remedy starts
        // where the check's text does.
        if (!check.fix.empty()) lines += wrapped("  " + std::string(8, ' ') + "fix: ", check.fix);
    }
    const auto count = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    // One fault and two warnings read "1 fault, 2 warnings"; "all is well" needs both counts to be
    // zero.
    return "doctor: " +
           (faults + warnings == 0 ? std::string("all is well")
                                   : count(faults, "fault") + ", " + count(warnings, "warning")) +
           "\n" + lines;
}

std::string humanSetup(const SetupReport& report) {
    std::string out = endingHeading(report.end, "setup " + shown(report.instanceName));
    if (!report.stoppedAt.empty()) out += " at " + shown(report.stoppedAt);
    out += "\n";
    if (!report.end.message.empty()) out += wrapped("  ", report.end.message);
    if (report.line) {
        // Under a dry run the line is only what the file would hold, so the wording must not claim
        // that it is there.
        out += std::string(report.end.dryRun ? "  would be in" : "  now in") + " /etc/services, " +
               entryText(*report.line) + "\n";
    }
    out += noticesText(report.end.notices);
    return out;
}

// One line an instance reached, then the whole file's diff.
std::string humanApply(const ApplyReport& report) {
    std::string out = endingHeading(report.end, "apply " + shown(report.file)) + "\n";
    for (const AppliedInstance& item : report.instances) {
        std::string line = shown(item.instanceName) + ": " + item.action + ", " + statusWords(item.status);
        // After a step that leaves the instance without a line, name and port are empty and the
        // text ends with the status. Otherwise it goes on, as in "; qelcdb1 on port 3200".
        if (!item.serviceName.empty()) line += "; " + shown(item.serviceName);
        if (item.port) line += " on port " + std::to_string(*item.port);
        out += "  " + line + "\n";
    }
    if (!report.end.message.empty()) out += wrapped("  ", report.end.message);
    // With neither a change nor a hunk the diff is left out, so an apply that found everything in
    // place prints no "unchanged" line.
    if (report.end.changed || !report.diff.empty()) out += diffText(report.diff);
    return out + noticesText(report.end.notices);
}

std::string humanRecover(const RecoverReport& report) {
    std::string out = endingHeading(report.end, joinedWords(report.end.words)) + "\n";
    if (!report.end.message.empty()) out += wrapped("  ", report.end.message);
    for (const RecoverReport::Line& line : report.lines) {
        // Put together raw, since wrapped() below escapes the whole of it.
        std::string text = line.entry.name + " " + std::to_string(portOf(line.entry)) + "/tcp (" + line.instanceName +
                           "), line " + std::to_string(line.entry.number) + " of " + line.file;
        if (!line.reason.empty()) text += ": " + line.reason;
        // "not tried", the longest outcome, has nine letters, so ten columns line them all up.
        out += wrapped("  " + padded(line.outcome, 10), text);
    }
    return out + noticesText(report.end.notices);
}

std::string humanReserve(const ReserveReport& report) {
    std::string out = endingHeading(report.end, joinedWords(report.end.words)) + "\n";
    if (!report.end.message.empty()) out += wrapped("  ", report.end.message);
    // Without an earlier drop-in the diff is taken against an empty text, so that all of the new
    // one shows as added.
    if (!report.after.empty()) out += diffText(diffTexts(report.before.value_or(""), report.after), report.dropIn);
    out += "  instance ports: " + (report.instancePorts.empty() ? "none" : report.instancePorts) + "\n";
    const auto list = [](const std::string& ports) { return ports.empty() ? std::string("none") : ports; };
    // "3200" before and "3200,3300" after reads "3200 -> 3200,3300"; two equal lists read "3200
    // (unchanged)", two empty ones "none (unchanged)".
    out += wrapped("  reserved ports: ",
                   list(report.reservedBefore) + (report.reservedAfter == report.reservedBefore
                                                      ? " (unchanged)"
                                                      : std::string(" -> ") + list(report.reservedAfter)));
    return out + noticesText(report.end.notices);
}

}  // namespace qeltcp
