#include "base/queue/async_queue_db.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/queue/exchange_worker.h"
#include "base/queue/standing_exchange.h"
#include "base/util/program_folder.h"
#include "base/util/stamped_line.h"
#include "base/util/type_name.h"

namespace vz {

namespace {

struct queue_switches {
  double clearing_deadline = 0;
  bool hold_guard = true;
  bool hold_taken = false;
  double polling_pause_until = 0;
  int crash_lines = 0;
  std::array<mode_dependent*, 7> mode_hooks{};
  std::function<void(int32_t)> status_hook;
  gui_post_fn poster;
};

queue_switches& switches() {
  static queue_switches s;
  return s;
}

// The pump: a precise timer on the GUI thread that runs a dispatch step when one can do
// something. It ticks as soon as a step has work, sleeps until the next deadline of a
// waiting item (a start delay, a time-out, the release of a stuck link) and not at all
// while the link waits for a call on the exchange worker; what can give a step work wakes
// it: an item added or taken out, the worker's hand-back, a posted work that ran, a hold
// given back.
struct pump_state {
  QPointer<QTimer> timer;
  double paused_until = 0;  // mono_now(): no tick before, after an exception
  // While a tick's dispatch step runs: the works its launches post. They run as soon as
  // the step has returned, within the same event, rather than as events of their own.
  std::vector<std::function<void()>>* tick_works = nullptr;
};

pump_state& pump() {
  static pump_state p;
  return p;
}

// looked_again: after a tick, the new wait replaces the old one; from a wake, it may
// only come sooner.
void schedule_pump(bool looked_again) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  pump_state& p = pump();
  tasync_queue* q = get_async_queue();
  // A hand-back nothing waits for may ride on the next clock tick; one an item waits
  // behind may not.
  exchange_link_wanted(q->start_waiting() || q->clear_requested);
  // A call the worker repeats by itself keeps to the queue's idle spells, which include
  // the end of an item whose last call is over and nothing but its accounting is left.
  const bool idle = q->count() == 0 && !q->busy;
  const bool only_started =
      !idle && !q->start_waiting() && !q->clear_requested && !q->exclusive && !switches().hold_taken;
  exchange_queue_idle(idle, only_started ? q->count() : 0);
  if (const auto& look = exchange_standing_look()) look();
  const double in = q->next_step_in();
  if (std::isinf(in)) {
    if (p.timer) p.timer->stop();
    return;
  }
  if (!p.timer) {
    p.timer = new QTimer(app);
    p.timer->setObjectName(QStringLiteral("async_queue_pump"));
    p.timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(p.timer.data(), &QTimer::timeout, p.timer.data(), [] { async_queue_pump_tick(); });
  }
  // A step's deadlines are strict: the tick comes a millisecond after. A step due at once
  // runs as soon as the events before it are handled, without the thread sleeping in
  // between; while a step runs a nested event loop the pump looks every millisecond.
  double wait_s = in;
  const double pause_left = p.paused_until - mono_now();
  if (pause_left > wait_s) wait_s = pause_left;
  const bool at_once = wait_s <= 0 && !get_async_queue()->running;
  const int ms =
      at_once ? 0 : int(std::clamp(std::ceil(wait_s * 1000.0) + (in > 0 ? 1.0 : 0.0), 1.0, 60000.0));
  if (!looked_again && p.timer->isActive() && p.timer->remainingTime() >= 0 && p.timer->remainingTime() <= ms)
    return;
  p.timer->start(ms);
}

void wake_pump() { schedule_pump(false); }

// A wake at the top of an event of its own (the worker's hand-back, a posted work that
// ran) runs a step that is due at once right there, as the pump's tick would a moment
// later: one wake-up of the GUI thread instead of two.
void wake_pump_here() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  tasync_queue* q = get_async_queue();
  if (!q->running && pump().paused_until <= mono_now() && q->next_step_in() == 0) {
    async_queue_pump_tick();
    return;
  }
  schedule_pump(false);
}

// After an exception the next tick waits 50 ms, giving whatever failed a moment.
void pause_pump() { pump().paused_until = mono_now() + 0.05; }

}  // namespace

tasync_queue* get_async_queue() {
  static tasync_queue* queue = [] {
    auto* q = new tasync_queue();  // lives for the whole run, as items refer to it
    q->set_on_waiting(wake_pump);
    exchange_hand_back_listener() = wake_pump_here;
    return q;
  }();
  return queue;
}

int32_t async_queue_count() { return get_async_queue()->count(); }

void async_queue_run_passes(int32_t n) {
  tasync_queue* q = get_async_queue();
  for (int32_t i = 0; i < n; ++i) q->dispatch();
}

bool async_queue_try_hold() {
  auto& s = switches();
  if (!s.hold_guard) return true;
  tasync_queue* q = get_async_queue();
  // A call that has ended but whose accounting waits for the next clock tick holds the
  // link in name only: its accounting runs now, and the pump looks again after.
  if (q->busy && exchange_run_waiting_hand_backs()) wake_pump();
  if (q->busy) return false;
  q->busy = true;
  s.hold_taken = true;
  exchange_queue_idle(false);
  return true;
}

void async_queue_release_hold() {
  auto& s = switches();
  const bool given_back = s.hold_taken;
  if (given_back) get_async_queue()->busy = false;
  s.hold_taken = false;
  if (given_back) wake_pump();
}

bool& async_queue_hold_guard() { return switches().hold_guard; }

void async_queue_clear_after(float seconds) { switches().clearing_deadline = mono_now() + seconds; }

void async_queue_cancel_clear() { switches().clearing_deadline = 0; }

bool async_queue_clear_pending() { return switches().clearing_deadline != 0; }

void pause_device_polling(float seconds) { switches().polling_pause_until = mono_now() + seconds; }

bool device_polling_paused() { return mono_now() < switches().polling_pause_until; }

void async_queue_check() {
  auto& s = switches();
  if (s.clearing_deadline == 0 || mono_now() <= s.clearing_deadline) return;
  s.clearing_deadline = 0;
  tasync_queue* q = get_async_queue();
  if (!q->running) q->clear();
}

std::function<void(int32_t)>& main_status_queue_size_hook() { return switches().status_hook; }

void async_queue_size_check() {
  if (const auto& hook = switches().status_hook) hook(async_queue_count());
}

void async_queue_log_exception(const char* what, const char* kind, const char* text) {
  auto& s = switches();
  if (s.crash_lines >= 50) return;
  ++s.crash_lines;
  append_stamped_line(program_file("_crash_log.txt"), "%Y-%m-%d %H:%M:%S",
                      std::string("  ASYNC-QUEUE ") + what + " exception survived: " + kind + ": " + text);
}

void async_queue_pump_tick() {
  tasync_queue* q = get_async_queue();
  std::vector<std::function<void()>> works;
  pump_state& p = pump();
  std::vector<std::function<void()>>* outer = std::exchange(p.tick_works, &works);
  try {
    q->dispatch();
    if (q->clear_requested && !q->running) {
      q->clear_requested = false;
      q->clear();
    }
  } catch (const std::exception& e) {
    async_queue_log_exception("tick", type_name(typeid(e)).c_str(), e.what());
    pause_pump();
  } catch (...) {
    async_queue_log_exception("tick", "unknown", "");
    pause_pump();
  }
  p.tick_works = outer;
  // Outside the step, as a posted work runs: a work may itself run dispatch steps.
  for (auto& work : works) work();
  schedule_pump(true);
}

gui_post_fn& async_work_poster() {
  auto& s = switches();
  if (!s.poster) {
    // What the work did (its item done, the link given back) may let a step go on.
    s.poster = [](std::function<void()> fn) {
      QCoreApplication* app = QCoreApplication::instance();
      const bool gui_thread = app && QThread::currentThread() == app->thread();
      if (gui_thread && pump().tick_works) {
        pump().tick_works->push_back(std::move(fn));
        return;
      }
      if (app)
        QMetaObject::invokeMethod(
            app,
            [fn = std::move(fn)] {
              fn();
              wake_pump_here();
            },
            Qt::QueuedConnection);
    };
  }
  return s.poster;
}

void set_mode_refresh_hook(mode_refresh_slot slot, mode_dependent* part) {
  switches().mode_hooks[size_t(slot)] = part;
}

void run_mode_refresh_hook(mode_refresh_slot slot) {
  if (mode_dependent* part = switches().mode_hooks[size_t(slot)]) part->refresh_for_mode();
}

}  // namespace vz
