// The radio level table, the silent-stream diagnosis and debug_regs.log.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "base/util/async_text_file.h"
#include "live/stream/stream_supervisors.h"
#include "live/trackers/device_health.h"
#include "live/live_fixture.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

class supervisors_test : public livetest::live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    radio_levels().clear();
    reset_tracking().reset();
    stream_diagnosis().reset();
  }
  void TearDown() override {
    stream_diagnosis().devices = &shared_stand_in<stream_diagnosis_devices_stand_in>();
    live_test::TearDown();
  }
};

TEST_F(supervisors_test, radio_levels_are_listed_by_peer_while_at_most_5_s_old) {
  radio_levels().store(9, 30, -70);
  radio_levels().store(9, 12, -60);
  radio_levels().store(9, 12, -65);  // the same pair takes the new level
  radio_levels().store(4, 1, -50);
  EXPECT_EQ(radio_levels().text(9), "n12 -65 dBm | n30 -70 dBm");
  advance_ms(3000);
  radio_levels().store(9, 30, -71);
  advance_ms(2001);
  EXPECT_EQ(radio_levels().text(9), "n30 -71 dBm");
  int32_t peer = 0, dbm = 0;
  double age = 0;
  EXPECT_TRUE(radio_levels().get(9, 0, peer, dbm, age));
  EXPECT_NEAR(age, 2.001, 1e-6);
  EXPECT_FALSE(radio_levels().get(9, 1, peer, dbm, age));
  EXPECT_EQ(radio_levels().text(4), "n/a (no record 24 for 5 s)");
  // A full table drops new pairs.
  for (int p = 0; p < 80; ++p) radio_levels().store(20, p, -40);
  int32_t count = 0;
  while (radio_levels().get(20, count, peer, dbm, age)) ++count;
  EXPECT_EQ(count, radio_level_table::kRecords - 3);
}

class fake_diagnosis_devices : public stream_diagnosis_devices {
 public:
  bool rhu_channel(int32_t& channel) override {
    channel = 4;
    return true;
  }
  bool device(int32_t address, diagnosed_device& out) override {
    auto it = devices.find(address);
    if (it == devices.end()) return false;
    out = it->second;
    return true;
  }
  void write_channel(int32_t address, int32_t channel) override { writes.push_back({address, channel}); }
  void reread_radio_settings(int32_t address) override { rereads.push_back(address); }
  std::map<int32_t, diagnosed_device> devices;
  std::vector<std::pair<int32_t, int32_t>> writes;
  std::vector<int32_t> rereads;
};

TEST_F(supervisors_test, a_silent_mobile_beacon_is_read_at_most_once_in_30_s_and_moved_back_to_the_rhu_channel) {
  fake_diagnosis_devices devices;
  diagnosed_device d;
  d.name = "rovik 9";
  d.awake = d.has_radio_settings = true;
  d.channel = 2;
  devices.devices[9] = d;
  stream_diagnosis().devices = &devices;
  reset_tracking().on_stream_frame(9, -1);
  advance_ms(7999);
  stream_diagnosis().run();
  EXPECT_TRUE(devices.rereads.empty());
  advance_ms(1);
  stream_diagnosis().run();
  ASSERT_EQ(devices.rereads, std::vector<int32_t>{9});
  EXPECT_EQ(journal.lines.back(), "ROVIK STREAM: rovik 9 streamed before and is silent for 8 s while linked - reading its stream block");
  // No answer within 30 s: said so; the next read waits for the 30 s since the last one.
  advance_ms(30001);
  stream_diagnosis().run();
  EXPECT_EQ(journal.lines.back(), "ROVIK STREAM: rovik 9 - its stream block did not answer within 30 s");
  stream_diagnosis().run();
  ASSERT_EQ(devices.rereads.size(), 2u);
  devices.devices[9].settings_answered = true;
  stream_diagnosis().run();
  EXPECT_EQ(devices.writes, (std::vector<std::pair<int32_t, int32_t>>{{9, 4}}));
  EXPECT_EQ(journal.lines.back(), "ROVIK STREAM: rovik 9 stream channel 2 -> 4 (back on the RHU channel)");
  stream_diagnosis().run();
  EXPECT_EQ(devices.rereads.size(), 2u);  // within 30 s of the last read
}

TEST_F(supervisors_test, the_same_debug_registers_twice_write_one_line) {
  testsupport::temp_folder dir;
  debug_regs_log log;
  log.folder = dir.path();
  debug_regs r{};
  r.floats[0] = 1.5f;
  r.words[7] = -3;
  log.write(r, 12);
  log.write(r, 12);
  r.words[0] = 4;
  log.write(r, 12);
  log.close();
  async_writer_shutdown();
  std::ifstream in(dir.path() + "/debug_regs.log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "12  1.500 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0 0 0 0 0 0 0 -3 \r\n"
            "12  1.500 0.000 0.000 0.000 0.000 0.000 0.000 0.000 4 0 0 0 0 0 0 -3 \r\n");
}

}  // namespace
