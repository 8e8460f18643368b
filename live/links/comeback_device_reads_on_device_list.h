// The re-reads of devices found again, on the device list's records.
#pragma once

#include <cstdint>

#include "live/trackers/comeback.h"

namespace vz {

class trobots_list;

// The re-reads on the device list's records. The list is looked up at every call: the
// trackers run before it is made, and until then a device counts as gone.
class comeback_device_reads_on_device_list final : public comeback_device_reads {
 public:
  explicit comeback_device_reads_on_device_list(trobots_list* (*list)()) : list_(list) {}
  void start(int32_t address, int64_t now_ms) override;
  int32_t check(int32_t address) override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
