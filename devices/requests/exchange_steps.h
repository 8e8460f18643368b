// A request's run made of several exchanges with work on the GUI thread between them
// (read the defaults, tell the windows, decide what goes next), written as a coroutine:
// each `co_await on_worker(item, call)` hands one library call to the exchange runner
// and goes on on the GUI thread once that call has ended, so the window never waits on
// the line while the steps keep their order. Without a worker the call runs at once and
// the steps go straight on, as plain code would.
//
// The run holds the item's link from its first call to its end; the owner ends it with
// the usual accounting and lets the link go (see trobot_async_write_misc_commands). A
// run the queue let go of (the item's `worker` no longer current) is never resumed: its
// frame is dropped by the owner.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace vz {

class trobot_async_any_item;

template <class T>
class step_task;

namespace steps_detail {

struct promise_base {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;

  std::suspend_always initial_suspend() noexcept { return {}; }
  // A finished step goes back to whoever awaited it; the outermost one just stops.
  struct final_awaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      if (auto next = h.promise().continuation) return next;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  final_awaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }
};

}  // namespace steps_detail

// A lazily started step of a run answering a T; its frame lives as long as the task.
template <class T>
class step_task {
 public:
  struct promise_type : steps_detail::promise_base {
    T value{};
    step_task get_return_object() { return step_task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    void return_value(T v) { value = std::move(v); }
  };
  using handle = std::coroutine_handle<promise_type>;

  step_task() = default;
  explicit step_task(handle h) : h_(h) {}
  step_task(step_task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  step_task& operator=(step_task&& other) noexcept {
    if (this != &other) {
      drop();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  step_task(const step_task&) = delete;
  step_task& operator=(const step_task&) = delete;
  ~step_task() { drop(); }

  // The outermost step: runs it up to its first call handed over (or to its end).
  void start() {
    if (h_ && !h_.done()) h_.resume();
  }
  // Destroys the frame (and the steps it awaits); only for a run that is not executing.
  void drop() {
    if (h_) h_.destroy();
    h_ = {};
  }

  // Awaiting a step runs it and answers its value; what it threw is thrown here.
  auto operator co_await() && noexcept {
    struct awaiter {
      handle h;
      bool await_ready() const noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        h.promise().continuation = caller;
        return h;
      }
      T await_resume() {
        if (h.promise().error) std::rethrow_exception(h.promise().error);
        return std::move(h.promise().value);
      }
    };
    return awaiter{h_};
  }

 private:
  handle h_;
};

// Awaited in a step: `call` (a library exchange that touches only what it captured)
// goes to the exchange runner as the item's call; the step goes on back on the GUI
// thread after it. The item counts its call as handed over meanwhile. Give it a named
// function object: a lambda made inside the co_await expression itself is relocated
// bytewise by GCC 12, which breaks what it captured (a short string, say).
struct worker_call {
  trobot_async_any_item& item;
  std::function<void()> call;

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

inline worker_call on_worker(trobot_async_any_item& item, std::function<void()> call) {
  return worker_call{item, std::move(call)};
}

}  // namespace vz
