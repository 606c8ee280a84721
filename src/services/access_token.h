// The copy command's access token: from QEL_COPY_ACCESS_TOKEN, or, when that
// is unset, from the first line of the token file. It is never logged.
#ifndef CAPROIFTCP_ACCESS_TOKEN_H
#define CAPROIFTCP_ACCESS_TOKEN_H

#include <cstddef>

#include "common/token_form.h"

namespace caproiftcp {

inline constexpr std::size_t kTokenBufferSize = kTokenLength + 1;

// Whether a valid token was found; if so, `token` holds it, terminated.
// The caller wipes the buffer when done with it.
bool fetchAccessToken(char (&token)[kTokenBufferSize]);

}  // namespace caproiftcp

#endif
