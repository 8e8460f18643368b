// The number of shared action timers, which the timers and the settings file both size
// their tables by.
#pragma once

#include <cstdint>

namespace vz {

constexpr int32_t kActionTimerCount = 8;

}  // namespace vz
