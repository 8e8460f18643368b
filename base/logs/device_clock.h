// Device time counts (32-bit milliseconds since a moment of the modem's own) turned into
// the PC's date-time. The base follows the PC clock: a converted time two seconds or more
// away from now moves the base so that the count maps onto now.
#pragma once

#include <cstdint>
#include <functional>

namespace vz {

class tdevice_timestamp {
 public:
  double to_datetime(uint32_t count) const;  // day-based date-time
  void sync(uint32_t count);

  double base = 0;  // date-time of device count 0
  std::function<double()> now;  // day-based; the local clock when empty
};

tdevice_timestamp& device_clock();

}  // namespace vz
