// The assistant's window offscreen against a simulated modem: the raw distances it streams
// reach the assistant, the awake beacons become a cluster in the progress tree, the
// recording button records the samples and starts the build, whose pacing thread runs on
// the window's event loop; stopping the recording lets it conclude, and the window ends
// the thread when it goes.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "live/live_links.h"
#include "live/stream/stream_processor.h"
#include "base/strings/string_table.h"
#include "live/stream_over_pty_fixture.h"
#include "map/assistant/window/form/simulate_map_form.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/sim_port.h"
#include "tests/map/assistant/abm_form_fixture.h"
#include "tools/devsim/stream_source.h"

namespace vz::test {
namespace {

struct feeds_to_assistant : live_assistant {
  void feed_distances(const raw_distances& r) override { auto_map_build_feed_distances(r); }
  void feed_position(const processed_imu& r) override { auto_map_build_feed_position(r); }
};

class simulate_map_form_test : public testsupport::stream_over_pty_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();  // the window's captions
    stream_over_pty_test::SetUp();
    drop_abm_assistant();
    assistant = &make_abm_assistant();
    assistant->links.devices = &devices;
    assistant->links.map_view = &view;
    assistant->links.progress_view = &progress;
    logic = std::make_unique<tsimulate_map_logic>(*assistant);
    assistant->links.window = logic.get();
    logic->links.map = &map;
    logic->links.devices = &devs;
    form = std::make_unique<Tsimulate_map_form>(*logic);
    gui = std::make_unique<abm_qt_gui_thread>(form.get());
    logic->links.gui = gui.get();
    live_links().assistant = &feeds;
  }
  void TearDown() override {
    form.reset();
    logic.reset();
    drop_abm_assistant();
    stream_over_pty_test::TearDown();
  }
  // Streams distances for a while, draining and serving the window's events as the GUI
  // thread would.
  void stream_for(std::chrono::milliseconds span) {
    devsim::stream_source source({devsim::stream_kind::distances});
    devsim::stream_sender sender(sim.link, source);
    sender.start(true, 115200);
    serve_for(span, true);
    sender.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    processor.drain();
  }
  void serve_for(std::chrono::milliseconds span, bool drain = false) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      if (drain) processor.drain();
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  fake_abm_devices devices;
  fake_abm_map_view view;
  fake_abm_progress_view progress;
  fake_window_map map;
  fake_window_devices devs;
  feeds_to_assistant feeds;
  tabm_assistant* assistant = nullptr;
  std::unique_ptr<tsimulate_map_logic> logic;
  std::unique_ptr<Tsimulate_map_form> form;
  std::unique_ptr<abm_qt_gui_thread> gui;
  testsupport::sim_port sim;
  tstream_process_main processor;
};

TEST_F(simulate_map_form_test, streamed_distances_are_recorded_clustered_and_built_through_the_window) {
  sim.open_in_registry("ttySIMA");
  processor.register_stream_callbacks();
  serial_stream_read_start_name("");

  form->open_assistant();
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->timer1()->isActive());
  EXPECT_EQ(form->windowTitle(), "Automatic map build");

  // Hidden from the recording: the stream's samples reach the assistant, none is recorded.
  stream_for(std::chrono::milliseconds(600));
  ASSERT_FALSE(assistant->window.raw_packets.empty());
  EXPECT_EQ(logic->track.size(), 0);

  // The stream's beacons are awake stationary beacons of the list: the one-second tick
  // collects them into the first cluster and the progress tree is built again.
  std::set<int32_t> beacons;
  for (const raw_distances& p : assistant->window.raw_packets)
    for (int i = 0; i < p.count && i < int(std::size(p.distances)); ++i) beacons.insert(p.distances[i].address);
  ASSERT_GE(beacons.size(), 3u);
  for (int32_t b : beacons) devices.list.push_back({b, true, false, true, true});
  form->timer_1sTimer();
  ASSERT_EQ(assistant->clusters.count(), 1);
  EXPECT_EQ(assistant->clusters.at(0).beacons.size(), beacons.size());
  EXPECT_GE(progress.rebuilt, 1);
  EXPECT_FALSE(assistant->clusters.tree.nodes.empty());

  // The button starts the recording and the build; the thread's calls run on the event loop.
  form->track_button()->click();
  EXPECT_EQ(form->track_button()->text(), "Stop track recording");
  EXPECT_TRUE(logic->build_thread_running());
  serve_for(std::chrono::milliseconds(100));
  stream_for(std::chrono::milliseconds(800));
  const int32_t recorded = logic->track.size();
  EXPECT_GT(recorded, 3);
  form->Timer1Timer();
  EXPECT_TRUE(form->time_label()->isVisible());
  EXPECT_NE(form->time_label()->text().toStdString().find("Recorded: " + std::to_string(recorded)), std::string::npos);
  for (int i = 0; i < recorded; ++i) EXPECT_EQ(logic->track.items[size_t(i)].mobile_address, 10);
  testsupport::save_doc_picture(*form, "map_build_assistant.png");

  // Released, the build runs on without re-record passes and concludes once its run
  // allowance is spent (about 1.5 s); the cluster has no solution, so it failed.
  form->track_button()->click();
  EXPECT_EQ(form->track_button()->text(), "Start track recording");
  EXPECT_FALSE(assistant->window.recording);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (logic->build_thread_running() && std::chrono::steady_clock::now() < deadline) serve_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(logic->build_thread_running());
  EXPECT_EQ(assistant->window.step, kAbmStepFailed);
  EXPECT_EQ(logic->track.size(), recorded);  // the recording is kept for the operator

  // Closing hides the window; the model stops taking samples.
  form->close_buttonClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(auto_map_build_visible());
}

// A window that goes while its build runs ends the pacing thread first.
TEST_F(simulate_map_form_test, the_window_ends_a_running_build_thread_when_it_goes) {
  form->open_assistant();
  form->track_button()->click();
  ASSERT_TRUE(logic->build_thread_running());
  serve_for(std::chrono::milliseconds(50));
  form.reset();
  EXPECT_FALSE(logic->build_thread_running());
  QApplication::processEvents();  // calls posted to the gone window are dropped
}

// The frozen map keeps the window shut; the start-up opening comes once, and only when the
// program runs.
TEST_F(simulate_map_form_test, opens_only_on_an_unfrozen_map_and_the_delayed_opening_once) {
  map.frozen = true;
  form->open_assistant();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(logic->opened_once());
  map.frozen = false;
  form->open_assistant_delayed(false);
  EXPECT_FALSE(form->isVisible());
  form->open_assistant_delayed(true);
  EXPECT_TRUE(form->isVisible());
  form->close_buttonClick();
  form->open_assistant_delayed(true);
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace vz::test
