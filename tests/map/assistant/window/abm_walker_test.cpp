// The assistant against devsim's walker: the simulated modem streams the distances a
// mobile beacon measures while it walks a 2 m circle around (4 m, 3 m) among beacons at
// the room's corners; through the pty, the library's reader, the stream processor and the
// assistant's feed, the walking checks locate the walker in a cluster placed where those
// beacons stand, on that circle.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "live/live_links.h"
#include "live/stream/stream_processor.h"
#include "live/stream_over_pty_fixture.h"
#include "map/assistant/abm_walking_checks.h"
#include "support/sim_port.h"
#include "tests/map/assistant/abm_form_fixture.h"
#include "tools/devsim/stream_source.h"

namespace vz::test {
namespace {

struct walker_feeds : live_assistant {
  void feed_distances(const raw_distances& r) override { auto_map_build_feed_distances(r); }
  void feed_position(const processed_imu& r) override { auto_map_build_feed_position(r); }
};

constexpr int32_t kWalker = 10;  // devsim's first mobile beacon

class abm_walker_test : public testsupport::stream_over_pty_test {
 protected:
  void SetUp() override {
    stream_over_pty_test::SetUp();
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
    form->links.gui = &gui;
    live_links().assistant = &feeds;
    gparams().abm_default_rovik_height = 1.5f;
  }
  void TearDown() override {
    form.reset();
    drop_abm_assistant();
    stream_over_pty_test::TearDown();
  }

  fake_abm_devices devices;
  fake_abm_map_view view;
  fake_abm_progress_view progress;
  fake_window_map map;
  fake_window_devices devs;
  queued_gui gui;
  walker_feeds feeds;
  tabm_walking_checks walking;
  tabm_assistant* a = nullptr;
  std::unique_ptr<tsimulate_map_logic> form;
  testsupport::sim_port sim;
  tstream_process_main processor;
};

}  // namespace

TEST_F(abm_walker_test, the_streamed_walk_is_located_on_its_circle) {
  // The cluster of devsim's beacons 1, 2 and 3 where they stand, solved.
  tabm_beacons_cluster& k = a->clusters.add_cluster();
  const tvector_3d spots[] = {{0, 0, 2.5}, {8, 0, 2.5}, {8, 6, 2.5}};
  for (int32_t i = 0; i < 3; ++i) {
    k.add_beacon(i + 1);
    k.cluster_slots[size_t(i)].address = i + 1;
    view.items[i + 1] = spots[i];
  }
  k.solver.has_solution = true;
  view.items[kWalker] = {0, 0, 1.5};

  sim.open_in_registry("ttySIMA");
  processor.register_stream_callbacks();
  serial_stream_read_start_name("");
  a->window.visible = true;
  devsim::stream_source source({devsim::stream_kind::distances});
  devsim::stream_sender sender(sim.link, source);
  sender.start(false);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int located_samples = 0;
  double worst = 0;
  while (std::chrono::steady_clock::now() < end) {
    processor.drain();
    if (walking.located_index == 0) {
      ++located_samples;
      const tvector_3d& p = walking.last_located;
      worst = std::max(worst, std::fabs(std::hypot(p.x - 4, p.y - 3) - 2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sender.stop();
  ASSERT_GT(located_samples, 0) << "the walker was never located";
  EXPECT_LT(worst, 0.01) << "metres off the walked circle";
  EXPECT_GT(k.location_streak, 2);
  EXPECT_EQ(form->walker_address, kWalker);
}

}  // namespace vz::test
