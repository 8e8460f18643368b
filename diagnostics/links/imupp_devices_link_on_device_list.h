// The device list as the IMU log window sees it: which units are IMU builds, and the flags
// the log keeps per device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/records/robots_list.h"
#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/imupp_links.h"

namespace vz {

class trobot_vodudoduz_parameters;

// The list, looked up at every call (the program's unless a test hands its own).
using imupp_list_getter = trobots_list* (*)();

// The device records and the device list. The gyroscope-calibrated flag is the record's own
// (set at creation from a calibration younger than a day, and by every calibration since),
// so a restart shows what was calibrated earlier that day. The other flags the IMU log keeps
// per device (samples seen, IMU data seen, search inclusion) live here.
class imupp_devices_link_on_device_list final : public imupp_devices_link {
 public:
  explicit imupp_devices_link_on_device_list(imupp_list_getter list = &robots_list) : list_(list) {}
  bool list_exists() override { return list_() != nullptr; }
  bool device_exists(int32_t address) override { return record(address) != nullptr; }
  tvector_3d gyro_zero(int32_t address) override;
  bool set_has_samples(int32_t address) override;
  void clear_has_samples(int32_t address) override { flags_of(address).has_samples = false; }
  std::vector<imupp_device_view> devices() override;
  void set_imu_capable(int32_t address, bool capable) override { flags_of(address).imu_capable = capable; }

  // The raw-IMU drain saw data of the device; true when that is news.
  bool note_imu_data(int32_t address);

 private:
  struct flags {
    bool has_samples = false;
    bool imu_capable = false;
    bool sends_imu_data = false;
    bool search_included = true;
  };
  trobot_vodudoduz_parameters* record(int32_t address) const;
  flags& flags_of(int32_t address) { return flags_[size_t(address & 255)]; }
  imupp_list_getter list_;
  std::array<flags, 256> flags_{};
};

}  // namespace vz
