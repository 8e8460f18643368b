// Busy predicates: a unit that must not be disturbed (log playback, the automatic map
// build, the firmware update) registers a predicate, and polling, request submission and
// periodic checks ask the lists before they act.
#pragma once

#include <functional>
#include <vector>

namespace vz {

using busy_predicate = std::function<bool()>;

class busy_list {
 public:
  void add(busy_predicate p) { predicates_.push_back(std::move(p)); }  // no duplicate test
  // True at the first predicate that answers true; the rest are not asked.
  bool any() const;
  void clear() { predicates_.clear(); }

 private:
  std::vector<busy_predicate> predicates_;
};

void busy_register(busy_predicate p);
bool busy_any();
void fw_window_busy_register(busy_predicate p);
bool fw_window_busy_any();
void fw_job_busy_register(busy_predicate p);
bool fw_job_busy_any();

// Empties the three lists (program start).
void busy_lists_init();

}  // namespace vz
