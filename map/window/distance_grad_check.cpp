#include "map/window/distance_grad_check.h"

namespace vz {

bool distance_grad_check::tick(double now, const std::string& folder) {
  if (!started_) {
    started_ = true;
    watch_.open(folder);
    next_check_ = now + kCheckPeriodS;
    return true;
  }
  if (now < next_check_) return false;
  next_check_ = now + kCheckPeriodS;
  if (!watch_.fired()) return false;
  // Armed again before the read, so a write during the read is seen at the next check.
  watch_.rearm();
  return true;
}

}  // namespace vz
