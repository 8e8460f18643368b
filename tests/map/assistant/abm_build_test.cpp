// The build: the pacing thread's calls in order on the GUI thread, stopping it mid-build
// (nothing of it runs afterwards), the recording's start and stop driving it, the program
// clock ending the run allowance, and the completion that places the beacons.
#include <atomic>

#include "base/settings/global_params.h"
#include "map/assistant/abm_pacing_thread.h"
#include "tests/map/assistant/abm_form_fixture.h"

namespace vz::test {
namespace {

struct recording_steps : abm_build_steps {
  std::vector<std::string> calls;
  std::function<void()> on_solver;
  void init_build() override { calls.push_back("init"); }
  void rerecord_clusters() override { calls.push_back("rerecord"); }
  void solver_step(bool rerecord) override {
    calls.push_back(rerecord ? "solver+" : "solver");
    if (on_solver) on_solver();
  }
  void publish() override { calls.push_back("publish"); }
};

TEST(abm_pacing_thread, runs_its_steps_in_order_one_at_a_time_on_the_gui_thread) {
  queued_gui gui;
  recording_steps steps;
  tauto_build_map_thread thread(steps, gui, true);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(gui.run_one());
  // Each call waits for the one before: never more than one handed over at a time.
  EXPECT_LE(gui.waiting(), 1u);
  thread.set_rerecord(false);
  // A cycle already begun keeps its re-record pass; the cycles after it have none.
  while (steps.calls.size() < 15) ASSERT_TRUE(gui.run_one());
  const auto plain = std::find(steps.calls.begin() + 7, steps.calls.end(), "solver");
  ASSERT_LT(plain - steps.calls.begin(), 11);
  for (auto it = plain; it != steps.calls.end(); ++it) EXPECT_TRUE(*it == "solver" || *it == "publish") << *it;
  const std::vector<std::string> want = {"init",    "rerecord", "solver+", "publish", "rerecord", "solver+", "publish"};
  EXPECT_EQ(std::vector<std::string>(steps.calls.begin(), steps.calls.begin() + 7), want);
  thread.stop();
}

// A stop while a call waits in the GUI queue: the call never runs, and the stop returns at
// once without the queue being served.
TEST(abm_pacing_thread, a_stopped_thread_leaves_its_waiting_call_unrun) {
  queued_gui gui;
  recording_steps steps;
  auto thread = std::make_unique<tauto_build_map_thread>(steps, gui, false);
  ASSERT_TRUE(gui.run_one());  // init
  for (int i = 0; i < 200 && gui.waiting() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(gui.waiting(), 1u);
  thread.reset();  // stops and joins
  while (gui.run_one()) {
  }
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"init"}));
}

// The build's end stops the thread from inside the solver call the thread is waiting for.
TEST(abm_pacing_thread, stops_from_inside_its_own_call_without_waiting_for_it) {
  queued_gui gui;
  recording_steps steps;
  tauto_build_map_thread* self = nullptr;
  steps.on_solver = [&] { self->stop(); };
  tauto_build_map_thread thread(steps, gui, false);
  self = &thread;
  while (gui.run_one()) {
  }
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"init", "solver"}));
}

class abm_build_test : public abm_form_test {
 protected:
  // Runs the GUI thread's posted calls until the thread has none left or n ran.
  int serve(int n = 1000) {
    int ran = 0;
    while (ran < n && gui.run_one()) ++ran;
    return ran;
  }
  // A cluster with three beacons the device list knows and the map shows.
  tabm_beacons_cluster& mapped_cluster(std::array<int32_t, 3> beacons) {
    tabm_beacons_cluster& k = clusters().add_cluster();
    for (size_t i = 0; i < 3; ++i) {
      k.add_beacon(beacons[i]);
      map.items[beacons[i]] = false;
    }
    return k;
  }
  // The cluster solved with its slots at known solution points.
  void solve(tabm_beacons_cluster& k, std::array<int32_t, 3> slots) {
    for (size_t i = 0; i < 3; ++i) {
      k.cluster_slots[i].address = slots[i];
      k.solution[i] = {slots[i], {double(i), double(i) * 2, 2.0}, 0};
    }
    k.solved = true;
  }
};

TEST_F(abm_build_test, recording_start_builds_with_re_record_and_its_stop_lets_the_build_conclude) {
  form->open_assistant();
  map.items = {{5, true}, {1, false}};
  form->set_beacon_height(1, 2.75);
  form->track_button(true, true);
  EXPECT_TRUE(a->window.recording);
  EXPECT_TRUE(form->build_thread_running());
  EXPECT_TRUE(form->thread_rerecord());
  EXPECT_EQ(devs.selected_rovik, 1);
  EXPECT_EQ(map.cluster_track_cleared, 1);
  // Every item takes its height: the table's or the default of its kind.
  EXPECT_DOUBLE_EQ(map.heights[1], 2.75);
  EXPECT_DOUBLE_EQ(map.heights[5], gparams().abm_default_rovik_height);
  EXPECT_DOUBLE_EQ(a->window.build_heights[1], 2.75);
  // The thread's first call empties what the recording took before it ran.
  form->handle_sample(sample({{1, 2.0f}}), false);
  ASSERT_GE(serve(1), 1);
  EXPECT_EQ(form->track.size(), 0);
  EXPECT_EQ(checks.resets, 1);
  form->handle_sample(sample({{1, 2.0f}}), false);
  serve(6);
  EXPECT_EQ(form->track.size(), 1);
  EXPECT_TRUE(a->solver.rerecord);

  tabm_beacons_cluster& k = mapped_cluster({1, 2, 3});
  k.solved = true;
  form->track_button(false, true);
  EXPECT_FALSE(a->window.recording);
  EXPECT_TRUE(form->build_thread_running());
  EXPECT_FALSE(form->thread_rerecord());
  EXPECT_EQ(k.solver.hold_factor, 50);
  EXPECT_EQ(k.solver.hold_countdown, 50);
  EXPECT_EQ(a->window.build_start, abm_now());
}

// After the recording stops, the run allowance lasts about 1.5 s on the program's clock;
// then the solver concludes, the thread ends and the step tells the result.
TEST_F(abm_build_test, the_run_allowance_runs_out_on_the_program_clock_and_the_build_concludes) {
  form->open_assistant();
  tabm_beacons_cluster& k = mapped_cluster({1, 2, 3});
  form->track_button(true, true);
  serve(4);
  form->track_button(false, true);
  serve(6);
  EXPECT_TRUE(form->build_thread_running());
  EXPECT_EQ(a->window.step, 0);
  advance(2.0);
  serve();
  EXPECT_FALSE(form->build_thread_running());
  EXPECT_EQ(k.solver.run_allowance, 0);
  // The cluster had no solution: the build failed, the trials leave the map.
  EXPECT_EQ(a->window.step, kAbmStepFailed);
  EXPECT_EQ(a->window.build_start, 0);
  EXPECT_TRUE(form->build_stopped);
  EXPECT_GE(view.trial_cleared, 1);
  EXPECT_EQ(gui.waiting(), 0u);
}

TEST_F(abm_build_test, a_restart_abandons_the_running_build_and_nothing_of_it_runs_afterwards) {
  form->open_assistant();
  form->start_build(true);
  serve(3);  // init, rerecord, solver
  const int updates = checks.updated;
  // A call of the old thread waits; the new build replaces it before the GUI serves it.
  for (int i = 0; i < 200 && gui.waiting() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  form->handle_sample(sample({{1, 2.0f}}), false);
  form->start_build(true);
  ASSERT_TRUE(form->build_thread_running());
  ASSERT_TRUE(gui.run_one());  // the old thread's publish: dropped
  EXPECT_EQ(checks.updated, updates);
  ASSERT_TRUE(gui.run_one());  // the new thread's initialisation
  EXPECT_EQ(form->track.size(), 0);
  EXPECT_EQ(checks.resets, 2);
}

TEST_F(abm_build_test, completion_places_the_solved_beacons_and_makes_unknown_ones_demonstration_beacons) {
  form->open_assistant();
  tabm_beacons_cluster& k = mapped_cluster({1, 2, 3});
  form->start_build(false);
  serve(1);  // the initialisation resets every cluster
  solve(k, {1, 2, 3});
  devs.inactive = {2};
  form->finish_build(k.id);
  EXPECT_EQ(a->window.step, kAbmStepBuilt);
  EXPECT_FALSE(form->build_thread_running());
  EXPECT_TRUE(k.finished[0]);
  EXPECT_TRUE(k.finished[1]);
  for (int32_t b : {1, 2, 3}) {
    ASSERT_TRUE(map.built.count(b)) << b;
    EXPECT_TRUE(form->placed(b));
  }
  tvector_3d want;
  a->conversion.to_map(want, k.solution[1].position);
  EXPECT_DOUBLE_EQ(map.built[2].x, want.x);
  EXPECT_DOUBLE_EQ(map.built[2].y, want.y);
  EXPECT_EQ(devs.demo, (std::vector<int32_t>{2}));
  EXPECT_DOUBLE_EQ(map.demo[2].z, gparams().abm_default_beacon_height);
  // A second report of the same end changes nothing.
  a->window.step = 3;
  form->finish_build(k.id);
  EXPECT_EQ(a->window.step, 3);
}

// Of two clusters the first fails: the second is not finished and the build failed.
TEST_F(abm_build_test, a_failed_cluster_fails_the_build_and_the_rest_is_left_unfinished) {
  form->open_assistant();
  tabm_beacons_cluster& first = mapped_cluster({1, 2, 3});
  tabm_beacons_cluster& second = mapped_cluster({4, 5, 6});
  form->start_build(false);
  serve(1);
  solve(second, {4, 5, 6});
  first.cluster_slots[0].address = 1;  // not solved
  first.mirror_check.state = 3;
  second.mirror_check.state = 6;
  form->finish_build(first.id);
  EXPECT_EQ(a->window.step, kAbmStepFailed);
  EXPECT_FALSE(first.finished[0]);
  EXPECT_TRUE(first.finished[1]);
  EXPECT_FALSE(second.finished[1]);
  EXPECT_FALSE(map.built.count(4));
  EXPECT_EQ(first.mirror_check.state, 0);
  EXPECT_EQ(second.mirror_check.state, 6);
}

// The modem gone for more than 5 s while recording stops the recording and the build.
TEST_F(abm_build_test, losing_the_modem_while_recording_stops_recording_and_build) {
  form->open_assistant();
  form->track_button(true, true);
  serve(2);
  devs.modem = false;
  form->tick();
  advance(4.0);
  form->tick();
  EXPECT_TRUE(a->window.recording);
  EXPECT_NE(form->recording_text().find("  Recorded: 0"), std::string::npos);
  advance(1.5);
  form->tick();
  EXPECT_FALSE(a->window.recording);
  EXPECT_FALSE(form->button_down());
  EXPECT_FALSE(form->build_thread_running());
  EXPECT_EQ(a->window.step, kAbmStepModemLost);
  EXPECT_TRUE(form->recording_text().empty());
}

// A restarted cluster starts over: its recorded distances, marks and solver state go.
TEST_F(abm_build_test, activating_a_cluster_starts_its_collection_over) {
  form->open_assistant();
  tabm_beacons_cluster& k = mapped_cluster({1, 2, 3});
  solve(k, {1, 2, 3});
  a->window.recording = true;
  form->handle_sample(sample({{1, 2.0f}, {7, 3.0f}}), false);
  a->solver.placed[1] = true;
  a->window.icon_colours[1] = kAbmIconSolved;
  k.beacons[0].confirmed = k.beacons[0].approached = true;
  k.slot_status = 0;
  form->activate_cluster(k.id);
  EXPECT_FALSE(form->track.items[0].distances[0].valid);
  EXPECT_TRUE(form->track.items[0].distances[1].valid);
  EXPECT_FALSE(form->placed(1));
  EXPECT_EQ(form->icon_colour(1), kAbmIconNoData);
  EXPECT_FALSE(k.beacons[0].confirmed || k.beacons[0].approached);
  EXPECT_FALSE(k.solved);
  EXPECT_EQ(k.slot_status, 2);
  EXPECT_TRUE(k.rotated);  // the first cluster
  EXPECT_EQ(a->window.build_start, abm_now());
  EXPECT_EQ(checks.consumed, 1);
}

}  // namespace
}  // namespace vz::test
