// Pausing a stoppable thread without polling: the pause ends at once when the thread is
// asked to stop, so loops can wait long and still stop promptly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace vz {

// Waits until the duration has passed or a stop is requested; true when stopped.
template <typename Rep, typename Period>
bool wait_for_stop(std::stop_token stop, std::chrono::duration<Rep, Period> duration) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  return woken.wait_for(lock, stop, duration, [] { return false; }) || stop.stop_requested();
}

// Waits until the time point or a stop request; true when stopped.
template <typename Clock, typename Duration>
bool wait_until_stop(std::stop_token stop, std::chrono::time_point<Clock, Duration> until) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  return woken.wait_until(lock, stop, until, [] { return false; }) || stop.stop_requested();
}

}  // namespace vz
