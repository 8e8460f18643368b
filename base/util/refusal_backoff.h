// A request that a device keeps refusing is asked less and less often: the wait after a
// refusal doubles from kFirstWait up to kLongestWait, and an answer puts it back to none.
// Times are mono_now() seconds, so tests step them with the replaced clock.
#pragma once

#include <algorithm>

namespace vz {

class refusal_backoff {
 public:
  static constexpr double kFirstWait = 1.0;
  static constexpr double kLongestWait = 32.0;

  bool may_ask(double now) const { return now >= not_before_; }
  // A refusal at `now`; true when it begins a run of refusals (the one to say out loud).
  bool refused(double now) {
    const bool first = wait_ == 0;
    wait_ = first ? kFirstWait : std::min(wait_ * 2, kLongestWait);
    not_before_ = now + wait_;
    return first;
  }
  void answered() { wait_ = not_before_ = 0; }
  double wait() const { return wait_; }

 private:
  double wait_ = 0;
  double not_before_ = 0;
};

}  // namespace vz
