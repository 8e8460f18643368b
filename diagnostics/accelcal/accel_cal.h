// The accelerometer calibration: steady readings of a device held in several orientations
// become rows; per axis the largest and smallest settled reading give an offset ("Zero")
// and a scale factor ("K") that makes the axis read +-1000 milli-g. Readings come either
// filled by hand (the newest row follows the live reading until "save line" settles it) or
// automatically (a reading that moves by more than 10 starts a new row, the first steady
// one settles it). The rows and the summary travel in .acc files. Plain model: the window
// shows its grid.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

using accel_triple = std::array<float, 3>;

struct accel_cal_row {
  accel_triple v{};
  uint8_t marker = 0;
  bool settled = false;
};

// The grid as the window shows it: rows 0..5 are the fixed header ("X", "Y", "Z" over
// "Max", "Min", "Delta", "Zero", "K"), rows 6.. the rows of the class, newest first.
struct accel_cal_grid {
  static constexpr int32_t kFixedRows = 6;
  static constexpr int32_t kColumns = 4;
  std::vector<std::array<std::string, kColumns>> cells;
};

class taccel_cal_class {
 public:
  static constexpr float kMoveThreshold = 10;      // a reading that moves more starts a row
  static constexpr float kNoValue = 100500;        // start of min/max, and K of a flat axis
  static constexpr float kShownKLimit = 100000;    // K above it leaves its cell empty
  static constexpr int32_t kFileSignature = 0x00E27D31;
  static constexpr int32_t kMaxFileRows = 100500;

  taccel_cal_class();

  // Rows emptied, the current sample zeroed, not moving; the summary stays.
  void reset();
  // One reading (the window drops it while paused).
  void add_sample(float x, float y, float z, uint8_t marker);
  // Recomputes the summary from the settled rows and fills the grid.
  void refresh_table();
  void append_current();
  // Settles the last row at the current reading.
  void save_line();
  void update_live_row(float x, float y, float z, uint8_t marker);
  void take_sample(float x, float y, float z, uint8_t marker);

  static bool differs(float a, float b) { return a - b > kMoveThreshold || b - a > kMoveThreshold; }
  static float k_factor(float max, float zero);

  // Writes the summary and the rows (markers and settled marks are not kept); false when
  // the file cannot be written.
  bool save_file(const std::string& path) const;
  // Reads what the file holds, stopping quietly where it ends; a row count outside
  // 0..100500 counts as none. Loaded rows are not settled and the file's summary stays
  // until a row settles. False only when the file cannot be opened.
  bool load_file(const std::string& path);

  bool manual_fill = false;
  uint8_t line_pending = 0;  // "save line" was pressed: the next reading starts a new row

  const std::vector<accel_cal_row>& rows() const { return rows_; }
  const accel_cal_row& current() const { return current_; }
  bool moving() const { return moving_; }
  const accel_triple& minimum() const { return min_; }
  const accel_triple& maximum() const { return max_; }
  const accel_triple& delta() const { return delta_; }
  const accel_triple& zero() const { return zero_; }
  const accel_triple& k() const { return k_; }
  const accel_cal_grid& grid() const { return grid_; }

 private:
  void set_last_row(const accel_cal_row& r);
  // The reading into the last row, settled or still moving.
  void set_last_from(float x, float y, float z, uint8_t marker, bool settled);

  std::vector<accel_cal_row> rows_;
  accel_cal_row current_;
  accel_triple min_{}, max_{}, delta_{}, zero_{}, k_{};
  bool moving_ = false;
  bool summary_from_file_ = false;
  accel_cal_grid grid_;
};

// A reading rounded to a whole number (halves to even), as the grid shows it.
std::string accel_rounded_text(float v);

}  // namespace vz
