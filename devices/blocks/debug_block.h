// The small diagnostic blocks of a device: the debug registers (eight floats and eight
// integers each way), the bootloader status word, the gyroscope samples and the
// ultrasound amplifier self-calibration state and commands. Their answers go to rows,
// to the record, or to the diagnostic windows through block_windows. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tvodudoduz_parameter;
struct tdevice_rows;

// What the block answers hand to the diagnostic windows; the windows' area plugs its
// implementation in (the stand-in shows nothing).
class block_windows {
 public:
  virtual ~block_windows() = default;
  virtual bool gyroscope_window_shown() = 0;
  virtual void gyroscope_samples(const int32_t first[3], const int32_t second[3]) = 0;
  virtual void orientation_angles(double roll, double pitch, double yaw) = 0;
  virtual void orientation_quaternion(double w, double x, double y, double z) = 0;
  virtual void selfcal_state(const trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) = 0;
  virtual void selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) = 0;
  virtual void autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) = 0;
  // A signal dump as the library delivered it: the samples and what the dump found. The
  // kind says which window asked (each window routes its own frames).
  enum class signal_kind : uint8_t { receive, self_receive, listener, autogain };
  virtual void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples,
                            size_t length, const ultrasound_rcv_data& data) = 0;
  // A signal dump the device did not deliver (refused or not answered).
  virtual void signal_failed(const trobot_vodudoduz_parameters&, signal_kind) {}
};

class block_windows_stand_in : public block_windows, public stand_in {
 public:
  block_windows_stand_in() : stand_in("devices -> diagnostic windows (block answers)") {}
  bool gyroscope_window_shown() override { return false; }
  void gyroscope_samples(const int32_t*, const int32_t*) override {}
  void orientation_angles(double, double, double) override {}
  void orientation_quaternion(double, double, double, double) override {}
  void selfcal_state(const trobot_vodudoduz_parameters&, const ultrasound_ampl_selfcal_state&) override {}
  void selfcal_command_done(const trobot_vodudoduz_parameters&, uint8_t) override {}
  void autogain_result(const trobot_vodudoduz_parameters&, uint16_t, bool) override {}
  void signal_frame(const trobot_vodudoduz_parameters&, signal_kind, const uint8_t*, size_t,
                    const ultrasound_rcv_data&) override {}
};

// A window's share of the block answers laid over the windows plugged before it: the
// window overrides what it takes and passes the call on; everything else goes on.
class block_windows_pass_on : public block_windows {
 public:
  explicit block_windows_pass_on(block_windows& next) : next_(next) {}
  bool gyroscope_window_shown() override { return next_.gyroscope_window_shown(); }
  void gyroscope_samples(const int32_t first[3], const int32_t second[3]) override {
    next_.gyroscope_samples(first, second);
  }
  void orientation_angles(double roll, double pitch, double yaw) override { next_.orientation_angles(roll, pitch, yaw); }
  void orientation_quaternion(double w, double x, double y, double z) override {
    next_.orientation_quaternion(w, x, y, z);
  }
  void selfcal_state(const trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) override {
    next_.selfcal_state(d, r);
  }
  void selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) override {
    next_.selfcal_command_done(d, command);
  }
  void autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) override {
    next_.autogain_result(d, word, ok);
  }
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override {
    next_.signal_frame(d, kind, samples, length, data);
  }
  void signal_failed(const trobot_vodudoduz_parameters& d, signal_kind kind) override { next_.signal_failed(d, kind); }

 protected:
  block_windows& next_;
};

// The plugged windows (the stand-in until the wiring plugs them).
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
