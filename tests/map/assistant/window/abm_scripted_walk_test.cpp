// One cluster built end to end against devsim's scripted walker: the test moves the walker
// the way the instructions ask (stand by each beacon, walk among them, walk towards
// beacon 1, turn to beacon 2, walk to it, visit each beacon again), devsim streams the
// distances and the fused orientation over the pty, and the library, the stream processor
// and the assistant's feeds carry them to the real walking checks, instruction steps and
// solver on the program's stepped clock. The build ends with the beacons where devsim has
// them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "base/settings/global_params.h"
#include "live/live_links.h"
#include "live/stream/stream_processor.h"
#include "live/stream_over_pty_fixture.h"
#include "map/assistant/abm_instruction_steps.h"
#include "map/assistant/abm_located_track.h"
#include "map/assistant/abm_walking_checks.h"
#include "map/data/submap_model.h"
#include "map/view/track_dots.h"
#include "support/sim_port.h"
#include "tests/map/assistant/abm_form_fixture.h"
#include "tools/devsim/stream_source.h"

namespace vz::test {
namespace {

std::atomic<int> g_samples{0};

// The instruction as shown, after the stage prefix.
bool ends_with(const std::string& shown, const std::string& text) {
  return shown.size() >= text.size() && shown.compare(shown.size() - text.size(), text.size(), text) == 0;
}

struct counting_feeds : live_assistant {
  void feed_distances(const raw_distances& r) override {
    auto_map_build_feed_distances(r);
    ++g_samples;
  }
  void feed_position(const processed_imu& r) override { auto_map_build_feed_position(r); }
};

constexpr int32_t kWalker = 10;  // devsim's first mobile beacon
// Where devsim's beacons 1, 2 and 3 stand (metres).
const tvector_3d kTruth[] = {{0, 0, 2.5}, {8, 0, 2.5}, {8, 6, 2.5}};

class abm_scripted_walk_test : public testsupport::stream_over_pty_test {
 protected:
  void SetUp() override {
    stream_over_pty_test::SetUp();
    saved_ = gparams();
    gparams().abm_default_rovik_height = 1.5f;
    gparams().abm_default_beacon_height = 2.5f;
    mono_clock_hook() = [this] { return clock_seconds_; };
    drop_abm_assistant();
    a = &make_abm_assistant();
    a->links.devices = &devices;
    a->links.map_view = &view;
    a->links.progress_view = &progress;
    form = std::make_unique<tsimulate_map_logic>(*a);
    a->links.window = form.get();
    form->links.map = &map;
    form->links.devices = &devs;
    form->links.checks = &walking;
    form->links.steps = &steps;
    form->links.located = &located;
    view.located_path = &located_path;
    form->links.gui = &gui;
    live_links().assistant = &feeds;
    for (int32_t b = 1; b <= 3; ++b) {
      devices.list.push_back({b, true, false, true, true});
      map.items[b] = false;
      view.items[b] = {0, 0, 2.5};
    }
    map.items[kWalker] = true;
    view.items[kWalker] = {0, 0, 1.5};
    sim.open_in_registry("ttySIMA");
    processor.register_stream_callbacks();
    serial_stream_read_start_name("");
  }
  void TearDown() override {
    form->end_thread();
    form.reset();
    drop_abm_assistant();
    mono_clock_hook() = nullptr;
    gparams() = saved_;
    stream_over_pty_test::TearDown();
  }

  // One 125 ms beat: the walker stands at (x, y) facing the heading, devsim sends its fused
  // orientation and its distances, the program takes them, the build's waiting calls run and
  // the window's timer ticks.
  void beat(double x, double y, double heading) {
    source.set_pose(devsim::stream_source::walker_pose{int32_t(std::lround(x * 1000)), int32_t(std::lround(y * 1000)),
                                                       heading});
    const int before = g_samples.load();
    sim.link.send_raw(source.next(devsim::stream_kind::processed_imu));
    sim.link.send_raw(source.next(devsim::stream_kind::distances));
    for (int i = 0; i < 2000 && g_samples.load() == before; ++i) {
      processor.drain();
      if (g_samples.load() == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_GT(g_samples.load(), before) << "devsim's sample never arrived";
    clock_seconds_ += 0.125;
    // One cycle of the build a beat, whatever the threads' timing.
    for (int i = 0; i < 3 && form->build_thread_running(); ++i) gui.run_one();
    form->tick();
    here_ = {x, y, 0};
    heading_ = heading;
    walked_.push_back(here_);
  }
  // The walker goes to (x, y) at about 0.8 m/s, facing its way, then stands there; it
  // stops as soon as `until` holds, standing at most `limit` beats. False when it never held.
  bool walk_to(double x, double y, const std::function<bool()>& until = {}, int limit = 400) {
    const double dx = x - here_.x, dy = y - here_.y, d = std::hypot(dx, dy);
    const double h = d > 0 ? std::atan2(dy, dx) * 180 / M_PI : heading_;
    const int n = int(std::ceil(d / 0.1));
    const tvector_3d from = here_;
    for (int i = 1; i <= n; ++i) {
      if (until && until()) return true;
      beat(from.x + dx * i / n, from.y + dy * i / n, h);
    }
    for (int i = 0; i < limit; ++i) {
      if (!until || until()) return true;
      beat(x, y, h);
    }
    return !until || until();
  }
  void stand(int beats) {
    for (int i = 0; i < beats; ++i) beat(here_.x, here_.y, heading_);
  }
  // The walker turns on the spot the shorter way to the heading, 15 degrees a beat, as a
  // person turns; then stands facing it until `until` holds.
  bool turn_to(double heading, const std::function<bool()>& until, int limit = 100) {
    const double from = heading_;
    const double delta = std::remainder(heading - from, 360.0);
    const int n = int(std::ceil(std::fabs(delta) / 15));
    for (int i = 1; i <= n; ++i) beat(here_.x, here_.y, from + delta * i / n);
    for (int i = 0; i < limit && !until(); ++i) beat(here_.x, here_.y, heading_);
    return until();
  }
  int32_t step() const { return a->window.step; }
  std::string last_instruction() const { return map.notices.empty() ? "" : map.notices.back().line1; }
  bool noticed(const std::string& text) const {
    for (const auto& n : map.notices)
      if (n.line1.find(text) != std::string::npos) return true;
    return false;
  }

  global_params saved_;
  double clock_seconds_ = 1000;
  fake_abm_devices devices;
  fake_abm_map_view view;
  fake_abm_progress_view progress;
  fake_window_map map;
  fake_window_devices devs;
  queued_gui gui;
  counting_feeds feeds;
  tabm_walking_checks walking;
  tabm_instruction_steps steps;
  tabm_located_track located{walking};
  plain_track_dot_host dot_host;
  tdrawitem_dotted_path located_path{nullptr, dot_host};
  tabm_assistant* a = nullptr;
  std::unique_ptr<tsimulate_map_logic> form;
  testsupport::sim_port sim;
  tstream_process_main processor;
  devsim::stream_source source{{devsim::stream_kind::distances, devsim::stream_kind::processed_imu}};
  tvector_3d here_{4, 3, 0};
  std::vector<tvector_3d> walked_;
  double heading_ = 0;
};

}  // namespace

TEST_F(abm_scripted_walk_test, one_cluster_is_approached_mirror_checked_confirmed_verified_and_built) {
  ASSERT_TRUE(form->open_assistant());
  form->tick_1s();
  ASSERT_EQ(a->clusters.count(), 1);
  tabm_beacons_cluster& k = a->clusters.at(0);
  ASSERT_NE(form->set_reference_beacon(3), nullptr);
  for (int32_t b = 1; b <= 3; ++b) form->set_beacon_height(b, 2.5);
  walk_to(4, 3, [&] { return step() == 2; }, 10);
  ASSERT_EQ(step(), 2);
  EXPECT_PRED2(ends_with, last_instruction(), "Press \"Start track recording\" button and begin walking with mobile beacon");

  form->track_button(true, true);
  // Each beacon in turn: three samples within 0.8 m of it.
  const tvector_3d beside[] = {{0.2, 0.2, 0}, {7.8, 0.2, 0}, {7.8, 5.8, 0}};
  for (int32_t b = 1; b <= 3; ++b) {
    ASSERT_TRUE(walk_to(beside[b - 1].x, beside[b - 1].y, [&] { return k.beacons[size_t(b - 1)].approached; }))
        << "beacon " << b << " never approached; step " << step() << ": " << last_instruction();
    EXPECT_TRUE(noticed("Moved close to beacon n" + std::to_string(b) + " successfully"));
  }
  // Walking among the beacons until the cluster is solved.
  const tvector_3d loop[] = {{0.2, 0.2, 0}, {7.8, 0.2, 0}, {7.8, 5.8, 0}, {4, 3, 0}};
  for (int round = 0; round < 10 && !k.solved; ++round)
    for (const tvector_3d& c : loop)
      if (walk_to(c.x, c.y, [&] { return k.solved; }, 0)) break;
  ASSERT_TRUE(k.solved) << "step " << step() << ": " << last_instruction();

  // Mirror phase 1: stand still (the check arms 3.5 s after the solution and waits 5 s
  // more, then a second of standing), then walk towards slot beacon 0.
  const int32_t s0 = k.cluster_slots[0].address, s1 = k.cluster_slots[1].address;
  const tvector_3d b0 = kTruth[s0 - 1], b1 = kTruth[s1 - 1];
  ASSERT_TRUE(walk_to(5, 3, [&] { return k.mirror_check.state == 2 && k.mirror_check.stage_flag; }, 200));
  stand(12);
  ASSERT_EQ(k.mirror_check.state, 2);
  ASSERT_EQ(step(), 5);
  EXPECT_PRED2(ends_with, last_instruction(), "Mirror checking 1/3. Move towards beacon n" + std::to_string(s0));
  ASSERT_TRUE(walk_to(b0.x + 1.2, b0.y + 0.9, [&] { return k.mirror_check.state == 3; }, 5));
  stand(4);
  EXPECT_PRED2(ends_with, last_instruction(), "Mirror checking 2/3. Rotate towards beacon n" + std::to_string(s1));
  // Phase 2: turn towards slot beacon 1 where phase 1 ended.
  const double towards_b1 = std::atan2(b1.y - here_.y, b1.x - here_.x) * 180 / M_PI;
  ASSERT_TRUE(turn_to(towards_b1, [&] { return k.mirror_check.state == 4; }));
  stand(4);
  EXPECT_PRED2(ends_with, last_instruction(), "Mirror checking 3/3. Move towards beacon n" + std::to_string(s1));
  // Phase 3: walk to slot beacon 1; the cluster's handedness is checked.
  ASSERT_TRUE(walk_to(b1.x - 1.5, b1.y + 0.8, [&] { return k.mirror_check.state >= 5; }, 5));
  // devsim's layout is the solved one, not its mirror image.
  EXPECT_TRUE(noticed("Cluster " + std::to_string(k.id) +
                      " mirroring checked successfully, everything\u00a0is\u00a0ok"));
  EXPECT_FALSE(noticed("mirroring changed"));

  // Confirmation: each beacon the instruction names.
  ASSERT_TRUE(walk_to(here_.x, here_.y, [&] { return step() == 6; }, 100)) << "step " << step();
  for (int guard = 0; guard < 6 && step() == 6; ++guard) {
    stand(2);  // the confirmation's notice, then the next instruction
    const int32_t b = form->confirm_beacon;
    ASSERT_GE(b, 1);
    EXPECT_PRED2(ends_with, last_instruction(), "Cluster confirmation. Move close to beacon n" + std::to_string(b));
    walk_to(beside[b - 1].x, beside[b - 1].y, [&] { return k.beacons[size_t(k.beacon_index(b))].confirmed; });
  }
  EXPECT_TRUE(k.all_confirmed());
  EXPECT_TRUE(noticed("Cluster " + std::to_string(k.id) + " built and confirmed successfully"));
  // A single cluster goes straight on to the verification walk.
  ASSERT_TRUE(walk_to(4, 3, [&] { return step() == 15; }, 100)) << "step " << step();
  EXPECT_PRED2(ends_with, last_instruction(), "Walk around the entire area to verify built map");

  // The located track follows the walk (the solved cluster stands where devsim's does,
  // as closely as its solution at the time allows): every dot lies by the way the walker went.
  std::vector<track_dot*> dots = located_path.stamped_dots();
  // Dots drawn before a restart of the cluster faded out; the shown ones count.
  std::erase_if(dots, [&](const track_dot* d) { return d->expires <= dot_host.dot_clock_now(); });
  ASSERT_GT(dots.size(), 100u);
  std::vector<double> off;
  for (const track_dot* d : dots) {
    EXPECT_EQ(d->source, kWalker);
    double nearest = 1e9;
    for (const tvector_3d& w : walked_) nearest = std::min(nearest, vector_3d_distance(d->position, w, kDistanceHorizontal));
    off.push_back(nearest);
  }
  // Dots placed under an early, rougher solution stray further; most lie on the way, none
  // far from it (a mirrored or misplaced cluster would put them metres away).
  std::sort(off.begin(), off.end());
  EXPECT_LT(off[off.size() / 2], 0.3);
  EXPECT_LT(off.back(), 1.5);

  form->track_button(false, true);
  walk_to(4, 3, [&] { return step() == 13; }, 5);
  EXPECT_PRED2(ends_with, last_instruction(), "Automatic map building. Please wait...");
  ASSERT_TRUE(walk_to(4, 3, [&] { return step() == 14 || step() == 16; }, 200)) << "step " << step();
  walk_to(4, 3, {}, 0);
  beat(4, 3, 0);
  EXPECT_EQ(step(), 14);
  EXPECT_PRED2(ends_with, last_instruction(), "Build map finished successfully");
  for (int32_t b = 1; b <= 3; ++b) {
    ASSERT_TRUE(map.built.count(b)) << "beacon " << b << " not placed";
    EXPECT_NEAR(map.built[b].x, kTruth[b - 1].x, 0.35) << "beacon " << b;
    EXPECT_NEAR(map.built[b].y, kTruth[b - 1].y, 0.35) << "beacon " << b;
  }
}

}  // namespace vz::test
