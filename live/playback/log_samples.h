// The samples of a loaded position log: one record per position line, the growable list
// that holds them in file order and its time-sorted copy (the timeline), and the reading
// of the time stamp in a line's first column.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vz {

struct tlog_item {
  uint8_t address = 0;
  uint8_t sub_key = 0;
  int64_t time = 0;        // Unix ms of the line's stamp, taken as written (no zone conversion)
  int32_t time_shift = 0;  // ms from the ultrasound emission to the position's computation
  double x = 0, y = 0, z = 0;
  uint32_t flags = 1;  // bit 0: position unavailable (then 0, 0, 0)
  int32_t valid = 0;
  int32_t generated = 0;  // 1 for the extrapolation model's predictions
  uint8_t kind = 0;
  uint32_t sequence = 1;  // running number within the address, from 1 per load
  uint8_t source = 0;  // 0 the modem's position, 1 inertial fusion, 2 the mobile beacon's own fix
};

class tlog_array {
 public:
  void clear() {
    items_.clear();
    items_.shrink_to_fit();
  }
  void reserve(size_t n) { items_.reserve(n); }
  // Copies the record in at the end; its index.
  int32_t append(const tlog_item& item) {
    items_.push_back(item);
    return int32_t(items_.size() - 1);
  }
  int32_t count() const { return int32_t(items_.size()); }
  bool empty() const { return items_.empty(); }
  const tlog_item& operator[](int32_t i) const { return items_[size_t(i)]; }
  tlog_item& operator[](int32_t i) { return items_[size_t(i)]; }
  // The sample's time as a day-based date-time.
  double time_at(int32_t i) const;
  // By time; a run of samples with one time ends in the reverse of its order before the
  // sort (the playback draws them so, and the map ends on the one first in the file).
  // O(n log n) whatever the disorder. A scratch vector lends its storage to the sort and
  // gets the old storage back.
  void sort_by_time(std::vector<tlog_item>* scratch = nullptr);
  std::vector<tlog_item>& items() { return items_; }
  const std::vector<tlog_item>& items() const { return items_; }

 private:
  std::vector<tlog_item> items_;
};

// A line's stamp ("T2021_11_04__173001_581": year at character 2, month 7, day 10, hour
// 14, minute 16, second 18, milliseconds from 21 on; the characters between the parts may
// be anything): Unix ms of the date and time as written. False for a text shorter than 21
// characters, a part that is no number, a date or time that does not exist, milliseconds
// above 999 or the date-time 0.
bool parse_log_stamp(std::string_view column, int64_t& unix_ms);

}  // namespace vz
