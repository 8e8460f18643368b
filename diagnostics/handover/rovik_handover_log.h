// The handover telemetry of one mobile beacon as a grid, newest first: each record takes at
// least two rows (frequencies and submap entries on the first, channel levels on the
// second). Every episode in which the beacon had lost its submap is copied, once it finds
// one again, into the hard handover table, which keeps about the last three episodes.
// Plain C++; the window shows the rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "robots/payload/user_payload.h"

namespace vz {

class handover_submaps;

constexpr int32_t kHandoverColumns = 19;
using handover_row = std::array<std::string, kHandoverColumns>;

namespace handover_col {
constexpr int32_t time = 0, dt = 1, cur_submap = 2, f1 = 3, sm_freq = 8, sm = 9, pos = 10, sz = 11, dh_map = 12,
                  dh_meas = 13, q = 18;
}

class trovik_handover_log {
 public:
  static constexpr int32_t kMinRows = 2, kMaxRows = 10000, kDefaultRows = 200;

  explicit trovik_handover_log(handover_submaps& submaps);

  static const handover_row& header();

  // One decoded record of the shown beacon; false when it was not shown (frozen, or a
  // nested call).
  bool add_record(const rovik_info_record& record);

  // Row 0 is the header in both grids.
  const std::vector<handover_row>& rows() const { return rows_; }
  const std::vector<handover_row>& hard_handover_rows() const { return hh_rows_; }

  int32_t max_rows() const { return max_rows_; }
  // Keeps at most max rows below the header in the grid.
  void set_max_rows(int32_t n);

  bool frozen() const { return frozen_; }
  void toggle_freeze() { frozen_ = !frozen_; }
  // Both grids back to the header, no last time stamp, the episode ring empty.
  void clear();

  // The rows below the header, cells joined by ", ", each line cut at 255 characters.
  std::string csv_text() const;
  // Writes csv_text to folder + "handover_" + date + "_" + counter + ".csv" (replaced when
  // it exists); the counter grows only when the file was written whole. The file's path,
  // or nothing with the reason in error.
  std::optional<std::string> save_csv(const std::string& folder, const std::string& date, std::string& error);
  uint32_t save_counter() const { return save_counter_; }

 private:
  void show(const rovik_info_record& record);
  void insert_rows(std::vector<handover_row>& grid, int32_t n) const;
  void copy_handover_episode();

  handover_submaps& submaps_;
  std::vector<handover_row> rows_;
  std::vector<handover_row> hh_rows_;
  int32_t max_rows_ = kDefaultRows;
  uint32_t last_time_ = 0;
  bool frozen_ = false;
  bool busy_ = false;
  bool previous_had_no_submap_ = false;
  std::array<int32_t, 3> episodes_{};
  int32_t next_episode_ = 0;
  uint32_t save_counter_ = 0;
};

}  // namespace vz
