// The stream polling's callback on the action timers: it stays on its subscriber's timer
// (wherever the operator bound it) only while a stream is wanted, so that a timer left with
// no callback sleeps. The timers are looked up at every switch.
#pragma once

#include <cstdint>

#include "base/timers/action_timers.h"
#include "live/stream/stream_processor.h"

namespace vz {

constexpr int32_t kStreamPollingSubscriber = 32;
constexpr int32_t kStreamPollingTimer = 7;  // 10 ms by default

class stream_polling_switch_on_action_timers final : public stream_polling_switch {
 public:
  stream_polling_switch_on_action_timers(taction_timers& (*timers)(), action_callback polling) : timers_(timers), polling_(polling) {}
  void set_polling(bool on) override;
  // Tells the stream processors how often the polling's beat comes now (its timer's
  // interval, which the operator may change, or none while it is off its timer).
  void note_beat();

 private:
  taction_timer* bound_timer() const;
  taction_timers& (*timers_)();
  action_callback polling_;
};

}  // namespace vz
