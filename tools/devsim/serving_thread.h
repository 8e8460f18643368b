// The thread that answers for a simulated device, started so that it already runs when
// its owner's start() returns.
#pragma once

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
inline std::thread start_serving_thread(std::function<void()> serve) {
  auto running = std::make_shared<std::promise<void>>();
  std::future<void> first_turn = running->get_future();
  std::thread thread([running, serve = std::move(serve)] {
    running->set_value();
    serve();
  });
  first_turn.wait();
  return thread;
}

}  // namespace devsim
