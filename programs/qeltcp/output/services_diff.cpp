// A line diff of two texts. An edit changes a line or two of a file of
// thousands, so the texts are first compared byte for byte from both ends
// (memcmp, a block at a time), and only the lines in between are split and
// searched, by the greedy shortest-edit-script search (Myers, 1986), which
// costs time in proportion to those lines times the number of changed
// ones. Beyond kMaxEdits changed lines the search gives up and the
// differing middle is shown as removed and added whole.
#include "services_diff.h"

#include <algorithm>
#include <cstring>

#include "common/byte_runs.h"
#include "text_file.h"

namespace qeltcp {
namespace {

enum class Step { kKeep, kRemove, kAdd };

using Lines = std::vector<std::string_view>;

constexpr std::ptrdiff_t kMaxEdits = 256;

// The text as its lines see it: with a newline after a last line that has
// none, so that the ends of both texts compare as lines do.
class LineText {
public:
    explicit LineText(std::string_view bytes) : bytes_(bytes), newlineAdded_(!bytes.empty() && bytes.back() != '\n') {}

    std::size_t size() const { return bytes_.size() + (newlineAdded_ ? 1 : 0); }
    char at(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : '\n'; }
    std::string_view bytes() const { return bytes_; }

    // The bytes from `from` to `to`, without the added newline.
    std::string_view slice(std::size_t from, std::size_t to) const {
        from = std::min(from, bytes_.size());
        return bytes_.substr(from, std::min(to, bytes_.size()) - from);
    }

    // How many lines end before `at`.
    std::size_t linesBefore(std::size_t at) const;

private:
    std::string_view bytes_;
    bool newlineAdded_;
};

std::size_t commonPrefix(const LineText& a, const LineText& b) {
    const std::size_t real = std::min(a.bytes().size(), b.bytes().size());
    std::size_t same = caproiftcp::sameForward(a.bytes().data(), b.bytes().data(), real);
    // Past the shorter text's bytes only its added newline can still match.
    while (same < a.size() && same < b.size() && a.at(same) == b.at(same)) ++same;
    return same;
}

// The bytes that a and b share at their ends, within the last `limitA` and
// `limitB` bytes.
std::size_t commonSuffix(const LineText& a, const LineText& b, std::size_t limitA, std::size_t limitB) {
    const std::size_t limit = std::min(limitA, limitB);
    std::size_t same = 0;
    // An added newline is the last byte of its text, and compared on its own.
    const auto added = [&same](const LineText& t) { return t.size() - same > t.bytes().size(); };
    while (same < limit && (added(a) || added(b))) {
        if (a.at(a.size() - 1 - same) != b.at(b.size() - 1 - same)) return same;
        ++same;
    }
    const char* aEnd = a.bytes().data() + (a.size() - same);
    const char* bEnd = b.bytes().data() + (b.size() - same);
    return same + caproiftcp::sameBackward(aEnd, bEnd, limit - same);
}

std::size_t LineText::linesBefore(std::size_t at) const {
    std::size_t count = at > bytes_.size() ? 1 : 0;  // the added newline
    const char* next = bytes_.data();
    const char* const end = next + std::min(at, bytes_.size());
    while ((next = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)))) !=
           nullptr) {
        ++count;
        ++next;
    }
    return count;
}

// The furthest x on each diagonal k from -d to d after d edits: one slice of
// the search for each d, so that memory grows with the edits, not the file.
struct Reach {
    std::vector<std::ptrdiff_t> x;

    std::ptrdiff_t at(std::ptrdiff_t d, std::ptrdiff_t k) const { return x[static_cast<std::size_t>(k + d)]; }
};

Reach sliceOf(const std::vector<std::ptrdiff_t>& v, std::ptrdiff_t offset, std::ptrdiff_t d) {
    return {{v.begin() + offset - d, v.begin() + offset + d + 1}};
}

// The furthest-reaching paths after each number of edits, kept so that
// the script can be read back from the end.
std::vector<Reach> searchPaths(const Lines& a, const Lines& b) {
    const auto n = static_cast<std::ptrdiff_t>(a.size());
    const auto m = static_cast<std::ptrdiff_t>(b.size());
    const std::ptrdiff_t offset = n + m + 1;
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * offset + 1), 0);
    const auto slot = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return v[static_cast<std::size_t>(offset + k)]; };
    std::vector<Reach> trace;
    for (std::ptrdiff_t d = 0; d <= n + m && d <= kMaxEdits; ++d) {
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && slot(k - 1) < slot(k + 1));
            std::ptrdiff_t x = down ? slot(k + 1) : slot(k - 1) + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x, ++y;
            }
            slot(k) = x;
            if (x >= n && y >= m) {
                trace.push_back(sliceOf(v, offset, d));
                return trace;
            }
        }
        trace.push_back(sliceOf(v, offset, d));
    }
    return {};  // too many changes to search
}

std::vector<Step> replaceAll(const Lines& a, const Lines& b) {
    std::vector<Step> steps(a.size(), Step::kRemove);
    steps.insert(steps.end(), b.size(), Step::kAdd);
    return steps;
}

std::vector<Step> editScript(const Lines& a, const Lines& b) {
    const std::vector<Reach> trace = searchPaths(a, b);
    if (trace.empty()) return replaceAll(a, b);
    std::vector<Step> steps;
    auto x = static_cast<std::ptrdiff_t>(a.size());
    auto y = static_cast<std::ptrdiff_t>(b.size());
    for (auto d = static_cast<std::ptrdiff_t>(trace.size()) - 1; d > 0; --d) {
        const Reach& before = trace[static_cast<std::size_t>(d - 1)];
        const std::ptrdiff_t k = x - y;
        const bool down = k == -d || (k != d && before.at(d - 1, k - 1) < before.at(d - 1, k + 1));
        const std::ptrdiff_t prevK = down ? k + 1 : k - 1;
        const std::ptrdiff_t prevX = before.at(d - 1, prevK);
        const std::ptrdiff_t prevY = prevX - prevK;
        for (; x > prevX && y > prevY; --x, --y) steps.push_back(Step::kKeep);
        steps.push_back(down ? Step::kAdd : Step::kRemove);
        x = prevX;
        y = prevY;
    }
    for (; x > 0 && y > 0; --x, --y) steps.push_back(Step::kKeep);
    return {steps.rbegin(), steps.rend()};
}

std::string range(std::size_t line, std::size_t count) {
    if (count == 1) return std::to_string(line);
    return std::to_string(line) + "," + std::to_string(count);
}

// The lines that differ: those of each text between the whole lines that
// both begin with and the whole lines that both end with, taken after them.
struct Middle {
    std::size_t headLines = 0;
    Lines before;
    Lines after;
};

bool startsLine(const LineText& text, std::size_t at) { return at == 0 || text.at(at - 1) == '\n'; }

Middle middleOf(const LineText& a, const LineText& b) {
    // Back to the start of the line that holds the first difference.
    std::size_t head = commonPrefix(a, b);
    while (head > 0 && a.at(head - 1) != '\n') --head;
    // Forward to a line's start on both sides; within the shared bytes the
    // newlines lie at the same places.
    std::size_t tail = commonSuffix(a, b, a.size() - head, b.size() - head);
    while (tail > 0 && !(startsLine(a, a.size() - tail) && startsLine(b, b.size() - tail))) --tail;
    return {a.linesBefore(head), lineViews(a.slice(head, a.size() - tail)), lineViews(b.slice(head, b.size() - tail))};
}

}  // namespace

std::vector<DiffHunk> diffTexts(std::string_view before, std::string_view after) {
    const LineText a(before);
    const LineText b(after);
    const Middle middle = middleOf(a, b);
    const Lines& removedSide = middle.before;
    const Lines& addedSide = middle.after;
    std::vector<DiffHunk> hunks;
    std::size_t i = 0;  // lines of the middle of `before` passed
    std::size_t j = 0;  // and of `after`
    bool open = false;
    for (Step step : editScript(removedSide, addedSide)) {
        if (step == Step::kKeep) {
            open = false;
            ++i, ++j;
            continue;
        }
        if (!open) hunks.push_back({middle.headLines + i, middle.headLines + j, {}, {}});
        open = true;
        if (step == Step::kRemove) {
            hunks.back().removed.emplace_back(removedSide[i++]);
        } else {
            hunks.back().added.emplace_back(addedSide[j++]);
        }
    }
    // A side with lines starts at the line after those passed.
    for (DiffHunk& hunk : hunks) {
        if (!hunk.removed.empty()) ++hunk.beforeLine;
        if (!hunk.added.empty()) ++hunk.afterLine;
    }
    return hunks;
}

std::string hunkHeading(const DiffHunk& hunk) {
    return "@@ -" + range(hunk.beforeLine, hunk.removed.size()) + " +" + range(hunk.afterLine, hunk.added.size()) +
           " @@";
}

}  // namespace qeltcp
