// The eight shared action timers that carry all periodic work of the program. A module that
// needs periodic work registers a named subscriber (number, name, callback, default timer);
// the operator may move any subscriber to another timer and change the intervals, and those
// choices come back from the settings file as override lists. A subscriber without a
// callback is a configurable delay: its owner only asks for "its" timer's interval.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/settings/action_timer_count.h"

class QTimer;

namespace vz {

// A plain procedure, so that one callback can be found again and moved between timers.
using action_callback = void (*)();

constexpr int32_t kSubscriberSlots = 64;     // subscribers that can carry a timer override
constexpr int32_t kMinTimerInterval = 10;    // ms
constexpr int32_t kMaxTimerInterval = 60000;  // ms

// Hears when a timer gains or loses callbacks, so that a clock with nothing to run can sleep
// instead of waking the program for an empty tick.
class action_timer_watch {
 public:
  virtual ~action_timer_watch() = default;
  virtual void callbacks_changed(int32_t timer_id) = 0;
};

class taction_timer {
 public:
  taction_timer(int32_t id, int32_t default_interval_ms);

  int32_t id() const { return id_; }
  int32_t interval_ms() const { return interval_ms_; }
  int32_t default_interval_ms() const { return default_interval_ms_; }
  const std::vector<action_callback>& callbacks() const { return callbacks_; }

  void set_interval(int32_t ms);           // clamped to 10 .. 60000
  void add_callback(action_callback cb);     // appended unless already there
  void remove_callback(action_callback cb);  // first occurrence; the others keep their order
  void set_watch(action_timer_watch* watch) { watch_ = watch; }
  // Tells the watch that what its callbacks have to do changed.
  void changed() {
    if (watch_) watch_->callbacks_changed(id_);
  }

 private:
  action_timer_watch* watch_ = nullptr;
  int32_t id_;
  int32_t interval_ms_;
  int32_t default_interval_ms_;
  std::vector<action_callback> callbacks_;
};

struct taction_subscriber {
  int32_t index = 0;
  std::string name;                  // at most 255 characters
  action_callback callback = nullptr;  // none: a delay subscriber
  int32_t timer_id = 0;
  int32_t default_timer_id = 0;
};

// One override: timer interval n (1 .. 8) or subscriber n's timer (1 .. 64).
struct timer_override {
  int32_t n = 0;
  int32_t value = 0;
};

class taction_timers {
 public:
  taction_timers();  // the eight timers with their default intervals, no subscriber

  std::vector<std::unique_ptr<taction_timer>> timers;  // ids 1 .. 8, in creation order
  std::vector<taction_subscriber> subscribers;           // registration order
  std::array<int32_t, kActionTimerCount + 1> interval_override{};  // [1..8], 0 = none
  std::array<int32_t, kSubscriberSlots + 1> subscriber_timer_override{};  // [1..64], 0 = none

  std::vector<action_callback> resting_callbacks;

  // Day-based "now" of the delay queries; tests replace it.
  std::function<double()> now;

  // False, changing nothing, when the number is taken or the timer does not exist.
  bool subscribe(int32_t default_timer_id, action_callback callback, int32_t index,
                 const std::string& name);
  const taction_subscriber* find_subscriber(int32_t index) const;
  // The interval of the subscriber's timer; 0 when the subscriber or its timer is absent.
  int32_t subscriber_interval(int32_t index) const;
  // At least the subscriber's interval has passed since the day-based date-time `since`.
  bool subscriber_delay_elapsed(int32_t index, double since) const;
  bool rebind_subscriber(int32_t index, int32_t timer_id);
  // A callback with nothing to do for now rests: a clock whose callbacks all rest sleeps
  // as one without callbacks does, until one of them is woken (set_resting false). The
  // callback stays bound to its timer meanwhile, and a tick that comes runs it.
  void set_resting(action_callback callback, bool resting);
  bool resting(action_callback callback) const;
  void apply_overrides();
  void reset_to_defaults();
};

taction_timer* find_action_timer(taction_timers& timers, int32_t id);

// The program's one instance, created with its timers on first use.
taction_timers& action_timers();

// Stores the overrides read from the settings file or given in the timers editor
// (a negative value counts as no override) and applies them.
void apply_timer_overrides(taction_timers& timers, const std::vector<timer_override>& intervals,
                           const std::vector<timer_override>& subscriber_timers);

// Runs the callbacks of one timer (nothing while closing), then keeps the clock's interval
// in step with the action timer's.
void run_action_timer(taction_timer* timer, QTimer* window_timer, bool closing);

// The built-in name of a subscriber number, as the timers editor shows it.
std::string timer_subscriber_name(int32_t index);

}  // namespace vz
