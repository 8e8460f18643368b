/*
 * Feeds words one by one to a fresh telemetry object and checks the button events and latches. Bit
 * 0 is button 1 and bit 1 is button 2; a press is a change from 0 to 1, with the first word
 * compared against 0. The hook hears every word, press or not.
 */
#include "base/device_helpers/rovik_telemetry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct edges_case {
  std::vector<int32_t> words;
  std::vector<bool> button_1_presses;  // what the buttons window hears, word by word
  bool button_2_latched;
};

class rovik_buttons : public ::testing::TestWithParam<edges_case> {
 protected:
  // The hook is global and captures this, so TearDown has to clear it before the fixture is
  // destroyed.
  void SetUp() override { vz::rovik_button_1_edge_hook() = [this](bool press) { heard.push_back(press); }; }
  void TearDown() override { vz::rovik_button_1_edge_hook() = {}; }
  std::vector<bool> heard;
};

}  // namespace

TEST_P(rovik_buttons, a_press_is_a_bit_going_down_and_latches) {
  const auto& c = GetParam();
  vz::trovik_tele_data data;
  for (int32_t w : c.words) data.update(w);
  EXPECT_EQ(heard, c.button_1_presses);
  bool any = false;
  for (bool p : c.button_1_presses) any = any || p;
  EXPECT_EQ(data.button_1_pressed, any);
  EXPECT_EQ(data.button_2_pressed, c.button_2_latched);
  EXPECT_EQ(data.state, c.words.back());
}

INSTANTIATE_TEST_SUITE_P(
    words, rovik_buttons,
    ::testing::Values(edges_case{{0, 1, 1, 0, 1}, {false, true, false, false, true}, false},
                      edges_case{{3}, {true}, true},                       // both at once after creation
                      edges_case{{1, 0, 0}, {true, false, false}, false},  // a release is no press
                      edges_case{{2, 2, 0}, {false, false, false}, true}));
