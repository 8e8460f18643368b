// The program's one request queue and the switches that belong with it: the hold taken
// by direct exchanges, the clearing deadline used while the modem port is lost, the
// device-polling pause and the interface-mode refresh hooks. A timer on the GUI thread
// runs the queue's steps whenever one can do something; items post their work as
// queued calls.
#pragma once

#include <cstdint>
#include <functional>

#include "base/queue/async_queue.h"

namespace vz {

// The queue, created on first use and kept for the whole run.
tasync_queue* get_async_queue();
// Number of waiting items.
int32_t async_queue_count();
// Runs n dispatch steps in a row.
void async_queue_run_passes(int32_t n);

// Takes the busy flag for a direct exchange. True without taking anything while the
// hold guard is off; false while an item runs or another holder has it.
bool async_queue_try_hold();
// Gives back a hold that async_queue_try_hold took; nothing otherwise.
void async_queue_release_hold();
// The hold guard (setting gui_exchange_guard, copied in by the command-file probe).
bool& async_queue_hold_guard();

// The queue is cleared once `seconds` have passed, unless cancelled before.
void async_queue_clear_after(float seconds);
void async_queue_cancel_clear();
// A clearing deadline is set and has not been carried out or cancelled.
bool async_queue_clear_pending();

// Device polling skips its work for the given time.
void pause_device_polling(float seconds);
bool device_polling_paused();

// Bodies of the two action-timer subscribers of the queue: "Async queue check"
// (default timer 1, 1000 ms) carries out a passed clearing deadline; "Async queue
// size check" (default timer 2, 100 ms) shows the number of waiting items.
void async_queue_check();
void async_queue_size_check();
// Where the size check shows the count (the main window's status bar).
std::function<void(int32_t)>& main_status_queue_size_hook();

// One tick of the pump: a dispatch step, then a clear request that came up meanwhile.
void async_queue_pump_tick();

// How an item's work reaches the GUI thread: a queued call on the application object.
// Tests replace it to run posted work when they choose; an empty one restores the default.
using gui_post_fn = std::function<void(std::function<void()>)>;
gui_post_fn& async_work_poster();

// Appends "yyyy-mm-dd hh:nn:ss  ASYNC-QUEUE <what> exception survived: <kind>: <text>"
// to _crash_log.txt beside the program, for the first 50 exceptions of the run.
void async_queue_log_exception(const char* what, const char* kind, const char* text);

// Interface-mode refresh hooks: one place per part whose look follows the interface mode.
// The part takes its place when it is created (the device list at its start, each window
// at its creation) and leaves it when it goes; an empty place has nothing to refresh.
class mode_dependent {
 public:
  virtual void refresh_for_mode() = 0;

 protected:
  ~mode_dependent() = default;
};
enum class mode_refresh_slot : int {
  devices = 0,
  ultrasound_selftest = 1,
  test_database = 2,
  ultrasound_receive = 3,
  gyroscope = 4,
  map = 5,
  imu_log = 6,
};
void set_mode_refresh_hook(mode_refresh_slot slot, mode_dependent* part);  // null: leaves
void run_mode_refresh_hook(mode_refresh_slot slot);

}  // namespace vz
