// Where the latest exception of the calling thread was raised, recorded at the throw (see
// crash_log.h for why there).
#pragma once

#include <cstdint>
#include <vector>

namespace vz {

struct crash_frames {
  uintptr_t raised_at = 0;
  std::vector<uintptr_t> frames;  // return addresses, innermost first, outermost call last
};
crash_frames last_throw_frames();

}  // namespace vz
