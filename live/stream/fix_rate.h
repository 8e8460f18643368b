// Fix-rate statistics and the accounting of the fixes that mobile beacons compute for
// themselves. Per channel (0 ultrasound own fixes, 1 fusion frames relayed by the RHU)
// and address the device stamps of recent fixes are kept with the tick at which each
// arrived; the rate comes from the stamps, the staleness from the arrival ticks. GUI
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "live/stream/rolling_median.h"

namespace vz {

struct trate_result {
  bool valid = false;
  double rate = 0;   // Hz
  int32_t n = 0;     // fixes used
  int64_t span = 0;  // ms
  int64_t open = 0;  // ms
  int64_t age = -1;  // ms, -1 when none
  std::string text = "never";  // "never", "stale", "one fix" or empty
};

// An own position fix as a mobile beacon sends it (0xFF 'G' 0x8A 0x00, at least 47 bytes).
struct own_fix {
  uint8_t address = 0;
  int64_t stamp = 0;
  int32_t x = 0, y = 0, z = 0;  // mm
  uint16_t flags_word = 0;
  uint8_t fix_flags = 0;
  uint8_t byte29 = 0;
  uint16_t previous_age_ms = 0;
  int32_t values[3] = {0, 0, 0};
  uint8_t previous_flags = 0;
};

constexpr int kOwnFixMinLength = 47;

// Bit 0 set (a position) and bit 2 clear.
inline bool fix_flags_usable(uint8_t flags) { return (flags & 1) && !(flags & 4); }

bool own_fix_decode(const uint8_t* packet, int length, own_fix& out);
// Thirteen comma-separated values for the CSV log; empty for 46 bytes or fewer.
std::string own_fix_text(const uint8_t* packet, int length);

// Where the pending own fixes go after a drain (the map, the outputs, the IMU log window).
class own_fix_consumer {
 public:
  virtual ~own_fix_consumer() = default;
  virtual void distribute_own_fix(const own_fix& fix) = 0;
};

class fix_rate_store {
 public:
  static constexpr int kStamps = 64;
  static constexpr int kPending = 128;

  fix_rate_store() { pending_.reserve(kPending); }

  void fix_rate_add(int channel, int address, int64_t stamp, int64_t arrival_tick);
  void fix_rate_add_stamp(int channel, int address, int64_t stamp);
  trate_result fix_rate_result(int channel, int address, int64_t now_tick, int32_t fixes,
                               int64_t stale_ms) const;
  int32_t fix_rate_last_address(int channel) const;

  void own_fix_account(const uint8_t* packet, int length);
  void own_fix_flush(own_fix_consumer& consumer);
  bool rovik_heard_within(int address, bool usable_only, int64_t ms) const;
  // The address shown and its two results (-1 before any fix).
  int32_t rovik_fix_rates(trate_result& ultrasound, trate_result& fusion);
  std::string rovik_rate_text();
  // The same with the counts behind each rate, for the command files.
  std::string rovik_rate_diagnostics();
  std::string own_fix_counters_text() const;

  // The own-fix frame grid: median interval and whether it was updated within 2 s.
  double own_fix_median_ms() const { return grid_.median(); }
  int32_t own_fix_intervals() const { return grid_.filled(); }
  double own_fix_grid_time() const { return grid_time_; }

  uint64_t in = 0, used = 0, nopos = 0, repeat = 0, overflow = 0;

  void clear();

 private:
  struct entry {
    int64_t stamp = 0;
    int64_t arrival = 0;
  };
  struct list {
    std::array<entry, kStamps> items{};
    int32_t count = 0;
    int64_t last_arrival = 0;
  };
  list& slot(int channel, int address) { return lists_[size_t(channel)][size_t(address)]; }
  const list& slot(int channel, int address) const { return lists_[size_t(channel)][size_t(address)]; }
  static bool valid_key(int channel, int address) {
    return channel >= 0 && channel < 2 && address >= 0 && address < 256;
  }
  void insert(list& l, int64_t stamp, int64_t arrival);

  std::array<std::array<list, 256>, 2> lists_{};
  std::array<int32_t, 2> last_address_{-1, -1};
  std::vector<own_fix> pending_;
  std::array<int64_t, 256> last_pending_stamp_{};
  std::array<double, 256> last_fix_time_{};
  std::array<double, 256> last_usable_time_{};
  double any_usable_time_ = 0;
  std::array<int64_t, 256> newest_stamp_{};
  rolling_median<31> grid_;
  double grid_time_ = 0;
  int32_t shown_address_ = -1;
};

// The program's one store, cleared at start.
fix_rate_store& fix_rates();

}  // namespace vz
