// The line diff as it was, by the greedy shortest-edit-script search
// (Myers, 1986) over the lines between the shared first and last ones.
#include "line_diff_baseline.h"

#include <cstdint>
#include <utility>

namespace qelbench::baseline {

using qeltcp::DiffHunk;

namespace {

enum class Step { kKeep, kRemove, kAdd };

using Lines = std::vector<std::string>;

constexpr std::ptrdiff_t kMaxEdits = 256;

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
    const auto line = [](const Lines& lines, std::ptrdiff_t i) -> const std::string& {
        return lines[static_cast<std::size_t>(i)];
    };
    std::vector<Reach> trace;
    for (std::ptrdiff_t d = 0; d <= n + m && d <= kMaxEdits; ++d) {
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && slot(k - 1) < slot(k + 1));
            std::ptrdiff_t x = down ? slot(k + 1) : slot(k - 1) + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && line(a, x) == line(b, y)) ++x, ++y;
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

// How many first and last lines the two sides share; only the middle
// between them needs searching.
std::pair<std::size_t, std::size_t> sharedEnds(const Lines& before, const Lines& after) {
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    return {head, tail};
}

Lines middle(const Lines& lines, std::size_t head, std::size_t tail) {
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(head), lines.end() - static_cast<std::ptrdiff_t>(tail));
}

}  // namespace

std::vector<DiffHunk> diffLines(const Lines& before, const Lines& after) {
    const auto [head, tail] = sharedEnds(before, after);
    std::vector<DiffHunk> hunks;
    std::size_t i = head;  // lines of `before` passed
    std::size_t j = head;  // lines of `after` passed
    bool open = false;
    for (Step step : editScript(middle(before, head, tail), middle(after, head, tail))) {
        if (step == Step::kKeep) {
            open = false;
            ++i, ++j;
            continue;
        }
        if (!open) hunks.push_back({i, j, {}, {}});
        open = true;
        if (step == Step::kRemove) {
            hunks.back().removed.push_back(before[i++]);
        } else {
            hunks.back().added.push_back(after[j++]);
        }
    }
    // A side with lines starts at the line after those passed.
    for (DiffHunk& hunk : hunks) {
        if (!hunk.removed.empty()) ++hunk.beforeLine;
        if (!hunk.added.empty()) ++hunk.afterLine;
    }
    return hunks;
}

}  // namespace qelbench::baseline
