// Small supervisors of the stream and the devices around it: the time-stamp guard that
// repairs clock steps in the stamps of relayed fused frames, the table of the radio levels
// mobile beacons report of their peers, the diagnosis of a mobile beacon whose stream went
// silent, and debug_regs.log. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "base/util/async_text_file.h"
#include "live/stream/gap_fill.h"
#include "tessaro.h"

namespace vz {

// The guard's verdicts.
constexpr int32_t kGuardNotJudged = 0, kGuardKept = 1, kGuardReplaced = 2, kGuardRelocked = 3;

class stamp_guard {
 public:
  // counter: the frame counter (negative: none), modulus its modulus, stamp the device
  // stamp; out_stamp the stamp to use, out_expected the stamp the grid predicted.
  int32_t check(const void* processor, int32_t key, int32_t counter, int32_t modulus, int64_t stamp,
                const stamp_guard_settings& s, int64_t& out_stamp, int64_t& out_expected);
  void reset();
  std::string text(const stamp_guard_settings& s) const;

  int64_t judged = 0, steps = 0, replaced = 0, relocked = 0;
  int64_t last_offset = 0, last_deviation = 0, max_kept_deviation = 0, last_step = 0;
  double last_period = 0;

 private:
  struct entry {
    const void* processor = nullptr;
    int32_t key = 0;
    bool locked = false;
    int32_t last_counter = 0;
    int64_t last_stamp = 0;
    int64_t offset = 0;
    double period = 0;
  };
  std::vector<entry> entries_;
};

stamp_guard& stream_stamp_guard();

// The levels (dBm) at which mobile beacons hear their peers, from raw IMU records of kind 24.
class radio_level_table {
 public:
  static constexpr int kRecords = 64;
  void store(int32_t device, int32_t peer, int32_t dbm);
  // The n-th record of the device at most 5 s old, by peer address.
  bool get(int32_t device, int32_t n, int32_t& peer, int32_t& dbm, double& age_s) const;
  std::string text(int32_t device) const;
  void clear() { records_.clear(); }

 private:
  struct record {
    int32_t device, peer, dbm;
    double time;
  };
  std::vector<record> records_;
};

radio_level_table& radio_levels();

// What the silent-stream diagnosis needs of the device list.
struct diagnosed_device {
  std::string name;
  bool awake = false;
  bool sleeping = false;
  bool has_radio_settings = false;
  bool is_rhu = false;
  bool settings_answered = false;
  int32_t channel = 0;
};

class stream_diagnosis_devices {
 public:
  virtual ~stream_diagnosis_devices() = default;
  // The first unit on USB that is an RHU, and its stream channel.
  virtual bool rhu_channel(int32_t& channel) = 0;
  virtual bool device(int32_t address, diagnosed_device& out) = 0;
  // The channel row takes the channel and is marked for writing.
  virtual void write_channel(int32_t address, int32_t channel) = 0;
  // The radio settings are marked not answered and read again.
  virtual void reread_radio_settings(int32_t address) = 0;
};

class stream_diagnosis_devices_stand_in : public stream_diagnosis_devices, public stand_in {
 public:
  stream_diagnosis_devices_stand_in() : stand_in("live data -> device list (silent-stream diagnosis)") {}
  bool rhu_channel(int32_t&) override { return false; }
  bool device(int32_t, diagnosed_device&) override { return false; }
  void write_channel(int32_t, int32_t) override {}
  void reread_radio_settings(int32_t) override {}
};

// A mobile beacon that streamed before and went silent gets its stream block read and,
// when it left the RHU's channel, is put back on it.
class silent_stream_diagnosis {
 public:
  void run();
  stream_diagnosis_devices* devices = &shared_stand_in<stream_diagnosis_devices_stand_in>();
  void reset();

 private:
  std::array<double, 256> pending_{};
  std::array<double, 256> last_read_{};
};

silent_stream_diagnosis& stream_diagnosis();

// debug_regs.log in the logs folder: one line per change of a device's debug registers.
class debug_regs_log {
 public:
  void write(const debug_regs& r, int32_t address);
  void close();
  // Where the file goes (the logs folder unless a test says otherwise).
  std::string folder;

 private:
  async_text_file file_;
  bool open_ = false;
  std::string last_line_;
};

debug_regs_log& debug_regs_logger();

}  // namespace vz
