/*
 * Passes the list's device at an address from 0 to 255 to the opener.
 */
#include "map/links/map_firmware_opener_on_device_list.h"

namespace vz {

void map_firmware_opener_on_device_list::open_for_device(int32_t address) {
  trobots_list* list = list_();
  if (list && address >= 0 && address <= 255) open_(list->device(address));
}

}  // namespace vz
