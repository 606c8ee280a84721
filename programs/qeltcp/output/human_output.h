// Reports as people read them: a heading with the result and its verdict,
// then the decoded parts, the fields written, the diff and the notes,
// indented beneath.
#ifndef QELTCP_HUMAN_OUTPUT_H
#define QELTCP_HUMAN_OUTPUT_H

#include <cstddef>
#include <string>

#include "report.h"

namespace qeltcp {

std::string humanCall(const CallReport& report);
// `text` and blanks up to `width` columns, one blank at least.
std::string padded(const std::string& text, std::size_t width);
// Words in lines of at most 78 columns, the first behind `first`, the
// others indented as far.
std::string wrappedLine(const std::string& first, const std::string& text);
// Empty when the reports before it said everything.
std::string humanEnding(const Ending& end);
std::string humanShow(const ShowReport& report);
std::string humanSetup(const SetupReport& report);
std::string humanApply(const ApplyReport& report);

std::string humanList(const ListReport& report);

std::string humanDoctor(const DoctorReport& report);

std::string humanRecover(const RecoverReport& report);

std::string humanReserve(const ReserveReport& report);

}  // namespace qeltcp

#endif
