// How each reason the copy command gives on standard error begins. qeltcp
// takes the prefix off to quote a reason within a sentence of its own.
#ifndef CAPROIFTCP_COPY_REPORT_H
#define CAPROIFTCP_COPY_REPORT_H

#define CAPROIFTCP_COPY_REPORT_PREFIX "qelcacpy: "

namespace caproiftcp {

inline constexpr const char kCopyReportPrefix[] = CAPROIFTCP_COPY_REPORT_PREFIX;

}  // namespace caproiftcp

#endif
