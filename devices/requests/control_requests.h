// Robot movement commands, the USB oscilloscope of a mobile beacon, the interfaces
// self-test result of the unit on the port, and the reset of a device.
#pragma once

#include <cstdint>
#include <functional>

#include "devices/requests/async_items.h"
#include "tessaro.h"

namespace vz {

#pragma pack(push, 1)
// A movement command as the robot windows fill it (zero-filled first).
struct movement_control_command {
  uint8_t command;    // the enable byte: 0 stops; 3 a stop the odometry window awaits
  uint8_t direction;  // command or direction (0..3 for motion)
  uint8_t speed;
  uint8_t reserved3;
  int32_t values[3];
  uint8_t byte16;
  uint8_t assisted;
  uint8_t bytes18_22[5];
  uint8_t reserved23;
};

// The motors record of the q58 robot model.
struct q58_motor_control {
  uint8_t mode;  // 2 driven, 0 stopped
  uint8_t speed_left;
  uint8_t speed_right;
  uint8_t directions;  // bit 0 the left motor, bit 1 the right motor
  uint8_t reserved[12];
};
#pragma pack(pop)
static_assert(sizeof(movement_control_command) == 24);
static_assert(sizeof(q58_motor_control) == 16);

// The q58 robot takes no movement commands: the command becomes a motors record.
q58_motor_control q58_motors_from(const movement_control_command& c);

// Sends a movement command to a robot or mobile beacon, at once.
class trobot_async_write_movement_control : public trobot_async_any_modbus_item {
 public:
  using completion = std::function<void(void* user_data, bool ok)>;

  explicit trobot_async_write_movement_control(trobot_vodudoduz_parameters* d)
      : trobot_async_any_modbus_item(d, true) {}

  // kind (0 or 1) chooses which windows hear of the outcome.
  // False for devices that are neither robots nor mobile beacons.
  bool start(const movement_control_command& c, bool failure_message, uint8_t command_kind, completion done,
             void* user_data);

  movement_control_command record{};
  bool show_failure = false;
  uint8_t kind = 0;
  completion on_done;
  void* done_data = nullptr;
  bool was_queued = false;  // the last start found the item still queued
  bool failed = false;

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;
};

// Frames lost between two oscilloscope frames by their sequence bytes.
int32_t lost_usb_oscill_frames(uint8_t previous, uint8_t sequence, bool first_frame);

// The oscilloscope of a mobile beacon on USB.
class trobot_async_read_rovik_usb_oscill : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_read_rovik_usb_oscill(trobot_vodudoduz_parameters* d)
      : trobot_async_any_modbus_item(d, false) {}

  bool start() { return start_or_prompt(); }
  // The frame counter the unit sends after the scale value.
  static uint8_t sequence_of(const rovik_usb_oscill& r) { return r.byte223; }

  rovik_usb_oscill record{};
  float scale = 0;
  bool first_frame = true;
  uint8_t previous_sequence = 0;

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;
};

// The result of an interfaces self-test of the unit on the port; the unit answers busy
// while the test runs, so the result is asked again a few times.
class trobot_async_read_interfaces_test_res : public trobot_async_any_modbus_item {
 public:
  static constexpr int kReads = 5;
  static constexpr int kReadPauseMs = 50;

  explicit trobot_async_read_interfaces_test_res(trobot_vodudoduz_parameters* d)
      : trobot_async_any_modbus_item(d, false) {}

  bool start(int32_t test);

  int32_t test_number = 0;
  uint8_t result = 0;  // 0: the test is over
  uint8_t ok_byte = 0;
  int32_t reads = 0;  // reads made by the last run

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;
};

// Restarts the device, or every device (address 0).
class trobot_async_force_reset : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_force_reset(trobot_vodudoduz_parameters* d) : trobot_async_any_modbus_item(d, true) {}
  const request_traits& traits() const override;

  bool start(bool all_devices);

  bool broadcast = false;

 protected:
  void run() override;
  bool prepare(exchange_job& job) override;
  void answer() override;

 private:
  // What follows the reset on the GUI thread: the devices of a restarted unit on the
  // port leave, and nothing waiting for it is sent.
  void reset_sent(uint8_t ok_byte);
};

}  // namespace vz
