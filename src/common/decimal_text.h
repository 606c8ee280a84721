// The value of a number written in decimal, at compile time: where a limit
// is given both as text (for messages put together from literals) and as a
// number, the owner checks that the two agree.
#ifndef CAPROIFTCP_DECIMAL_TEXT_H
#define CAPROIFTCP_DECIMAL_TEXT_H

namespace caproiftcp {

constexpr long decimalValue(const char* digits) {
    long value = 0;
    while (*digits != '\0') value = value * 10 + (*digits++ - '0');
    return value;
}

}  // namespace caproiftcp

#endif
