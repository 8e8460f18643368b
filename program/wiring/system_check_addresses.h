// What the map window's alarm popup reads of the periodic system check.
#pragma once

#include <cstdint>
#include <vector>

namespace vz {

// The addresses the last system check found on more than one unit (up to four).
std::vector<int32_t> system_check_duplicated_addresses();

}  // namespace vz
