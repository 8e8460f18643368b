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

// One distance of a devices-coordinates pack as the table's listeners hear it.
struct range_pair_distance {
  uint8_t tx = 0, tx_sub = 0;
  bool tx_rovik = false;
  uint8_t rx = 0, rx_sub = 0;
  bool rx_rovik = false;
  float metres = 0;
  uint8_t mode = 0;
};

// Who hears of the table's changes. Listeners are called in the order they subscribed and
// stay for the whole run; each takes the events it needs.
class range_matrix_listener {
 public:
  virtual ~range_matrix_listener() = default;
  virtual void rows_rebuilt() {}
  // Every record of a devices-coordinates pack that passed the device checks.
  virtual void pair_distance(const range_pair_distance&) {}
  // Such a record that involves a mobile beacon.
  virtual void mobile_distance(uint8_t rovik, uint8_t other, float metres) {}
  virtual void pack_start() {}
  virtual void pack_end() {}
  // The ranges file could not be written or had lines it refused.
  virtual void ranges_file_problem(const std::string&) {}
};

// A device's range adjustment table, and the pair list written into a device: 32 entries of
// the partner's address and flags (bit 0: not used, bit 1: frozen).
using range_adjust_table = std::array<uint8_t, 64>;
constexpr uint8_t kPairNotUsed = 1, kPairFrozen = 2;

// Hands a device its pair list to write; the wiring plugs the device's write.
class range_pair_lists {
 public:
  virtual ~range_pair_lists() = default;
  virtual void send_pair_list(uint8_t address, const range_adjust_table& list) = 0;
};

// One pair whose flags the operator set or the ranges file gave.
struct range_pair_setting {
  uint8_t first = 0, first_sub = 0, second = 0, second_sub = 0;
  bool use = true, frozen = false, cleared = false;
};

// The ranges file: one line per pair, "first,second,a,b" with a = 1 for a pair not used and
// b = 1 for a frozen one.
struct ranges_file_problem {
  int line = 0;  // 1-based; 0: the file as a whole
  std::string reason;
};
struct ranges_file_content {
  std::vector<range_pair_setting> records;
  std::vector<ranges_file_problem> refused;
};
// Reads the text line by line; a line that is no pair is refused with its number and the
// rest are taken. Never throws for any text.
ranges_file_content parse_ranges_text(const std::string& text);
std::string format_ranges_text(const std::vector<range_pair_setting>& records);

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
  void subscribe(range_matrix_listener* listener) {
    if (listener) listeners_.push_back(listener);
  }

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

  // ---- pair settings and the ranges file ----
  // Where the ranges file lives; empty keeps the settings in memory only.
  void set_ranges_file(const std::string& path) { ranges_path_ = path; }
  void set_pair_lists(range_pair_lists* lists) { pair_lists_ = lists; }
  const std::vector<range_pair_setting>& pair_settings() const { return settings_; }
  // The pair's flags into the settings (both directions when asked); both devices get their
  // pair lists.
  void commit_pair(int row, int column, bool both);
  void pair_settings_put(int row_a, int row_b, bool use, bool frozen);
  // A device's range adjustment table as it read it; applied to its row when it has one.
  void set_device_pairs(uint8_t address, const range_adjust_table& table);
  void apply_device_pairs(int row);
  // The map erase: no pair keeps a setting.
  void reset_pair_settings();
  void apply_pair_settings();
  // The pair list row a's device is given.
  range_adjust_table pair_list(int row) const;
  // Rewrites the file whole (a failed write leaves the old file); false with the reason.
  bool write_ranges_file(std::string* error = nullptr) const;
  // Replaces the settings with the file's pairs (a missing file gives none); refused lines
  // are reported and left out, and a file that cannot be read changes nothing.
  ranges_file_content read_ranges_file();

 private:
  struct tables;
  void take_snapshot();
  // Sorts, carries every surviving pair over from the snapshot and applies the pair
  // settings; rows added since the snapshot then take their devices' stored tables.
  void rebuild(const std::vector<range_matrix_row>& added = {});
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
  std::vector<range_matrix_listener*> listeners_;
  // Pair settings.
  std::string ranges_path_;
  range_pair_lists* pair_lists_ = nullptr;
  std::vector<range_pair_setting> settings_;
  std::array<range_adjust_table, 255> device_tables_{};
  std::array<bool, 255> device_table_stored_{};
  void send_pair_list(int row);
  void settings_changed();
};

// The program's one table.
range_matrix& main_range_matrix();

}  // namespace vz
