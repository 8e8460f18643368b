// The oscilloscope's choices apart from its window: which unit reads its dump in each
// mode and channel, the option bytes the dump carries, the unit labels and the pacing of
// dumps by the selected device's polling turns.
#include <gtest/gtest.h>

#include "diagnostics/rxosc/rxosc_rules.h"

using namespace vz;

TEST(rxosc_rules, the_mode_and_channel_choose_the_unit_whose_dump_is_read) {
  struct row {
    int32_t mode, channel;
    rxosc_unit reader;
  };
  const row rows[] = {
      {kFromBeacon, 0, rxosc_unit::device},   {kToBeacon, 0, rxosc_unit::beacon},
      {kMultichannel, 0, rxosc_unit::device}, {kMultichannel, 4, rxosc_unit::device},
      {kMultichannel, 5, rxosc_unit::beacon}, {kMultichannel, 9, rxosc_unit::beacon},
      // Outside the multichannel mode a stale channel number changes nothing.
      {kFromBeacon, 7, rxosc_unit::device},   {kToBeacon, 2, rxosc_unit::beacon},
  };
  for (const row& r : rows)
    EXPECT_EQ(dump_reader(r.mode, r.channel), r.reader) << "mode " << r.mode << " channel " << r.channel;
}

TEST(rxosc_rules, the_request_options_are_laid_out_byte_by_byte) {
  struct row {
    int32_t mode;
    uint8_t peer, channel;
    bool delay, single;
    uint8_t bytes[5];
  };
  const row rows[] = {
      {kFromBeacon, 7, 0, false, false, {1, 7, 0, 0, 0}},
      {kToBeacon, 12, 3, true, true, {2, 12, 0, 1, 1}},  // the channel only in mode 3
      {kMultichannel, 7, 6, true, true, {3, 7, 6, 1, 0}},  // single transmitter only in 1, 2
  };
  for (const row& r : rows) {
    const ultrasound_rcv_request o = rxosc_request_options(r.mode, r.peer, r.channel, r.delay, r.single);
    const auto* b = reinterpret_cast<const uint8_t*>(&o);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i], r.bytes[i]) << "mode " << r.mode << " byte " << i;
    for (int i = 5; i < 12; ++i) EXPECT_EQ(b[i], 0) << "mode " << r.mode << " byte " << i;
  }
}

TEST(rxosc_rules, the_unit_labels_point_from_transmitter_to_receiver) {
  EXPECT_EQ(unit_labels_of(kFromBeacon, 7, 12).rx, "007==>012");
  EXPECT_EQ(unit_labels_of(kFromBeacon, 7, 12).tx, "012==>007");
  EXPECT_EQ(unit_labels_of(kToBeacon, 7, 12).rx, "012==>007");
  EXPECT_EQ(unit_labels_of(kMultichannel, 255, 3).rx, "255==>003");
  EXPECT_EQ(unit_labels_of(kFromBeacon, 0, -1).rx, "000==>000");
}

TEST(rxosc_rules, dumps_follow_every_fifth_turn_unless_every_turn_is_asked) {
  rxosc_turn_pacer pacer;
  std::string taken;
  for (int i = 0; i < 10; ++i) taken += pacer.take(false) ? 'x' : '.';
  EXPECT_EQ(taken, "....x....x");
  EXPECT_TRUE(pacer.take(true));
  // After an every-turn stretch the count starts afresh.
  taken.clear();
  for (int i = 0; i < 5; ++i) taken += pacer.take(false) ? 'x' : '.';
  EXPECT_EQ(taken, "....x");
}

TEST(rxosc_rules, refusal_texts_name_the_address) {
  EXPECT_EQ(not_exist_text(7), "N7 not exist");
  EXPECT_EQ(sleeping_text(120), "N120 is sleeping");
}
