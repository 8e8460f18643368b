// The thread that paces the map build. It does no work of its own: each cycle it has the GUI
// thread re-assign the recorded samples (while the recording goes on), make one solver step
// over all clusters and publish the result, one call at a time, waiting for each. There is
// no pause between cycles: the build runs as fast as the GUI thread answers.
//
// Stopping asks the thread to end and joins it. A call it handed over that has not run yet
// is dropped, so a stopped build never touches the state of the one that follows it; a call
// under way when the stop comes (the stop may come from inside it) finishes, and the thread
// ends without waiting for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "map/assistant/abm_window_links.h"

namespace vz {

// What the thread has the GUI thread run, in its order.
class abm_build_steps {
 public:
  virtual ~abm_build_steps() = default;
  virtual void init_build() = 0;
  virtual void rerecord_clusters() = 0;
  // The solver step, told whether this cycle began with a re-record pass.
  virtual void solver_step(bool rerecord_pass) = 0;
  // Either the solved best is applied (when asked since the last cycle) or the located
  // track is brought up to date.
  virtual void publish() = 0;
};

class tauto_build_map_thread {
 public:
  tauto_build_map_thread(abm_build_steps& steps, abm_gui_thread& gui, bool rerecord);
  ~tauto_build_map_thread();
  tauto_build_map_thread(const tauto_build_map_thread&) = delete;
  tauto_build_map_thread& operator=(const tauto_build_map_thread&) = delete;

  bool rerecord() const { return rerecord_; }
  void set_rerecord(bool on) { rerecord_ = on; }
  // Ends the thread and joins it; safe from inside one of its calls.
  void stop();
  // Cycles begun so far.
  int64_t cycles() const { return cycles_; }

 private:
  // A hand-over shared with the calls posted to the GUI thread, which may outlive the thread.
  struct channel {
    std::mutex mutex;
    std::condition_variable_any done_changed;
    bool done = false;
    bool stopped = false;
  };

  void execute(std::stop_token stop);
  // Has the GUI thread run the call and waits for it; false when stopped first.
  template <typename Call>
  bool synchronise(std::stop_token stop, Call call);

  abm_build_steps& steps_;
  abm_gui_thread& gui_;
  std::atomic<bool> rerecord_;
  std::atomic<int64_t> cycles_{0};
  std::shared_ptr<channel> channel_ = std::make_shared<channel>();
  std::jthread thread_;
};

}  // namespace vz
