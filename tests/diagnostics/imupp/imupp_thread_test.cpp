// The pacing thread: its steps run only where the GUI thread runs the posted calls, one at a
// time; it stops from inside a step or from outside without waiting on the GUI thread, and
// a step still queued when it stopped does nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "diagnostics/imupp/imupp_search.h"
#include "diagnostics/imupp/imupp_thread.h"
#include "imupp_fixture.h"

namespace vz::imupp_test {
namespace {

using namespace std::chrono_literals;

// Runs the posted calls on this thread until the condition holds (or 5 s pass).
template <class Done>
bool gui_loop(imupp_posted_calls& gui, Done done) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (gui.run_pending() == 0) std::this_thread::sleep_for(100us);
  }
  return true;
}

TEST(process_thread, steps_run_on_the_thread_that_runs_the_posted_calls_one_after_another) {
  imupp_posted_calls gui;
  const std::thread::id gui_id = std::this_thread::get_id();
  int32_t steps = 0;
  bool elsewhere = false;
  timu_process_thread thread(gui, [&] {
    if (std::this_thread::get_id() != gui_id) elsewhere = true;
    ++steps;
  });
  ASSERT_TRUE(gui_loop(gui, [&] { return steps >= 50; }));
  // The thread waits for each step before it posts the next: never two queued.
  std::this_thread::sleep_for(5ms);
  EXPECT_LE(gui.run_pending(), 1);
  thread.terminate();
  thread.join();
  EXPECT_FALSE(elsewhere);
  EXPECT_GE(thread.steps_run(), 50);
}

TEST(process_thread, a_step_that_terminates_its_thread_ends_it_without_deadlock) {
  imupp_posted_calls gui;
  int32_t steps = 0;
  timu_process_thread* self = nullptr;
  timu_process_thread thread(gui, [&] {
    if (++steps == 3) self->terminate();
  });
  self = &thread;
  ASSERT_TRUE(gui_loop(gui, [&] { return thread.terminated(); }));
  thread.join();
  gui.run_pending();
  EXPECT_EQ(steps, 3);
}

TEST(process_thread, a_step_queued_when_the_thread_stopped_does_nothing_even_after_the_thread_is_gone) {
  imupp_posted_calls gui;
  std::atomic<int32_t> steps{0};
  {
    timu_process_thread thread(gui, [&] { ++steps; });
    // Let the thread post its first step, then stop it before the GUI thread runs it.
    std::this_thread::sleep_for(20ms);
  }  // terminated and joined here, with the step still queued
  EXPECT_EQ(gui.run_pending(), 1);
  EXPECT_EQ(steps.load(), 0);
}

TEST(process_thread, stopping_from_outside_never_waits_for_the_gui_thread) {
  imupp_posted_calls gui;  // nobody runs it
  auto thread = std::make_unique<timu_process_thread>(gui, [] {});
  std::this_thread::sleep_for(5ms);
  const auto start = std::chrono::steady_clock::now();
  thread.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// ---- The search's thread: made when a search starts, stopped when none runs ----

struct search_thread_fixture : ::testing::Test {
  imupp_window_standin window;
  imupp_track_display display{window};
  imupp_posted_calls gui;
  std::unique_ptr<imupp_search> search = std::make_unique<imupp_search>(window, display, gui);
  std::vector<timu_log_item> rec;
  imu_stage_timings store;

  void SetUp() override {
    window.config.start_max_search = 10;
    window.config.start_best_search = 5;
    window.config.max_search = 10;
    window.config.best_search = 2;
    window.config.static_sigma = 0;
    rec = make_recording({120, 20, {0.05, 0, 1}});
    for (size_t i = 0; i < rec.size(); i += 10) put_fix(rec[i], {0.001 * double(i), 0, 0}, false);
    window.timing = {&store, false};
  }

  // The window's event loop: posted steps and the 100 ms timer, until the search ends.
  bool run_to_the_end() {
    auto last_tick = std::chrono::steady_clock::now();
    return gui_loop(gui, [&] {
      if (std::chrono::steady_clock::now() - last_tick > 2ms) {
        search->timer_tick(false, int32_t(rec.size()));
        last_tick = std::chrono::steady_clock::now();
      }
      return !search->busy() && !search->thread_running();
    });
  }
};

TEST_F(search_thread_fixture, a_search_runs_to_its_end_on_the_thread_and_stops_it) {
  window.timing_window = true;
  search->search_stop_button_click(rec);
  ASSERT_TRUE(search->thread_running());
  ASSERT_TRUE(run_to_the_end());
  const imupp_search_status st = search->timer_tick(false, int32_t(rec.size()));
  EXPECT_TRUE(st.search_finished_shown);
  EXPECT_EQ(window.final_saves, std::vector<bool>{false});
  EXPECT_FALSE(search->channels[0]->final_track.empty());
  // The run's stages in the timing store: the start-angle search and the restart fixes
  // once each, the last refresh once, the final tracks and the smoothings many times.
  int32_t count[kImuTimingStages] = {};
  for (int32_t i = 0; i < store.write_position(); ++i) ++count[store.entries()[size_t(i)].stage];
  EXPECT_EQ(count[int32_t(timu_timing_stage::start_angles)], 1);
  EXPECT_EQ(count[int32_t(timu_timing_stage::branches)], 1);
  EXPECT_EQ(count[int32_t(timu_timing_stage::really_final_track)], 1);
  EXPECT_GE(count[int32_t(timu_timing_stage::final_track)], 2);
  EXPECT_GE(count[int32_t(timu_timing_stage::rtp)], 2);
  for (int32_t i = 0; i < store.write_position(); ++i)
    EXPECT_LE(store.entries()[size_t(i)].start, store.entries()[size_t(i)].stop);
}

TEST_F(search_thread_fixture, without_the_timing_window_nothing_is_timed) {
  search->search_stop_button_click(rec);
  ASSERT_TRUE(run_to_the_end());
  EXPECT_EQ(store.write_position(), 0);
  EXPECT_FALSE(window.timing.enabled);
}

TEST_F(search_thread_fixture, a_stopped_search_starts_again_with_a_new_thread) {
  window.config.auto_continue = false;  // runs until stopped
  search->search_stop_button_click(rec);
  ASSERT_TRUE(gui_loop(gui, [&] { return search->channels[0]->iterations >= 5; }));
  search->search_stop_button_click(rec);
  EXPECT_FALSE(search->busy());
  EXPECT_FALSE(search->thread_running());
  search->timer_tick(false, int32_t(rec.size()));
  search->search_stop_button_click(rec);
  EXPECT_TRUE(search->thread_running());
  ASSERT_TRUE(gui_loop(gui, [&] { return search->channels[0]->iterations >= 5; }));
  // Closing down mid-search: the thread stops and joins, and what it left queued is inert.
  search.reset();
  gui.run_pending();
}

}  // namespace
}  // namespace vz::imupp_test
