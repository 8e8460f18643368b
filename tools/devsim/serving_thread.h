// The thread that answers for a simulated device, started so that it already runs when
// its owner's start() returns.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace devsim {

// Starts `serve` on a thread of its own and returns once that thread has had its first
// turn. A peer may send its request the moment the simulator says it has started and
// waits for the answer only as long as a real device would take (100 ms); a new thread
// on a loaded machine can wait longer than that before it first runs, and the request
// would find nobody serving.
//
// Where the system allows it, the thread runs ahead of ordinary threads: a device answers
// on its own clock, but a simulator woken by a request on a busy machine could wait its
// turn past the peer's time-out (seen with the test suite running in parallel). Refused
// (no right to it), the thread simply runs as an ordinary one.
inline std::thread start_serving_thread(std::function<void()> serve) {
  auto running = std::make_shared<std::promise<void>>();
  std::future<void> first_turn = running->get_future();
  std::thread thread([running, serve = std::move(serve)] {
    sched_param lowest_ahead{};
    lowest_ahead.sched_priority = sched_get_priority_min(SCHED_FIFO);
    (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &lowest_ahead);
    running->set_value();
    serve();
  });
  first_turn.wait();
  return thread;
}

}  // namespace devsim
