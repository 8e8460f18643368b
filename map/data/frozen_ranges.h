// The commands of the distance table's popup: freezing a pair's distance (a fixed value
// the devices use instead of measuring it), unfreezing, the pair's use and cleared flags
// and a distance entered by hand. Freezing every pair of a submap goes through a queue
// applied one entry at a time: each entry's write into the network makes way for the next
// when it completes. While the queue has work the measured distances are not stored.
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "map/data/range_matrix.h"

namespace vz {

// Writes a frozen pair distance into the network; the wiring plugs the modem's write.
class frozen_range_hook {
 public:
  virtual ~frozen_range_hook() = default;
  virtual void write(uint8_t row_address, uint8_t row_sub, uint8_t column_address, uint8_t column_sub,
                     int32_t distance_mm) = 0;
  // Writes still under way.
  virtual bool busy() = 0;
  // A written distance still waits its turn: the next one must not take its place.
  virtual bool waiting() { return false; }
};

// Which row devices the freeze-all and unfreeze-all commands take.
class frozen_range_filter {
 public:
  virtual ~frozen_range_filter() = default;
  virtual bool accepts(uint8_t row_address) = 0;
};

class tdistance_popup_class {
 public:
  static constexpr size_t kQueueCapacity = 999;

  explicit tdistance_popup_class(range_matrix& matrix) : matrix_(matrix) {}
  void set_frozen_range_hook(frozen_range_hook* hook) { hook_ = hook; }

  // The current cell by 0-based table row and column; false when either is outside.
  bool select(int row, int column);
  int row() const { return row_; }
  int column() const { return column_; }

  void freeze_pair();
  // The mean of both directions; with queue the pair is appended to the queue instead.
  void freeze_average(bool queue);
  void unfreeze_pair();
  void freeze_all(frozen_range_filter* filter);
  void unfreeze_all(frozen_range_filter* filter);
  void toggle_use();
  void toggle_cleared();
  // A distance entered by hand, limited to 0.01..65 m.
  void set_distance(double metres);

  // The next queue entry; false when the queue is exhausted. While the last entry's write
  // still waits its turn nothing is applied (true while entries remain).
  bool apply_next_frozen_range();
  bool frozen_ranges_pending() const { return index_ < queue_.size(); }
  bool frozen_ranges_busy() { return frozen_ranges_pending() || (hook_ && hook_->busy()); }
  size_t queued() const { return queue_.size(); }

 private:
  struct entry {
    uint8_t row_address, row_sub, column_address, column_sub;
    int32_t distance_mm;
  };
  bool valid() const { return row_ >= 0 && column_ >= 0; }
  void freeze_with(double distance_mm);
  void set_frozen_both(bool on);

  range_matrix& matrix_;
  frozen_range_hook* hook_ = nullptr;
  int row_ = -1, column_ = -1;
  std::vector<entry> queue_;
  size_t index_ = 0;
};

// The program's one set of commands, on the program's table.
tdistance_popup_class& main_distance_popup();

}  // namespace vz
