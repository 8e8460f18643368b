// What the robots area needs of the rest of the program: the device list (the record that
// sent a payload, the selected one, the robot a device carries), the CSV log and the data
// outputs for user payload records, and the main stream processor's IMU-lock slot. The
// program's wiring plugs the implementations; until it does, and in tests, each link is a
// named stand-in.
#pragma once

#include <array>
#include <cstdint>

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

class robot_device_list {
 public:
  virtual ~robot_device_list() = default;
  // The record whose request address is the address (device 0 first), or nullptr.
  virtual trobot_vodudoduz_parameters* find_device_by_address(uint8_t address) = 0;
  virtual bool is_selected(const trobot_vodudoduz_parameters& device) = 0;
  // The robot record at the value of the device's "Device address" row, or nullptr.
  virtual trobot_vodudoduz_parameters* robot_of_device(trobot_vodudoduz_parameters& device) = 0;
  // The robot record reads all its blocks again.
  virtual void read_all(trobot_vodudoduz_parameters& robot) = 0;
};

// Where a user payload record goes besides its handler: a CSV log line and the UDP stream
// output, each with the record's sender, the area, its capacity, the record's start and
// length.
class payload_outputs {
 public:
  virtual ~payload_outputs() = default;
  virtual void log_user_payload(uint8_t address, const uint8_t* area, int capacity, int start, int length) = 0;
  virtual void output_user_payload(uint8_t address, const uint8_t* area, int capacity, int start, int length) = 0;
};

// The IMU-lock slot of the main stream processor.
class imu_lock_slot {
 public:
  virtual ~imu_lock_slot() = default;
  // time: day-based date-time of reception.
  virtual void set_imu_lock(double time, uint8_t address, int16_t value, const std::array<uint8_t, 3>& status) = 0;
};

class robot_device_list_stand_in : public robot_device_list, public stand_in {
 public:
  robot_device_list_stand_in() : stand_in("robots -> device list") {}
  trobot_vodudoduz_parameters* find_device_by_address(uint8_t) override { return nullptr; }
  bool is_selected(const trobot_vodudoduz_parameters&) override { return false; }
  trobot_vodudoduz_parameters* robot_of_device(trobot_vodudoduz_parameters&) override { return nullptr; }
  void read_all(trobot_vodudoduz_parameters&) override {}
};

class payload_outputs_stand_in : public payload_outputs, public stand_in {
 public:
  payload_outputs_stand_in() : stand_in("robots -> CSV log and data outputs") {}
  void log_user_payload(uint8_t, const uint8_t*, int, int, int) override {}
  void output_user_payload(uint8_t, const uint8_t*, int, int, int) override {}
};

class imu_lock_slot_stand_in : public imu_lock_slot, public stand_in {
 public:
  imu_lock_slot_stand_in() : stand_in("robots -> stream processor's IMU-lock slot") {}
  void set_imu_lock(double, uint8_t, int16_t, const std::array<uint8_t, 3>&) override {}
};

struct robot_link_set {
  robot_device_list* devices;
  payload_outputs* outputs;
  imu_lock_slot* imu_lock;
};

robot_link_set& robot_links();
// Every link back to its stand-in.
void reset_robot_links();

}  // namespace vz
