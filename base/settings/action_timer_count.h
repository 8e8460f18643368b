// The number of action timers, shared by the timers and by the settings that override them.
#pragma once

#include <cstdint>

namespace vz {

constexpr int32_t kActionTimerCount = 8;

}  // namespace vz
