// The checks of the fuzz targets: a property that fails ends the program
// with a message, so that libFuzzer keeps the input as a finding and a
// replay run fails.
#ifndef QELFUZZ_FUZZ_CHECK_H
#define QELFUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                         \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

#endif
