// The beacon-pair distance table: for every ordered pair of devices that range by
// ultrasound, the last distance the receiving device (row) measured from the transmitting
// one (column), with the pair's flags and the texts and colours of the grid the map window
// paints. Rows follow the devices of the network; a change of rows takes a snapshot and
// rebuilds, so each pair's cell and flags move with its devices to their new indexes.
// The cell tables are allocated once (255 × 255) so that storing, colouring and looking up
// cost no allocation. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vz {

constexpr int kRangeCells = 255;

struct range_matrix_row {
  uint8_t address = 0;
  uint8_t sub_key = 0;  // 0..3: sub-units of one device
  bool row_wanted = true, column_wanted = true;
  bool row_shown = false, column_shown = false;
  bool is_rovik = false;
};

struct range_cell {
  float distance = 0;  // metres; 0 none
  double updated = 0;  // day-based time of the last non-zero store
};

struct range_pair_state {
  bool asymmetric = false;
  bool use = true;
  bool frozen = false;
  bool cleared = false;
};

// One distance of a devices-coordinates pack or a pack of ultrasound ranges.
struct range_pack_record {
  uint8_t rx = 0, rx_sub = 0, tx = 0, tx_sub = 0;
  float distance_mm = 0;
  uint8_t mode = 0;  // 0: an ordinary measurement
};

struct range_device_info {
  bool found = false, active = false, sleeping = false;
  bool is_rovik = false;
  bool is_lumetor = false;  // the gravik lumetor beacon model: directions never compared
  bool filter_on = false;
  int32_t filter_window = 0;
  int32_t frequency_hz = 0;  // rounded to a standard frequency
};

// What the table asks of the device list; the wiring plugs it. Without it every pack
// record is skipped.
class range_matrix_devices {
 public:
  virtual ~range_matrix_devices() = default;
  virtual range_device_info device_info(uint8_t address, bool transmitter) = 0;
  // The transmitter's distance filter (millimetres in and out).
  virtual float filter_distance(float distance_mm, uint8_t tx, uint8_t rx, int32_t window) = 0;
  virtual double now_days() = 0;
};

class range_matrix {
 public:
  range_matrix();
  ~range_matrix();
  range_matrix(const range_matrix&) = delete;
  range_matrix& operator=(const range_matrix&) = delete;

  void set_devices(range_matrix_devices* devices) { devices_ = devices; }
  void set_decimals(int n) { decimals_ = n; }
  // Plain white cells (the factory-test profiles).
  void set_plain(bool on) { plain_ = on; }

  // ---- storing ----
  // mm >= 65000 empties the cell; asymmetry compares both directions.
  void store_range(int row, int column, double distance_mm, bool wide_tolerance, bool skip_asymmetry);
  void set_distance(int row, int column, double metres);
  // A devices-coordinates pack (source 0) or a distance-table stream packet (source 1).
  void store_coordinates_pack(const std::vector<range_pack_record>& records, bool frozen_map, int source);
  void store_ultrasound_pack(const std::vector<range_pack_record>& records);

  // ---- rows ----
  struct routed_device {
    uint8_t address = 0;
    bool robot = false;
  };
  void sync_devices(const std::vector<routed_device>& devices);
  void set_device_present(uint8_t address, uint8_t sub_key, bool present);
  int row_count() const { return int(rows_.size()); }
  range_matrix_row row(int index) const;
  int find_row(uint8_t address, uint8_t sub_key) const;
  range_matrix_row* row_at(int index);
  void show_all();

  // ---- reading ----
  // 1-based positions; 0 the headers.
  const std::string& cell_text(int row, int column) const;
  uint32_t cell_color(int row, int column) const;  // 0x00BBGGRR
  bool cell_stale(int row, int column) const;      // 1-based
  range_cell distance_cell(int row, int column) const;
  range_pair_state pair_state(int row, int column) const;
  range_pair_state* pair_at(int row, int column);
  // Metres of the receiver's row and transmitter's column (sub-key 0), -1 for a missing row.
  double distance_between(uint8_t tx, uint8_t rx) const;
  bool pair_bad(uint8_t a, uint8_t b) const;
  int debug_line_count(int source) const;
  const std::string& debug_line(int source, int n) const;
  double pack_age_s(int source) const;

  // ---- clearing ----
  void clear();
  void clear_device_distances(uint8_t address, bool keep_recent);
  void clear_column(int column, bool keep_recent) { clear_line(column, true, keep_recent); }
  void clear_row(int row, bool keep_recent) { clear_line(row, false, keep_recent); }

 private:
  struct tables;
  void take_snapshot();
  void rebuild();
  void set_text(int row, int column, double metres);
  void add_row(uint8_t address, uint8_t sub_key);
  void clear_line(int index, bool column, bool keep_recent);
  void trace(int source, const range_pack_record& r, float d_mm, const std::string& reason);
  bool in_cells(int row, int column) const {
    return row >= 0 && column >= 0 && row < kRangeCells && column < kRangeCells && row < row_count() &&
           column < row_count();
  }

  range_matrix_devices* devices_ = nullptr;
  int decimals_ = 3;
  bool plain_ = false;
  std::vector<range_matrix_row> rows_, snapshot_rows_;
  std::unique_ptr<tables> t_;
  std::array<std::vector<std::string>, 2> debug_;
  std::array<double, 2> pack_time_{};
};

// The program's one table.
range_matrix& main_range_matrix();

}  // namespace vz
