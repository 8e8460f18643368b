// The records that producers of live data hand to the output hub, and the bit sets that
// steer them. Plain values: the outputs copy them on the calling thread.
#pragma once

#include <array>
#include <cstdint>

namespace vz {

// How a position travels (read by the outputs, passed through the hub unchanged).
using position_flags = uint32_t;
constexpr position_flags kPosMillimetres = 1;     // UDP stream: 32-bit millimetres, else 16-bit centimetres
constexpr position_flags kPosFlagsBit0 = 2;       // bit 0 of the position's flags byte
constexpr position_flags kPosFlagsBit7 = 4;       // bit 7 of the position's flags byte
constexpr position_flags kPosAngleBit12 = 8;      // bit 12 of the angle word
// Axes the device could not measure: the JSON items leave their coordinate out rather
// than send a number that was never measured.
constexpr position_flags kPosXUnavailable = 16;
constexpr position_flags kPosYUnavailable = 32;
constexpr position_flags kPosZUnavailable = 64;

// Which datum kinds an HTTP or MQTT output sends (rest_data_mask, mqtt_data_mask).
using output_data_mask = uint32_t;
constexpr output_data_mask kMaskRovikPosition = 1;
constexpr output_data_mask kMaskBeaconPosition = 2;
constexpr output_data_mask kMaskTelemetry = 4;
constexpr output_data_mask kMaskQuality = 8;
constexpr output_data_mask kMaskImu = 16;
constexpr output_data_mask kMaskRawDistances = 32;

// One IMU sample: the raw group or the fusion group is filled, the other stays zero.
struct imu_sample {
  uint8_t address = 0;
  uint8_t raw = 0;  // non-zero: raw sensor sample; zero: fusion sample
  int32_t accel_x = 0, accel_y = 0, accel_z = 0;
  int32_t gyro_x = 0, gyro_y = 0, gyro_z = 0;
  int32_t compass_x = 0, compass_y = 0, compass_z = 0;
  int32_t pos_x = 0, pos_y = 0, pos_z = 0;
  int32_t quat_w = 0, quat_x = 0, quat_y = 0, quat_z = 0;
  int32_t vel_x = 0, vel_y = 0, vel_z = 0;
  int32_t acc_x = 0, acc_y = 0, acc_z = 0;
};

// The distances of one mobile beacon to up to four stationary beacons; a slot whose beacon
// address is 0 is empty, and empty slots may stand between filled ones.
struct raw_distances_sample {
  struct slot {
    uint8_t beacon = 0;
    int32_t distance_mm = 0;
  };
  uint8_t rovik = 0;
  std::array<slot, 4> beacons{};
};

struct telemetry_sample {
  uint8_t address = 0;
  int32_t vbat_mv = 0;
  int32_t rssi_dbm = 0;
};

// Quality word: low byte the device address, high byte the location quality.
inline uint16_t quality_word(uint8_t address, uint8_t quality) { return uint16_t(quality << 8 | address); }

}  // namespace vz
