// The real services files of several systems that some tests read (never
// change): a folder beside the checkout, ../shared/data/services, or the
// one that the CMake variable QELTEST_SERVICES_DATA names. A clone without
// it skips those tests with one line that says so (QELTEST_NEED).
#ifndef QELTEST_SERVICES_DATA_H
#define QELTEST_SERVICES_DATA_H

#include <string>
#include <vector>

#include "requirements.h"

namespace qeltest {

bool servicesDataPresent();
// Why a test that needs the folder did not run, in one line.
std::string servicesDataMissing();
// The path of one file of the folder ("debian-netbase.services").
std::string servicesDataPath(const std::string& name);
// The names of the folder's "*.services" files, sorted.
std::vector<std::string> servicesDataFiles();

}  // namespace qeltest

// Goes on only where the folder is there (see QELTEST_NEED).
#define QELTEST_NEED_SERVICES_DATA() QELTEST_NEED(::qeltest::servicesDataPresent(), ::qeltest::servicesDataMissing())

#endif
