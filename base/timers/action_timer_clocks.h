// The eight window-toolkit clocks behind the action timers. Each tick runs the callbacks of
// its action timer on the GUI thread; a tick that arrives while the previous run of the
// same timer still runs (a callback that pumps events or shows a modal dialog) is skipped,
// so a timer's callbacks never overlap themselves. Different timers may interleave. A clock
// whose timer has nothing to run (no callback, or only resting ones) sleeps until one is
// added to it or woken. While a clock of the fastest interval runs, the exchange worker's
// hand-backs may wait for its ticks: each tick first runs what the worker handed back.
#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "base/timers/action_timers.h"

class QTimer;

namespace vz {

class action_timer_clocks : public QObject, public action_timer_watch {
  Q_OBJECT
 public:
  explicit action_timer_clocks(taction_timers& timers, QObject* parent = nullptr);
  ~action_timer_clocks() override;

  // Work the owner adds to the ticks of timers 1 and 2, before their callbacks.
  std::function<void()> timer1_extra;
  std::function<void()> timer2_extra;

  // Each clock with work at its action timer's interval; the others wait for a callback.
  void start();
  void stop();
  void callbacks_changed(int32_t timer_id) override;
  QTimer* clock(int32_t id) const;  // tim_action1 .. tim_action8
  void tick(int32_t id);            // what a clock's timeout runs

 private:
  bool has_work(int32_t id);
  void run_clock_if_needed(int32_t id);
  // Tells the exchange worker whether a clock runs that ticks often enough to carry its
  // hand-backs.
  void tell_carrier();

  taction_timers& timers_;
  bool started_ = false;
  std::array<QTimer*, kActionTimerCount> clocks_{};
  std::array<bool, kActionTimerCount> busy_{};
  std::array<taction_timer*, kActionTimerCount> bound_{};
  std::array<bool, kActionTimerCount> looked_up_{};
};

}  // namespace vz
