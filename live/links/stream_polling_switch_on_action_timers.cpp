/*
 * Finds the timer through the subscriber's current binding at each call, adds or removes the
 * callback there, then reports the resulting beat.
 */
#include "live/links/stream_polling_switch_on_action_timers.h"

#include <algorithm>

namespace vz {

taction_timer* stream_polling_switch_on_action_timers::bound_timer() const {
  taction_timers& timers = timers_();
  const taction_subscriber* s = timers.find_subscriber(kStreamPollingSubscriber);
  return s ? find_action_timer(timers, s->timer_id) : nullptr;
}

void stream_polling_switch_on_action_timers::set_polling(bool on) {
  taction_timer* t = bound_timer();
  if (!t) return;
  if (on) t->add_callback(polling_);
  else t->remove_callback(polling_);
  // Must follow the change, since note_beat looks for the callback in the timer's list.
  note_beat();
}

void stream_polling_switch_on_action_timers::note_beat() {
  const taction_timer* t = bound_timer();
  const bool on = t && std::find(t->callbacks().begin(), t->callbacks().end(), polling_) != t->callbacks().end();
  // A bound 10 ms timer reports 10 with the callback on it, 0 without.
  set_stream_beat_interval(on ? t->interval_ms() : 0);
}

}  // namespace vz
