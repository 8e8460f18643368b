// The radio sniffer's log: every radio frame the modem overhears, newest first, one row per
// frame and a row with the time gap between consecutive frames, the frame rate, the age of
// the last distance read per address, and the rows as CSV text. Plain C++; the window shows
// the rows and owns nothing of its own but the widgets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

// The kind of a frame: 1 search frame, 2..20 the listed function codes, 0 any other.
int32_t sniffer_packet_kind(uint8_t flags, uint8_t function_code);
// The "Packet" text of a kind (a code of kind 0 as two upper-case hex digits).
std::string sniffer_packet_kind_name(int32_t kind, uint8_t function_code, uint8_t frame_length);

constexpr int32_t kSnifferColumns = 6;
constexpr int32_t kSnifferDistanceReply = 6;
using sniffer_row = std::array<std::string, kSnifferColumns>;

class tsniffer_log {
 public:
  static constexpr int32_t kMinRows = 2, kMaxRows = 10000, kDefaultRows = 200;

  // What one record changed in the read-outs.
  struct intake {
    bool stored = false;           // false while frozen
    std::optional<int32_t> rate;   // frames of the last second, when the rate was refreshed
    int32_t backlog = 0;           // ring entries not yet shown
  };

  tsniffer_log();

  // A record of the stream; now_s is the wall clock in seconds (rate and distance ages).
  intake add_packet(const radio_sniffer& record, double now_s);

  // Row 0 is the header; row 1 the newest frame.
  const std::vector<sniffer_row>& rows() const { return rows_; }
  int32_t max_rows() const { return max_rows_; }
  // Keeps at most max rows below the header: the oldest go at once.
  void set_max_rows(int32_t n);

  bool frozen() const { return frozen_; }
  void toggle_freeze() { frozen_ = !frozen_; }
  // Header only, no previous frame, empty ring; distance reads and counters stay.
  void clear();

  // "nnn: seconds" for each address whose distance was read, ascending.
  std::vector<std::string> distance_ages(double now_s) const;

  // The rows below the header, cells joined by ", ", each line cut at 255 characters.
  std::string csv_text() const;
  // Writes csv_text to folder + "sniffer_" + date + "_" + counter + ".csv" (replaced when
  // it exists); the counter grows only when the file was written whole. The file's path,
  // or nothing with the reason in error.
  std::optional<std::string> save_csv(const std::string& folder, const std::string& date, std::string& error);
  uint32_t save_counter() const { return save_counter_; }

 private:
  void show(const radio_sniffer& record, double now_s);
  void insert_rows(int32_t n);

  std::vector<sniffer_row> rows_;
  int32_t max_rows_ = kDefaultRows;
  std::array<radio_sniffer, 256> ring_{};
  uint8_t write_ = 0, read_ = 0;
  bool busy_ = false;
  uint32_t last_time_ = 0;
  std::array<double, 256> distance_read_{};
  uint32_t save_counter_ = 0;
  bool frozen_ = false;
  int32_t rate_count_ = 0;
  double rate_time_ = 0;
};

}  // namespace vz
