/*
 * Passes a re-read's start and check to the list looked up at that call; without a list, start
 * does nothing and check answers 3, the device counting as gone.
 */
#include "live/links/comeback_device_reads_on_device_list.h"

#include "devices/records/robots_list.h"

namespace vz {

void comeback_device_reads_on_device_list::start(int32_t address, int64_t) {
  if (trobots_list* list = list_()) list->comeback_reread_start(address);
}

int32_t comeback_device_reads_on_device_list::check(int32_t address) {
  trobots_list* list = list_();
  return list ? list->comeback_reread_check(address) : 3;
}

}  // namespace vz
