// The beacon-pair distance measurement without its window: which two beacons form the
// pair and why a pair cannot be measured, the ring of recent distances with its outlier
// filter and averaging, and the intake of receive dumps (a repeated dump is recognised by
// its bytes and taken once).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/pairdist/pairdist_links.h"
#include "tessaro.h"

namespace vz {

struct filtered_distance {
  float value = 0;
  bool rejected = false;
  bool shown = true;  // false: filtering without averaging found no accepted value
};

class pair_distance_ring {
 public:
  static constexpr int32_t kCapacity = 100;

  bool averaging_on = true;
  int32_t averaging_size = 10;  // 1 … 100
  bool filtering_on = true;
  float filter_width = 0.5f;  // metres

  filtered_distance filter_distance(float d);
  void clear_ring();
  int32_t ring_count() const;
  // The mean of the accepted values held, and the newest of them; false when none.
  bool accepted_mean(float& mean) const;
  bool last_accepted(float& value) const;
  // Held values from the newest to the oldest: an accepted one with 3 decimals, a
  // rejected one as an empty line.
  std::vector<std::string> buffer_lines() const;

 private:
  struct entry {
    float distance = 0;
    bool accepted = false;
  };
  std::array<entry, kCapacity> ring_{};
  int32_t write_index_ = 0;
  bool full_ = false;
};

// The transmitter and receiver of the pair under test (addresses; none until a pair
// passes the check).
struct measured_pair {
  bool set = false;
  uint8_t transmitter = 0;
  uint8_t receiver = 0;
};

struct pair_dump_news {
  bool taken = false;
  float distance_m = 0;
  float quality = 0;  // percent
};

class pair_distance_model {
 public:
  int32_t direction_mode = 1;  // 1: the first box transmits; 0: the second
  int32_t first_beacon = 0;
  int32_t second_beacon = 0;
  std::string status;  // empty: the pair can be measured
  measured_pair pair;
  pair_distance_ring ring;
  float quality = 0;
  int32_t update_count = 0;

  // Sets the status (and the pair while it passes); needs the device list.
  void validate_pair(pairdist_devices& devices);
  // The blinking timer found a status: no measurement runs until the next validation.
  void drop_pair_on_status();
  // The request the receiving beacon is asked with, or false when none is to be made.
  bool measurement_request(ultrasound_rcv_request& request) const;
  // A receive dump answered by the unit at `receiver`; `raw` holds its first 256 bytes.
  pair_dump_news take_rcv_dump(uint8_t receiver, const ultrasound_rcv_request& request, const ultrasound_rcv_data& dump,
                               const uint8_t* raw, size_t raw_length, pairdist_devices& devices);
  // The box values name both ends of this distance.
  bool concerns(uint8_t transmitter, uint8_t receiver) const;
  void reset_for_open();

 private:
  std::array<uint8_t, 256> last_dump_{};
  bool check_beacon(const pair_unit& unit);
};

// The distance and signal of a receive dump (millimetres at range factor 1, and a
// strength whose tenfold is the quality in percent).
uint16_t dump_distance_value(const ultrasound_rcv_data& dump);
uint16_t dump_signal_value(const ultrasound_rcv_data& dump);
float quality_of_signal(uint16_t signal);
// "050 %"
std::string quality_text(float quality);
// "12.345 m"
std::string distance_text(float metres);
// The gauge's green columns for a panel `width` wide.
int32_t gauge_green_columns(int32_t width, float quality);
std::string three_digit_address(int32_t a);

}  // namespace vz
