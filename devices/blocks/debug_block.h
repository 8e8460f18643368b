// The small diagnostic blocks of a device: the debug registers (eight floats and eight
// integers each way), the bootloader status word, the gyroscope samples and the
// ultrasound amplifier self-calibration state and commands. Their answers go to rows,
// to the record, or to the diagnostic windows that registered for them. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/state/listener_list.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tvodudoduz_parameter;
struct tdevice_rows;

// What the block answers hand to a diagnostic window: each window that takes block answers
// implements what it takes (the rest hears nothing) and registers in its own area's
// wiring with the device code's list of them (block_window_listeners()).
class block_windows {
 public:
  virtual ~block_windows() = default;
  virtual bool gyroscope_window_shown() { return false; }
  virtual void gyroscope_samples(const int32_t first[3], const int32_t second[3]) { (void)first, (void)second; }
  virtual void orientation_angles(double roll, double pitch, double yaw) { (void)roll, (void)pitch, (void)yaw; }
  virtual void orientation_quaternion(double w, double x, double y, double z) { (void)w, (void)x, (void)y, (void)z; }
  virtual void selfcal_state(const trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) {
    (void)d, (void)r;
  }
  virtual void selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) { (void)d, (void)command; }
  virtual void autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) {
    (void)d, (void)word, (void)ok;
  }
  // A signal dump as the library delivered it: the samples and what the dump found. The
  // kind says which window asked (each window takes the frames of its own kind).
  enum class signal_kind : uint8_t { receive, self_receive, listener, autogain };
  virtual void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples,
                            size_t length, const ultrasound_rcv_data& data) {
    (void)d, (void)kind, (void)samples, (void)length, (void)data;
  }
  // A signal dump the device did not deliver (refused or not answered).
  virtual void signal_failed(const trobot_vodudoduz_parameters& d, signal_kind kind) { (void)d, (void)kind; }
};

// The windows that take block answers, each under its own name: every answer reaches each
// of them in the order they registered, and the gyroscope data is asked while any of them
// shows the gyroscope. A name registered twice is refused; names() says who takes them.
class block_window_list final : public block_windows {
 public:
  // False, and nothing changes, when the name is taken already.
  bool add(std::string name, block_windows& window);
  bool remove(const std::string& name) { return windows_.remove(name); }
  std::vector<std::string> names() const { return windows_.names(); }

  bool gyroscope_window_shown() override;
  void gyroscope_samples(const int32_t first[3], const int32_t second[3]) override;
  void orientation_angles(double roll, double pitch, double yaw) override;
  void orientation_quaternion(double w, double x, double y, double z) override;
  void selfcal_state(const trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) override;
  void selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) override;
  void autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) override;
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override;
  void signal_failed(const trobot_vodudoduz_parameters& d, signal_kind kind) override;

 private:
  using each_window = std::function<void(block_windows&)>;
  listener_list<void(const each_window&)> windows_;
};

// The program's windows that take block answers.
block_window_list& block_window_listeners();
// Where the device code sends its block answers: the program's list (tests put a window of
// their own in its place).
block_windows*& block_windows_link();

// ---- Debug registers ----
void debug_record_to_rows(const debug_regs& r, tdevice_rows& rows);
debug_regs debug_rows_to_record(const tdevice_rows& rows);
std::vector<tvodudoduz_parameter*> debug_write_rows(const tdevice_rows& rows);
bool write_debug_registers(trobot_vodudoduz_parameters& d);
void apply_debug_registers_answer(trobot_vodudoduz_parameters& d, const debug_regs& r);
void apply_debug_registers_write_answer(trobot_vodudoduz_parameters& d, bool ok);

// ---- Bootloader status ----
bool read_bootloader_status(trobot_vodudoduz_parameters& d, bool extended);
void apply_bootloader_status(trobot_vodudoduz_parameters& d, const bootloader_status& r);

// ---- Gyroscope ----
// The orientation of a gyroscope answer: angles (tenths of a degree) when the fourth
// value is 12345, else a quaternion scaled by 10000.
struct gyro_orientation {
  bool angles = false;
  double v[4]{};
};
gyro_orientation gyro_orientation_of(const gyroscope_data& r);
// Whether the gyroscope window wants device 0's gyroscope read (it is shown and the device
// has one).
bool gyroscope_read_wanted(trobot_vodudoduz_parameters& d);
bool read_gyroscope(trobot_vodudoduz_parameters& d);
void apply_gyroscope_answer(trobot_vodudoduz_parameters& d, const gyroscope_data& r);

// ---- Ultrasound amplifier self-calibration ----
bool read_selfcal_state(trobot_vodudoduz_parameters& d);
void apply_selfcal_state(trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r);
bool send_selfcal_command(trobot_vodudoduz_parameters& d, uint8_t command, uint16_t value, uint8_t value2);
bool send_selfcal_command_5(trobot_vodudoduz_parameters& d, uint8_t value, uint16_t value2);
bool send_autogain_value(trobot_vodudoduz_parameters& d, uint16_t value);
void apply_selfcal_command_answer(trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_cmd& sent, bool ok);

}  // namespace vz
