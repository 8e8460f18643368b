#include "diagnostics/imupp/imupp_thread.h"

#include <chrono>

namespace vz {

namespace {

// The pacing yields the processor to the rest of the system this often (seconds).
constexpr double kYieldEvery = 0.5;

}  // namespace

timu_process_thread::timu_process_thread(imupp_gui_thread& gui, std::function<void()> step, seconds_clock clock)
    : gui_(gui), step_(std::move(step)), clock_(std::move(clock)), control_(std::make_shared<control>()) {
  thread_ = std::thread([this] { execute(); });
}

timu_process_thread::~timu_process_thread() {
  terminate();
  join();
}

void timu_process_thread::terminate() {
  {
    std::lock_guard<std::mutex> g(control_->lock);
    control_->terminated = true;
  }
  control_->wake.notify_all();
}

bool timu_process_thread::terminated() const {
  std::lock_guard<std::mutex> g(control_->lock);
  return control_->terminated;
}

void timu_process_thread::join() {
  if (thread_.joinable()) thread_.join();
}

int64_t timu_process_thread::steps_run() const {
  std::lock_guard<std::mutex> g(control_->lock);
  return int64_t(control_->done);
}

void timu_process_thread::execute() {
  auto now = [this] { return clock_ ? clock_() : mono_now(); };
  double last_yield = now();
  const std::shared_ptr<control> c = control_;
  for (;;) {
    uint64_t ticket = 0;
    {
      std::lock_guard<std::mutex> g(c->lock);
      if (c->terminated) return;
      ticket = ++c->posted;
    }
    // The posted call holds the control block, not the thread object: it may come up after
    // the thread object is gone, and then finds the thread terminated.
    gui_.post([c, ticket, step = step_] {
      {
        std::lock_guard<std::mutex> g(c->lock);
        if (c->terminated) return;
      }
      step();
      {
        std::lock_guard<std::mutex> g(c->lock);
        c->done = ticket;
      }
      c->wake.notify_all();
    });
    {
      std::unique_lock<std::mutex> g(c->lock);
      c->wake.wait(g, [&] { return c->terminated || c->done >= ticket; });
      if (c->terminated) return;
    }
    if (now() - last_yield > kYieldEvery) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      last_yield = now();
    }
  }
}

}  // namespace vz
