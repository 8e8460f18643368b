/*
 * Answers from a table in memory that one background thread keeps fresh. The first question about
 * a name tests the disk on the caller's thread, adds the name and starts the thread if none runs;
 * later ones return the last result. g_life guards which state is current and the state's own lock
 * guards its table; where both are held, g_life is taken first.
 */
#include "base/util/file_presence_probe.h"

#include "base/util/background_thread.h"
#include "base/util/stop_wait.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace vz {

namespace {

constexpr auto kPeriod = std::chrono::milliseconds(250);

// names and present run in parallel, and names are only ever appended, so an index stays valid
// after the lock is released.
struct probe_state {
  std::mutex lock;  // guards names and present; never held during a disk test
  std::vector<std::string> names;
  std::vector<bool> present;
  std::stop_source terminated;
  std::atomic<bool> finished{false};
  std::thread thread;
};

std::mutex g_life;  // guards g_state itself
probe_state* g_state = nullptr;
std::atomic<uint64_t> g_passes{0};

bool exists_now(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

void probe_run(probe_state* st) {
  const std::stop_token stop = st->terminated.get_token();
  while (!stop.stop_requested()) {
    // Names added during a pass wait for the next one.
    size_t count;
    {
      std::lock_guard<std::mutex> g(st->lock);
      count = st->names.size();
    }
    for (size_t i = 0; i < count && !stop.stop_requested(); ++i) {
      std::string name;
      {
        std::lock_guard<std::mutex> g(st->lock);
        // Copied, because an append during the unlocked disk test may move the strings.
        name = st->names[i];
      }
      const bool here = exists_now(name);
      std::lock_guard<std::mutex> g(st->lock);
      st->present[i] = here;
    }
    ++g_passes;
    // The pause ends at once at shutdown, so the thread sleeps the whole period.
    if (wait_for_stop(stop, kPeriod)) break;
  }
  // Set last: finish_or_abandon joins as soon as it sees this, and that join should return at
  // once.
  st->finished = true;
}

// Defined after g_life, so it is destroyed before it and can still lock it.
struct probe_finaliser {
  ~probe_finaliser() { file_probe_shutdown(); }
} g_finaliser;

}  // namespace

bool file_present(const std::string& file_name) {
  // Held throughout, so two callers cannot add the same name twice and shutdown cannot take the
  // state away midway.
  std::lock_guard<std::mutex> life(g_life);
  if (!g_state) g_state = new probe_state;
  probe_state* st = g_state;
  {
    std::lock_guard<std::mutex> g(st->lock);
    for (size_t i = 0; i < st->names.size(); ++i)
      if (st->names[i] == file_name) return st->present[i];
  }
  const bool here = exists_now(file_name);
  {
    std::lock_guard<std::mutex> g(st->lock);
    st->names.push_back(file_name);
    st->present.push_back(here);
  }
  if (!st->thread.joinable()) st->thread = std::thread(probe_run, st);
  return here;
}

uint64_t file_probe_passes() { return g_passes.load(); }

void file_probe_shutdown() {
  probe_state* st = nullptr;
  {
    // Unhooking the state under the lock lets a later question build a new one, and the wait below
    // then runs without blocking callers.
    std::lock_guard<std::mutex> life(g_life);
    st = g_state;
    g_state = nullptr;
  }
  if (!st) return;
  st->terminated.request_stop();
  if (!st->thread.joinable()) {
    delete st;
    return;
  }
  // A probe stuck on a hanging folder keeps its state.
  if (finish_or_abandon(st->thread, st->finished, std::chrono::milliseconds(3000), std::chrono::milliseconds(10)))
    delete st;
}

}  // namespace vz
