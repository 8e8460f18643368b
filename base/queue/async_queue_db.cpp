#include "base/queue/async_queue_db.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <array>
#include <exception>
#include <string>
#include <typeinfo>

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

// The pump: a precise 1 ms timer on the GUI thread that runs only while items wait.
QPointer<QTimer>& pump_timer() {
  static QPointer<QTimer> timer;
  return timer;
}

void wake_pump() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  QPointer<QTimer>& timer = pump_timer();
  if (!timer) {
    timer = new QTimer(app);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.data(), &QTimer::timeout, timer.data(), [] { async_queue_pump_tick(); });
  }
  if (!timer->isActive()) timer->start(1);
}

void idle_pump() {
  if (QTimer* timer = pump_timer(); timer && async_queue_count() == 0) timer->stop();
}

// After an exception the next tick waits 50 ms, giving whatever failed a moment.
void pause_pump() {
  if (QTimer* timer = pump_timer()) timer->start(50);
}

}  // namespace

tasync_queue* get_async_queue() {
  static tasync_queue* queue = [] {
    auto* q = new tasync_queue();  // lives for the whole run, as items refer to it
    q->set_on_waiting(wake_pump);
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
  if (q->busy) return false;
  q->busy = true;
  s.hold_taken = true;
  return true;
}

void async_queue_release_hold() {
  auto& s = switches();
  if (s.hold_taken) get_async_queue()->busy = false;
  s.hold_taken = false;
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
  try {
    q->dispatch();
    if (q->clear_requested && !q->running) {
      q->clear_requested = false;
      q->clear();
    }
  } catch (const std::exception& e) {
    async_queue_log_exception("tick", type_name(typeid(e)).c_str(), e.what());
    pause_pump();
    return;
  } catch (...) {
    async_queue_log_exception("tick", "unknown", "");
    pause_pump();
    return;
  }
  if (QTimer* timer = pump_timer(); timer && timer->interval() != 1) timer->setInterval(1);
  idle_pump();
}

gui_post_fn& async_work_poster() {
  auto& s = switches();
  if (!s.poster) {
    s.poster = [](std::function<void()> fn) {
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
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
