// A direct exchange made outside the request queue holds the queue while it lasts, so that
// no queued request goes out between a port's selection and its read.
#pragma once

#include "base/queue/async_queue_db.h"

namespace vz {

// Holds the queue while it lives; held() is false when the queue could not be taken, and
// then nothing may be exchanged.
class async_queue_hold {
 public:
  async_queue_hold() : held_(async_queue_try_hold()) {}
  ~async_queue_hold() {
    if (held_) async_queue_release_hold();
  }
  async_queue_hold(const async_queue_hold&) = delete;
  async_queue_hold& operator=(const async_queue_hold&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

}  // namespace vz
