// Short random waits, so that runs that collided do not collide again in
// step.
#ifndef QELTCP_RANDOM_WAIT_H
#define QELTCP_RANDOM_WAIT_H

#include <chrono>

namespace qeltcp {

// A time from `low` to `high`, uniformly at random.
std::chrono::milliseconds randomWait(std::chrono::milliseconds low, std::chrono::milliseconds high);

}  // namespace qeltcp

#endif
