// The on-device raw-IMU recorder of a mobile beacon as the station knows it. The device
// reports only four bits of its IMU parameter block's configuration word (switch, manual
// mode, stop, drain) and the drained rows themselves; per address this keeps the last
// read-back, whether a write still waits for its read-back, when recording started and
// stopped, the rows of a drain, the device's motion and its IMU period, and derives from
// them a status snapshot with one recorder state, time and row estimates, and the texts
// of the map window's recorder cells and the command files. It also fixes the protocol of
// the control actions: which bits each writes and what it records here.
//
// One table of 256 records under one lock: every operation holds it for its whole run, so
// any thread may call.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace vz {

// 0 switch not read, 1 off, 2 recording, 3 near end, 4 draining, 5 full, 6 done, 7 held,
// 8 paused.
using recorder_state = int32_t;
constexpr recorder_state kRecUnknown = 0, kRecOff = 1, kRecRecording = 2, kRecNearEnd = 3, kRecDraining = 4,
                         kRecFull = 5, kRecDone = 6, kRecHeld = 7, kRecPaused = 8;
std::string recorder_state_name(recorder_state s);

struct recorder_status {
  int32_t address = 0;
  recorder_state state = kRecUnknown;
  bool switch_read = false;
  bool switch_on = false;
  bool write_pending = false;
  bool write_timed_out = false;
  float write_age = 0;
  bool draining = false;
  int32_t rows = 0;
  float rate = 0;
  float drain_seconds = 0;
  int32_t last_drain_rows = 0;
  float last_drain_seconds = 0;
  int32_t drains = 0;
  int32_t estimated_rows = 0;
  float seconds_left = -1;
  bool rolling = false;
  float roll_seconds_now = 0;
  float ring_seconds = 0;
  float usable_seconds = 0;
  float left_seconds = 0;
  float fill = 0;
  int32_t imu_period = 0;
  float motion_score = 0;
  bool manual = false;
  float elapsed = 0;
  float ring_left = 0;
  bool start_armed = false;
  bool stop_bit = false, drain_bit = false;
  float held_seconds = 0;
  recorder_state pressed = 0;
  bool drain_done = false;
  bool blink = false;
};

// The map window's measure of whether a text fits its cell.
class recorder_fit_test {
 public:
  virtual ~recorder_fit_test() = default;
  virtual bool fits(const std::string& text, bool big_line) = 0;
};

// The device record's fusion-block write: switch on or off, manual (1, 0, or -1 unchanged)
// and the stop/drain level (0 neither bit, 1 stop, 2 stop and drain, -1 unchanged). It
// queues the write and calls recorder_note_write; false with a refusal text when the
// device cannot take it.
class recorder_writer {
 public:
  virtual ~recorder_writer() = default;
  virtual bool set_fusion_block(int32_t address, bool on, int32_t manual, int32_t level, std::string& refusal) = 0;
};

enum class recorder_action { start, armed_start, stop, pause, drain, reset, toggle, switch_on, switch_off, manual, automatic };

class device_recorder {
 public:
  // Inputs.
  void note_switch_readback(int32_t address, bool switch_on, bool manual, bool stop_bit, bool drain_bit);
  void note_write(int32_t address);
  void set_device_params(int32_t address, double move_m, double quiet_s, double margin_s);
  void note_drained_row(int32_t address, int32_t kind);
  void note_imu_period(int32_t address, int32_t period_ms);
  void note_position(int32_t address, double x, double y);

  // Control.
  void set_state(int32_t address, recorder_state state);
  void arm_start(int32_t address);
  void disarm_start(int32_t address);
  bool start_due(int32_t address);
  // Runs a control action through the writer; from_map: the map window's cells (which
  // refuse while a write waits), else the command files. False with a refusal text when
  // the action was refused or did not apply.
  bool act(recorder_action action, int32_t address, recorder_writer& writer, bool from_map, std::string& refusal);

  // Queries.
  recorder_status get_status(int32_t address);
  int32_t last_active_device();

  void reset();

 private:
  struct record {
    bool created = false;
    double touched = 0;
    bool seen = false;
    bool switch_read = false, switch_on = false, write_pending = false;
    double write_time = 0;
    bool manual = false;
    double start_time = 0;
    bool start_armed = false;
    bool stop_bit = false, drain_bit = false;
    double drain_bit_seen = 0;
    recorder_state pressed = 0;
    double press_time = 0;
    bool drain_done = false;
    double stop_time = 0;
    bool draining = false;
    double drain_start = 0, last_row_time = 0;
    int32_t rows = 0, last_drain_rows = 0;
    float last_drain_seconds = 0;
    int32_t drains = 0;
    std::array<double, 512> row_times{};
    int32_t ring_index = 0;
    bool position_known = false;
    double last_x = 0, last_y = 0;
    double motion_score = 0;
    double motion_start = 0, last_motion = 0;
    double roll_seconds = 0;
    double move_scale = 0.05, quiet = 4, margin = 2;
    int32_t imu_period = 0;
  };
  record* input(int32_t address);  // creates and touches
  record* existing(int32_t address);
  static void gap_check(record& r, double now);
  recorder_status status_locked(int32_t address, double now);

  std::mutex lock_;
  std::array<record, 256> records_{};
};

device_recorder& recorder();

std::string recorder_status_text(const recorder_status& s);
std::array<std::string, 3> recorder_button_texts(const recorder_status& s, recorder_fit_test* fit);
std::string recorder_switch_caption(const recorder_status& s);
std::string recorder_start_stop_caption(const recorder_status& s);
std::string recorder_cell_hint(const recorder_status& s);
std::string recorder_switch_hint(const recorder_status& s);
std::string recorder_start_hint(const recorder_status& s);
std::string recorder_reset_hint(const recorder_status& s);

}  // namespace vz
