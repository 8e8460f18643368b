#include "devices/requests/exchange_steps.h"

#include <memory>
#include <typeinfo>

#include "base/queue/exchange_worker.h"
#include "base/state/global_state.h"
#include "base/state/gui_activity.h"
#include "devices/requests/async_items.h"

namespace vz {

bool worker_call::await_suspend(std::coroutine_handle<> h) {
  // Whether the call came back before the step was parked (it ran at once), and whether
  // the step is parked waiting for it.
  struct parked_step {
    std::coroutine_handle<> step;
    bool parked = false;
    bool back = false;
  };
  auto parked = std::make_shared<parked_step>();
  parked->step = h;
  if (!item.worker) item.worker = std::make_shared<async_run>();
  trobot_async_any_item* owner = &item;
  item.exchange_pending = true;
  try {
    item.exchange = run_exchange(std::move(call), [owner, parked, run = item.worker] {
      // The item is gone, or the queue let go of this run: its steps end here.
      if (!run->current || app_closing()) return;
      owner->exchange_pending = false;
      parked->back = true;
      if (!parked->parked) return;
      gui_activity_scope activity(typeid(*owner).name());
      parked->step.resume();
    });
  } catch (...) {
    // A call that throws where it runs at once is over: the step sees the exception.
    item.exchange_pending = false;
    throw;
  }
  if (parked->back) return false;
  parked->parked = true;
  return true;
}

}  // namespace vz
