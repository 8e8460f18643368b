/*
 * Keeps the registry that ties numbered subscribers to shared periodic timers, and runs a timer's
 * callbacks when its clock ticks. Registering a subscriber puts its callback on its default timer,
 * or on the one an override names, and rebinding moves the callback later. Overrides live in
 * arrays on the registry, so they serve both subscribers already present and those registered
 * afterwards. Changes to callbacks or their resting state reach the clocks through each timer's
 * watch, while a changed interval is copied to the clock after a tick's callbacks have run.
 */
#include "base/timers/action_timers.h"

#include <QTimer>
#include <algorithm>

#include "base/state/gui_activity.h"
#include "base/strings/short_text.h"
#include "base/util/file_stamps.h"

namespace vz {

namespace {

// Entry i belongs to timer i + 1, so timer 1 starts at 1000 ms and timer 7 at 10 ms, the lowest
// interval allowed.
constexpr std::array<int32_t, kActionTimerCount> kDefaultIntervals = {1000, 100, 500, 10000,
                                                                      5000, 2500, 10,  50};

// Numbers 8 and 15 are unassigned: they read as "Subscriber #8" and "Subscriber #15".
constexpr const char* kSubscriberNames[] = {
    nullptr,
    "Devices monitor",
    "Default settings apply check",
    "Keyboard states check",
    "SW interface mode monitor",
    "USB refresh (low rate)",
    "Async queue check",
    "Virtual pen check",
    nullptr,
    "Events logger",
    "Medium rate devices communication",
    "USB connection check",
    "Async queue size check",
    "Beacons autodetect",
    "Visual data editors check",
    nullptr,
    "Request monitor timeout check",
    "Delayed save map check",
    "Main window caption refresh",
    "IMU 3D view verify",
    "IMU via modem status check",
    "System deactivation check",
    "Floorplans delayed load",
    "Check devices problems",
    "Refresh UDP server status",
    "Check no modem state",
    "No modem show delay",
    "Drone start retry period",
    "App focus status update",
    "Main window pos save delay",
    "Auto build map open delay",
    "Tutorial episodes update",
    "Stream polling",
    "Maximum rate devices communication",
    "High rate devices communication",
    "System status polling",
    "Log flush rate",
    "Test finish check",
    "USB ports list check",
    "Logs flush age",
    "File transfer update",
    "Tutorial autorun delay",
    "Browser: auto close vodudoduz delay",
    "Check devices no connection status",
    "Bench command file (headless API)",
    "Status bar clock",
    "Firmware flash indicator (retired - pinned, not bindable)",
};
// Slot 0 is a placeholder that lets a subscriber number index the table directly, so the highest
// named number is one less than the table's size.
constexpr int32_t kNamedSubscribers = int32_t(std::size(kSubscriberNames)) - 1;

bool in_override_range(int32_t index) { return index >= 1 && index <= kSubscriberSlots; }

// The built-in name of the program's subscriber that runs this callback, for stall
// reports; a text that lives for the whole run.
const char* callback_activity_name(action_callback cb) {
  for (const auto& s : action_timers().subscribers)
    if (s.callback == cb && s.index >= 1 && s.index <= kNamedSubscribers && kSubscriberNames[s.index])
      return kSubscriberNames[s.index];
  return "action timer subscriber";
}

}  // namespace

taction_timer::taction_timer(int32_t id, int32_t default_interval_ms)
    : id_(id), interval_ms_(0), default_interval_ms_(default_interval_ms) {
  set_interval(default_interval_ms);
}

void taction_timer::set_interval(int32_t ms) {
  // Out-of-range values are pulled to the nearest limit, so 5 becomes 10 and 90000 becomes 60000.
  // The watch is not told: a running clock takes the new interval at the end of its next run.
  interval_ms_ = std::clamp(ms, kMinTimerInterval, kMaxTimerInterval);
}

void taction_timer::add_callback(action_callback cb) {
  if (std::find(callbacks_.begin(), callbacks_.end(), cb) != callbacks_.end()) return;
  callbacks_.push_back(cb);
  // Told only after the list has changed, because the watch reads callbacks() to decide whether
  // the clock has work.
  changed();
}

void taction_timer::remove_callback(action_callback cb) {
  auto it = std::find(callbacks_.begin(), callbacks_.end(), cb);
  if (it == callbacks_.end()) return;
  callbacks_.erase(it);
  changed();
}

taction_timers::taction_timers() : now(&now_local_days) {
  for (int32_t i = 0; i < kActionTimerCount; ++i)
    timers.push_back(std::make_unique<taction_timer>(i + 1, kDefaultIntervals[i]));
}

// Returns null for an unknown id, which callers use to check timer numbers. The pointer stays good
// when the list grows, since each timer is held on the heap.
taction_timer* find_action_timer(taction_timers& t, int32_t id) {
  for (auto& timer : t.timers)
    if (timer->id() == id) return timer.get();
  return nullptr;
}

// The pointer leads into the subscribers vector, so a later subscribe may invalidate it.
const taction_subscriber* taction_timers::find_subscriber(int32_t index) const {
  for (const auto& s : subscribers)
    if (s.index == index) return &s;
  return nullptr;
}

bool taction_timers::subscribe(int32_t default_timer_id, action_callback callback,
                               int32_t index, const std::string& name) {
  if (find_subscriber(index)) return false;  // the first registration stays
  taction_subscriber s;
  s.index = index;
  s.name = cut_text(name);
  s.callback = callback;
  // The default is kept beside the current timer so that reset_to_defaults can find the way back
  // after an override or a rebind.
  s.timer_id = s.default_timer_id = default_timer_id;
  if (in_override_range(index)) {
    const int32_t o = subscriber_timer_override[size_t(index)];
    // An override naming a timer that does not exist is ignored and the default stays.
    if (o != 0 && find_action_timer(*this, o)) s.timer_id = o;
  }
  taction_timer* bound = find_action_timer(*this, s.timer_id);
  if (!bound) return false;
  if (callback) bound->add_callback(callback);
  subscribers.push_back(std::move(s));
  return true;
}

int32_t taction_timers::subscriber_interval(int32_t index) const {
  const taction_subscriber* s = find_subscriber(index);
  if (!s) return 0;
  for (const auto& timer : timers)
    if (timer->id() == s->timer_id) return timer->interval_ms();
  return 0;
}

bool taction_timers::subscriber_delay_elapsed(int32_t index, double since) const {
  const int32_t ms = subscriber_interval(index);
  // Intervals are never below 10 ms, so 0 can only mean a missing subscriber or timer, and such a
  // delay never elapses.
  if (ms == 0) return false;
  // Converts to the day fraction that now() uses: 5000 ms is 5 s, or about 0.0000579 days.
  const float days = float(ms) / 1000.0f / 86400.0f;
  return now() - since >= double(days);
}

bool taction_timers::rebind_subscriber(int32_t index, int32_t timer_id) {
  auto it = std::find_if(subscribers.begin(), subscribers.end(),
                         [&](const taction_subscriber& s) { return s.index == index; });
  if (it == subscribers.end()) return false;
  taction_timer* target = find_action_timer(*this, timer_id);
  if (!target) return false;
  // Without this return, the callback would be removed and added again, moving it to the end of
  // the timer's run order.
  if (it->timer_id == timer_id) return true;
  if (it->callback) {
    if (taction_timer* current = find_action_timer(*this, it->timer_id))
      current->remove_callback(it->callback);
    target->add_callback(it->callback);
  }
  it->timer_id = timer_id;
  return true;
}

void taction_timers::set_resting(action_callback callback, bool rest) {
  if (!callback || resting(callback) == rest) return;
  if (rest) {
    resting_callbacks.push_back(callback);
  } else {
    // The early return above guarantees that the callback is in the list here, so find cannot
    // yield end().
    resting_callbacks.erase(std::find(resting_callbacks.begin(), resting_callbacks.end(), callback));
  }
  // The resting list is already updated at this point, because a watch may call resting() while it
  // is being told.
  for (auto& timer : timers) {
    const auto& cbs = timer->callbacks();
    if (std::find(cbs.begin(), cbs.end(), callback) != cbs.end()) timer->changed();
  }
}

bool taction_timers::resting(action_callback callback) const {
  return std::find(resting_callbacks.begin(), resting_callbacks.end(), callback) != resting_callbacks.end();
}

void taction_timers::apply_overrides() {
  for (int32_t i = 1; i <= kActionTimerCount; ++i) {
    const int32_t o = interval_override[size_t(i)];
    // Zero leaves the present interval alone; going back to the default is the work of
    // reset_to_defaults.
    if (o == 0) continue;
    if (taction_timer* t = find_action_timer(*this, i)) t->set_interval(o);
  }
  // Indexes first: rebinding never adds or removes subscribers, but stay safe anyway.
  std::vector<int32_t> order;
  for (const auto& s : subscribers) order.push_back(s.index);
  for (int32_t index : order) {
    if (!in_override_range(index)) continue;
    const int32_t o = subscriber_timer_override[size_t(index)];
    if (o != 0) rebind_subscriber(index, o);
  }
}

void taction_timers::reset_to_defaults() {
  interval_override.fill(0);
  subscriber_timer_override.fill(0);
  // Clearing the override arrays moves nothing by itself, so intervals and bindings are put back
  // explicitly here and below.
  for (auto& t : timers) t->set_interval(t->default_interval_ms());
  std::vector<std::pair<int32_t, int32_t>> order;
  for (const auto& s : subscribers) order.emplace_back(s.index, s.default_timer_id);
  for (auto [index, timer_id] : order) rebind_subscriber(index, timer_id);
}

taction_timers& action_timers() {
  static taction_timers instance;
  return instance;
}

void apply_timer_overrides(taction_timers& timers, const std::vector<timer_override>& intervals,
                           const std::vector<timer_override>& subscriber_timers) {
  // Numbers outside the arrays are dropped, and entries not listed keep their earlier override. A
  // value of -3 is stored as 0; one that is too large is stored as given and clamped by
  // set_interval.
  for (const auto& o : intervals)
    if (o.n >= 1 && o.n <= kActionTimerCount)
      timers.interval_override[size_t(o.n)] = std::max(o.value, 0);
  for (const auto& o : subscriber_timers)
    if (in_override_range(o.n)) timers.subscriber_timer_override[size_t(o.n)] = std::max(o.value, 0);
  timers.apply_overrides();
}

void run_action_timer(taction_timer* timer, QTimer* window_timer, bool closing) {
  if (closing || !timer) return;
  // A copy: a callback may rebind a subscriber of this very timer.
  const std::vector<action_callback> callbacks = timer->callbacks();
  // The copy fixes this pass: a callback removed meanwhile still runs, and one added waits for the
  // next tick.
  for (action_callback cb : callbacks) {
    gui_activity_scope activity(callback_activity_name(cb));
    cb();
  }
  // Compared first because setting the interval of an active QTimer restarts its countdown. It
  // comes after the callbacks so that an interval they change takes effect at once.
  if (window_timer && window_timer->interval() != timer->interval_ms())
    window_timer->setInterval(timer->interval_ms());
}

std::string timer_subscriber_name(int32_t index) {
  if (index >= 1 && index <= kNamedSubscribers && kSubscriberNames[index])
    return kSubscriberNames[index];
  return "Subscriber #" + std::to_string(index);
}

}  // namespace vz
