// "cpnose" over the track curves: nothing recorded, the live moment with its frame point,
// the player's picked moment, and each channel saying why it has no nose.
#include <gtest/gtest.h>

#include "automation/commands/command_families.h"
#include "live/curves/curve_settings.h"
#include "live/curves/track_curves.h"
#include "tests/automation/radio_commands_fixture.h"

namespace vz {
namespace {

class curve_nose_test : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    track_curve_clear_all();
    track_curve_parameters() = track_curve_params{};
    for (int32_t w = 0; w < 3; ++w) us_curve_window_set_visible(w, w != 1);
    track_curve_parameters().visible_vl[1] = true;
  }
  void TearDown() override {
    track_curve_pick_clear();
    track_curve_clear_all();
    track_curve_parameters() = track_curve_params{};
    radio_commands_test::TearDown();
  }
};

TEST_F(curve_nose_test, reports_the_moment_its_frame_point_and_why_each_channel_has_no_nose) {
  EXPECT_EQ(run_answer("cpnose"), "ERROR cpnose: no rovik recorded yet");

  // Frames of rovik 7 at 13:20:00.000 and .040 of the modem clock.
  const int64_t t0 = (13 * 3600 + 20 * 60) * 1000LL;
  track_curve_record_frame(7, t0, 1.5, 2.0, 0.1, 0, kHeadingAbsent, 0);
  track_curve_record_frame(7, t0 + 40, 1.5126, 2.25, 0.1, 0, kHeadingAbsent, 0);
  const std::string settings =
      " | active: prediction_mode=2 body_source=1 vl_predict_mode=1 vl_speed_mode=1 vl_join_ms=60 plan_grid_ms=12";
  const std::vector<std::string> channels = {
      "  US short: NO NOSE - no fix known yet",
      "  US mid: (cell off) NO NOSE - no fix known yet",
      "  US long: NO NOSE - no fix known yet",
      "  RT player 1: (cell off) NO NOSE - no fix known yet",
      "  RT player 2: NO NOSE - no fix known yet",
      "  RT player 3: (cell off) NO NOSE - no fix known yet",
  };
  run("cpnose");
  std::vector<std::string> expected{"OK cpnose: rovik 7 moment 13:20:00.040 (live) frame 1.513,2.250" + settings};
  expected.insert(expected.end(), channels.begin(), channels.end());
  EXPECT_EQ(answer(), expected);

  // The player's pick between the two frames: the frame point is the one before it.
  track_curve_pick_set(7, t0 + 20);
  run("cpnose");
  expected[0] = "OK cpnose: rovik 7 moment 13:20:00.020 (player) frame 1.500,2.000" + settings;
  EXPECT_EQ(answer(), expected);
  // A pick before every frame has no frame point.
  track_curve_pick_set(7, t0 - 1);
  run("cpnose");
  EXPECT_EQ(first(), "OK cpnose: rovik 7 moment 13:19:59.999 (player)" + settings);
}

}  // namespace
}  // namespace vz
