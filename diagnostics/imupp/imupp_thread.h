// The thread that paces the track search. It does no work of its own: it hands one step
// after another to the GUI thread and waits for each to have run there, so the channels and
// the window are only ever touched on the GUI thread. Every half second it yields for 1 ms.
//
// Stopping never waits for the GUI thread: a step posted but not yet run when the thread is
// terminated does nothing when it comes up, and the thread itself leaves its wait at once.
// So terminating from inside a step, and joining on the GUI thread, cannot deadlock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/util/mono_clock.h"
#include "diagnostics/imupp/imupp_links.h"

namespace vz {

class timu_process_thread {
 public:
  // Starts at once. step runs on the GUI thread through gui; clock in seconds (empty: the
  // program's monotonic clock).
  timu_process_thread(imupp_gui_thread& gui, std::function<void()> step, seconds_clock clock = {});
  // Terminates and joins.
  ~timu_process_thread();
  timu_process_thread(const timu_process_thread&) = delete;
  timu_process_thread& operator=(const timu_process_thread&) = delete;

  // Asks the thread to leave; does not wait. Call on the GUI thread.
  void terminate();
  bool terminated() const;
  // Waits for the thread to have left (after terminate).
  void join();
  // Steps that have run on the GUI thread.
  int64_t steps_run() const;

 private:
  struct control {
    std::mutex lock;
    std::condition_variable wake;
    bool terminated = false;
    uint64_t posted = 0;
    uint64_t done = 0;
  };
  void execute();

  imupp_gui_thread& gui_;
  std::function<void()> step_;
  seconds_clock clock_;
  std::shared_ptr<control> control_;
  std::thread thread_;
};

}  // namespace vz
