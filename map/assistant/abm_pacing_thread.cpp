/*
 * Runs the build as a loop on its own thread while the steps execute on the GUI thread. execute
 * has init_build run once, then repeats an optional re-record, a solver step and publish;
 * synchronise posts each call and waits for its done flag. The shared channel keeps that flag and
 * the stop mark alive for calls still queued.
 */
#include "map/assistant/abm_pacing_thread.h"

namespace vz {

tauto_build_map_thread::tauto_build_map_thread(abm_build_steps& steps, abm_gui_thread& gui, bool rerecord)
    : steps_(steps), gui_(gui), rerecord_(rerecord) {
  thread_ = std::jthread([this](std::stop_token stop) { execute(stop); });
}

tauto_build_map_thread::~tauto_build_map_thread() { stop(); }

void tauto_build_map_thread::stop() {
  {
    std::lock_guard lock(channel_->mutex);
    channel_->stopped = true;
  }
  thread_.request_stop();
  // A thread cannot join itself, so a stop from its own code only requests the end.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

template <typename Call>
bool tauto_build_map_thread::synchronise(std::stop_token stop, Call call) {
  std::shared_ptr<channel> ch = channel_;
  {
    std::lock_guard lock(ch->mutex);
    if (ch->stopped) return false;
    ch->done = false;
  }
  gui_.post([ch, call] {
    {
      std::lock_guard lock(ch->mutex);
      if (ch->stopped) return;
    }
    call();
    std::lock_guard lock(ch->mutex);
    ch->done = true;
    ch->done_changed.notify_all();
  });
  std::unique_lock lock(ch->mutex);
  return ch->done_changed.wait(lock, stop, [&] { return ch->done; });
}

void tauto_build_map_thread::execute(std::stop_token stop) {
  // The calls reach the steps alone: a stopped thread may be freed while one still runs.
  abm_build_steps& steps = steps_;
  if (!synchronise(stop, [&steps] { steps.init_build(); })) return;
  while (!stop.stop_requested()) {
    ++cycles_;
    // Read once, so a change during the cycle cannot make the solver step disagree with the pass
    // before it.
    const bool rerecord = rerecord_;
    if (rerecord && !synchronise(stop, [&steps] { steps.rerecord_clusters(); })) return;
    if (!synchronise(stop, [&steps, rerecord] { steps.solver_step(rerecord); })) return;
    if (!synchronise(stop, [&steps] { steps.publish(); })) return;
  }
}

}  // namespace vz
