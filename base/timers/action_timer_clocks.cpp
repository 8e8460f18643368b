#include "base/timers/action_timer_clocks.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>

#include "base/queue/exchange_worker.h"
#include "base/queue/hand_back_carrier.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"

namespace vz {

namespace {
// A clock this fast carries the exchange worker's hand-backs: one waits at most this long.
constexpr int kCarrierIntervalMs = kMinTimerInterval;
}  // namespace

action_timer_clocks::action_timer_clocks(taction_timers& timers, QObject* parent)
    : QObject(parent), timers_(timers) {
  for (int32_t i = 0; i < kActionTimerCount; ++i) {
    auto* t = new QTimer(this);
    t->setObjectName(QStringLiteral("tim_action%1").arg(i + 1));
    if (taction_timer* a = find_action_timer(timers_, i + 1)) t->setInterval(a->interval_ms());
    const int32_t id = i + 1;
    connect(t, &QTimer::timeout, this, [this, id] { tick(id); });
    clocks_[size_t(i)] = t;
    if (taction_timer* a = find_action_timer(timers_, id)) a->set_watch(this);
  }
}

action_timer_clocks::~action_timer_clocks() {
  exchange_hand_back_carrier(false);
  for (int32_t id = 1; id <= kActionTimerCount; ++id)
    if (taction_timer* a = find_action_timer(timers_, id)) a->set_watch(nullptr);
}

bool action_timer_clocks::has_work(int32_t id) {
  if ((id == 1 && timer1_extra) || (id == 2 && timer2_extra)) return true;
  const taction_timer* a = find_action_timer(timers_, id);
  if (!a) return false;
  const auto& callbacks = a->callbacks();
  return std::any_of(callbacks.begin(), callbacks.end(), [this](action_callback cb) { return !timers_.resting(cb); });
}

void action_timer_clocks::run_clock_if_needed(int32_t id) {
  QTimer* t = clocks_[size_t(id - 1)];
  if (!has_work(id)) {
    t->stop();
    tell_carrier();
    return;
  }
  if (t->isActive()) return;
  if (taction_timer* a = find_action_timer(timers_, id)) t->setInterval(a->interval_ms());
  t->start();
  tell_carrier();
}

void action_timer_clocks::tell_carrier() {
  exchange_hand_back_carrier(std::any_of(clocks_.begin(), clocks_.end(), [](const QTimer* t) {
    return t->isActive() && t->interval() <= kCarrierIntervalMs;
  }));
  // Every tick takes what waits first thing, so the soonest one can carry a hand-back that
  // nothing waits for, when it comes within the map's frame.
  int soonest_ms = -1;
  for (const QTimer* t : clocks_) {
    const int left = t->isActive() ? t->remainingTime() : -1;
    if (left >= 0 && (soonest_ms < 0 || left < soonest_ms)) soonest_ms = left;
  }
  using clock = std::chrono::steady_clock;
  const int rate = std::clamp(int(gparams().map_refresh_rate), 1, 100);
  const clock::time_point next =
      soonest_ms < 0 ? clock::time_point::max() : clock::now() + std::chrono::milliseconds(soonest_ms);
  exchange_hand_back_next_tick(next, std::chrono::microseconds(1000000 / rate));
}

void action_timer_clocks::start() {
  started_ = true;
  for (int32_t id = 1; id <= kActionTimerCount; ++id) run_clock_if_needed(id);
}

void action_timer_clocks::stop() {
  started_ = false;
  for (QTimer* t : clocks_) t->stop();
  tell_carrier();
}

void action_timer_clocks::callbacks_changed(int32_t timer_id) {
  if (started_ && timer_id >= 1 && timer_id <= kActionTimerCount) run_clock_if_needed(timer_id);
}

QTimer* action_timer_clocks::clock(int32_t id) const {
  return id >= 1 && id <= kActionTimerCount ? clocks_[size_t(id - 1)] : nullptr;
}

void action_timer_clocks::tick(int32_t id) {
  if (id < 1 || id > kActionTimerCount) return;
  const size_t i = size_t(id - 1);
  // A call's hand-back that waited for this tick comes before anything the tick starts,
  // as a posted one would have.
  exchange_take_hand_backs();
  if (busy_[i]) return;  // the previous run of this timer is still on the stack

  struct busy_guard {
    bool& flag;
    explicit busy_guard(bool& f) : flag(f) { flag = true; }
    ~busy_guard() { flag = false; }
  } guard(busy_[i]);

  // An exception ends this tick only; it must not leave through the event loop.
  try {
    if (id == 1 && timer1_extra) timer1_extra();
    if (id == 2 && timer2_extra) timer2_extra();
    if (!looked_up_[i]) {
      bound_[i] = find_action_timer(timers_, id);
      looked_up_[i] = true;
    }
    if (bound_[i]) run_action_timer(bound_[i], clocks_[i], app_closing());
    tell_carrier();  // the tick may have changed its clock's interval or stopped it
  } catch (const std::exception& e) {
    qWarning() << "action timer" << id << "tick failed:" << e.what();
  } catch (...) {
    qWarning() << "action timer" << id << "tick failed";
  }
}

}  // namespace vz
