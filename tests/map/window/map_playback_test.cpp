// A replayed log on the offscreen map window while live fixes keep arriving: the player's
// samples own the device item and draw their track, the live track drawn before the player
// took the map is gone, and live fixes move the item again once the player lets go.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "tests/map/window/replay_map_fixture.h"

namespace vz {
namespace {

class MapPlayback : public maptest::replay_map_test {
 protected:
  // A live fix as the live data hands it on: only to an item the view gives to live positions.
  void live_fix(float x, float y) {
    clock.advance(0.1);
    if (tdrawitem_ultrasound_beacon_calc* item = view.live_device_item(kRovik))
      item->update_device_position(x, y, 0, 0, 100, kFixStream, false);
  }
  void replayed_sample(float x, float y) {
    clock.advance(0.1);
    view.get_or_create_device_item(kRovik, 0)->update_from_player(x, y, 0, kFixStream, false, 0, true);
  }
};

TEST_F(MapPlayback, the_replay_owns_the_map_while_live_fixes_keep_arriving) {
  for (int i = 0; i < 10; ++i) live_fix(1.0f + 0.2f * float(i), 4.0f);
  ASSERT_NE(view.track_path()->newest_dot(), nullptr);
  EXPECT_EQ(view.track_path()->newest_dot()->position.y, 4.0f);

  // The player takes the map and clears it before drawing, as its redraw does.
  facts.player = true;
  form->clear_map(true);
  EXPECT_EQ(view.track_path()->newest_dot(), nullptr) << "the live track stayed under the replay";

  for (int i = 0; i < 20; ++i) {
    replayed_sample(6.0f - 0.25f * float(i), 1.5f + 0.1f * float(i));
    live_fix(9.0f, 4.0f);
    const tdrawitem_ultrasound_beacon_calc* item = view.find_device_item(kRovik);
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->map_position().x, 6.0f - 0.25f * float(i)) << "a live fix moved the replayed item";
    ASSERT_NE(view.track_path()->newest_dot(), nullptr);
    EXPECT_FLOAT_EQ(view.track_path()->newest_dot()->position.x, 6.0f - 0.25f * float(i));
  }
  EXPECT_GE(view.track_path()->record_count(), 20u);  // the replay's track is drawn
  view.transform().set_scale(80);  // 80 pixels a metre: the replayed walk fills the map
  view.center_view_on_devices();
  const QImage picture = maptest::map_picture(*form);
  if (const char* root = std::getenv("VZ_SAVE_PICTURES")) picture.save(QString(root) + "/docs/map_playback.png", "PNG");

  // The player lets go: live fixes move the item again.
  facts.player = false;
  clock.advance(1.1);
  live_fix(6.0f, 4.0f);
  ASSERT_NE(view.find_device_item(kRovik), nullptr);
  EXPECT_FLOAT_EQ(view.find_device_item(kRovik)->map_position().x, 6.0f);
}

}  // namespace
}  // namespace vz
