/*
 * Adds or removes the polling callback on the timer the polling subscriber points to, and does
 * nothing without such a timer.
 */
#include "live/stream/stream_polling_timer.h"

namespace vz {

void stream_polling_on_timer::set_polling(bool on) {
  taction_timers& timers = timers_();
  const taction_subscriber* s = timers.find_subscriber(kStreamPollingSubscriber);
  taction_timer* t = s ? find_action_timer(timers, s->timer_id) : nullptr;
  if (!t) return;
  if (on) t->add_callback(polling_);
  else t->remove_callback(polling_);
}

}  // namespace vz
