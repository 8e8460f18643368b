// A simulated modem streams raw distances and fusion records over a pty; the library's
// reader thread decodes them, the stream processor's drain logs them, and the loggers hand
// each to the assistant: every distances packet becomes one sample in metres while the
// assistant's window is shown, none while it is hidden.
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "live/live_links.h"
#include "live/stream/stream_processor.h"
#include "live/stream_over_pty_fixture.h"
#include "map/assistant/abm_assistant.h"
#include "support/sim_port.h"
#include "tests/map/assistant/abm_fixture.h"
#include "tools/devsim/stream_source.h"

namespace vz::test {
namespace {

struct feeds_to_assistant : live_assistant {
  void feed_distances(const raw_distances& r) override { auto_map_build_feed_distances(r); }
  void feed_position(const processed_imu& r) override { auto_map_build_feed_position(r); }
};

class abm_live_feed_test : public testsupport::stream_over_pty_test {
 protected:
  void SetUp() override {
    stream_over_pty_test::SetUp();
    drop_abm_assistant();
    assistant = &make_abm_assistant();
    assistant->links.window = &window;
    live_links().assistant = &feeds;
  }
  void TearDown() override {
    drop_abm_assistant();
    stream_over_pty_test::TearDown();
  }
  // Streams the kinds for a while, draining as the GUI thread would; the packets sent.
  std::vector<std::vector<uint8_t>> stream_for(std::chrono::milliseconds span) {
    devsim::stream_source source({devsim::stream_kind::distances, devsim::stream_kind::processed_imu});
    devsim::stream_sender sender(sim.link, source);
    sender.keep_sent(true);
    sender.start(true, 115200);
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      processor.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sender.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    processor.drain();
    return sender.sent();
  }

  fake_abm_window window;
  feeds_to_assistant feeds;
  tabm_assistant* assistant = nullptr;
  testsupport::sim_port sim;
  tstream_process_main processor;
};

TEST_F(abm_live_feed_test, streamed_distances_reach_the_assistant_as_samples_in_metres) {
  sim.open_in_registry("ttySIMA");
  processor.register_stream_callbacks();
  serial_stream_read_start_name("");

  assistant->window.visible = true;
  const auto sent = stream_for(std::chrono::milliseconds(1500));

  // The distances packets as sent, by their time stamp: mobile, then per beacon address,
  // i32 millimetres and flags, then the u32 stamp. A burst may outrun the drain, so some
  // packets are overwritten before it; every sample taken must be one sent, as sent.
  std::map<uint64_t, tauto_build_map_real_distances_item> sent_by_stamp;
  for (const auto& p : sent) {
    if ((p[2] | (p[3] << 8)) != 0x0004) continue;
    const uint8_t* body = p.data() + 5;
    tauto_build_map_real_distances_item item;
    item.mobile_address = body[0];
    for (int i = 0; i < 4; ++i) {
      const uint8_t* e = body + 1 + i * 6;
      int32_t mm;
      std::memcpy(&mm, e + 1, 4);
      item.distances.push_back({e[0], float(mm / 1000.0)});
    }
    uint32_t stamp;
    std::memcpy(&stamp, body + 1 + 4 * 6, 4);
    item.time = stamp;
    sent_by_stamp[stamp] = item;
  }
  ASSERT_GT(sent_by_stamp.size(), 3u);
  ASSERT_GT(window.samples.size(), 3u);
  EXPECT_EQ(assistant->window.raw_packets.size(), window.samples.size());
  uint64_t last = 0;
  for (const auto& [got, not_recording] : window.samples) {
    EXPECT_TRUE(not_recording);
    ASSERT_TRUE(sent_by_stamp.count(got.time)) << got.time;
    EXPECT_GT(got.time, last);  // in the order sent
    last = got.time;
    const auto& want = sent_by_stamp[got.time];
    EXPECT_EQ(got.mobile_address, want.mobile_address);
    ASSERT_EQ(got.distances.size(), want.distances.size()) << got.time;
    for (size_t i = 0; i < got.distances.size(); ++i) {
      EXPECT_EQ(got.distances[i].beacon_address, want.distances[i].beacon_address);
      EXPECT_FLOAT_EQ(got.distances[i].distance, want.distances[i].distance);
      EXPECT_GT(got.distances[i].distance, 0.5f);  // metres, not millimetres
      EXPECT_LT(got.distances[i].distance, 50.0f);
    }
  }
  // The fusion records (flags without bit 1) reach the orientation handler.
  EXPECT_FALSE(window.orientations.empty());
  EXPECT_EQ(window.orientations.front().first, 10);

  // Hidden: the stream goes on, the assistant takes nothing.
  assistant->window.visible = false;
  const size_t samples = window.samples.size(), turns = window.orientations.size();
  stream_for(std::chrono::milliseconds(500));
  EXPECT_EQ(window.samples.size(), samples);
  EXPECT_EQ(window.orientations.size(), turns);
}

}  // namespace
}  // namespace vz::test
