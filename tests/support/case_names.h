// Names for the cases of parameterised tests, made from the titles that the
// tables give them, so that a table says each case's purpose once:
//
//     const Taken kTakenCases[] = {{"a link to a FIFO", ...}, ...};
//     INSTANTIATE_TEST_SUITE_P(, TakenTest, testing::ValuesIn(kTakenCases), ByTitle());
//
// runs that case as TakenTest.AnythingAtANameMakesItTaken/ALinkToAFIFO, which
// --gtest_filter can pick out. Two titles that give one name make the
// program fail at its start. Where the cases are declared,
//
//     using qeltest::cases::operator<<;
//
// has gtest show a case by its title.
#ifndef QELTEST_CASE_NAMES_H
#define QELTEST_CASE_NAMES_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

namespace qeltest {

// "a link to a FIFO" -> "ALinkToAFIFO": every word capitalised, and all but
// letters and digits left out.
inline std::string caseName(std::string_view title) {
    std::string name;
    bool wordStart = true;
    for (const char c : title) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (c == '\'') continue;  // "the file's line": TheFilesLine
        if (!letter && !digit) {
            wordStart = true;
            continue;
        }
        name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        wordStart = false;
    }
    return name;
}

// The name generator for cases that have a `title`.
struct ByTitle {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return caseName(info.param.title);
    }
};

// The same for testing::Combine of such cases: the names joined by "_".
struct ByTitles {
    template <typename... Cases>
    std::string operator()(const testing::TestParamInfo<std::tuple<Cases...>>& info) const {
        return std::apply(
            [](const auto& first, const auto&... rest) {
                return (caseName(first.title) + ... + ("_" + caseName(rest.title)));
            },
            info.param);
    }
};

namespace cases {

// A case prints as its title wherever gtest shows a case's parameter (in
// --gtest_list_tests, and with each failure), which it would otherwise show
// as its bytes, padding included.
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(out << c.title) {
    return out << c.title;
}

}  // namespace cases
}  // namespace qeltest

#endif
