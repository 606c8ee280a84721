// The names of the verdicts.
#include "check.h"

namespace qeltcp {

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kOk: return "ok";
        case Verdict::kWarning: return "warning";
        case Verdict::kFault: return "fault";
    }
    return "fault";
}

}  // namespace qeltcp
