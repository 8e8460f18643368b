// The IMU record of the devices-coordinates pack (108 bytes, little-endian) and what the
// device list hands on of it: the orientation (kind 0) or the raw sensor values (kind 1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vz {

constexpr size_t kImuPackRecordSize = 108;

struct imu_pack_record {
  uint8_t address = 0;  // 0: the record is empty
  uint8_t kind = 0;     // 0 orientation, 1 raw sensor values
  std::array<int32_t, 3> accel{};
  std::array<int32_t, 3> gyro{};
  std::array<int32_t, 3> magnet{};
  std::array<float, 4> quaternion{};  // w, x, y, z (sent scaled by 10000)
};

// Nothing for a buffer shorter than a record.
std::optional<imu_pack_record> decode_imu_pack_record(const uint8_t* bytes, size_t size);

// The IMU windows that follow the selected device; the program plugs them in.
class imu_record_view {
 public:
  virtual ~imu_record_view() = default;
  // Kind 1 records of every radio device, for the AI track recorder.
  virtual void track_sample(const imu_pack_record& r) = 0;
  // The selected device's records.
  virtual void orientation(const imu_pack_record& r) = 0;
  virtual void sensor_samples(const imu_pack_record& r) = 0;
};

}  // namespace vz
