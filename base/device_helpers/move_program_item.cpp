/*
 * Puts a program step into its starting state; the 255 bytes of rest keep their contents.
 */
#include "base/device_helpers/move_program_item.h"

#include <cstring>

namespace vz {

namespace {
constexpr size_t kItemClearedBytes = 45;
constexpr float kDefaultValue = 0.5f;
}  // namespace

void waypoint_init(tmove_program_item& item) {
  std::memset(&item, 0, kItemClearedBytes);
  item.value = kDefaultValue;
}

}  // namespace vz
