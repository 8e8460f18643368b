// Ending a background thread at exit without hanging the exit on it.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace vz {

// Waits up to limit, testing every step, for the thread's finished flag. Joins the thread
// and returns true when it finished; otherwise leaves it running (detached) with whatever
// it still uses, and returns false.
inline bool finish_or_abandon(std::thread& thread, const std::atomic<bool>& finished, std::chrono::milliseconds limit,
                              std::chrono::milliseconds step) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!finished && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(step);
  if (!finished) {
    thread.detach();
    return false;
  }
  thread.join();
  return true;
}

}  // namespace vz
