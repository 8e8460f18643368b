// The coordinates dialog's map side: a beacon's frozen submaps are those that are frozen and
// hold it (an address outside 0..255 is in none); its height is its map item's and there is
// none without an item; messages go nowhere until the window exists, then to its left list.
#include "map/links/coord_enter_map_on_map_window.h"

#include <gtest/gtest.h>

#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "map/window/looked_up_window.h"

namespace vz {
namespace {

using maptest::form_of_test;
using maptest::view_of_test;

// Posted messages show at the list's next rebuild.
bool left_list_has(Tvodudoduz_graph_form& form, const std::string& text) {
  form.messages_left().rebuild();
  for (const tmessages_list_item* m : form.messages_left().visible())
    if (m->text == text) return true;
  return false;
}

class coord_enter_map_on_map_window_test : public ::testing::Test {
 protected:
  coord_enter_map_on_map_window_test() {
    // 1 frozen with 7, 2 open with 7, 3 frozen without 7, 4 frozen with 7 and 9.
    const struct {
      int id;
      bool frozen;
      std::vector<uint8_t> members;
    } made[] = {{1, true, {7}}, {2, false, {7}}, {3, true, {9}}, {4, true, {9, 7}}};
    for (const auto& m : made) {
      tsubmap* s = submaps.add_submap(m.id, false);
      for (uint8_t b : m.members) s->add_beacon(b);
      s->set_frozen(m.frozen);
    }
  }
  ~coord_enter_map_on_map_window_test() override { maptest::drop_looked_up_window(form); }
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  tsubmaps_list submaps;
  coord_enter_map_on_map_window map{&form_of_test, &view_of_test, submaps};
};

TEST_F(coord_enter_map_on_map_window_test, frozen_submaps_are_the_frozen_ones_holding_the_beacon) {
  const struct {
    int32_t address;
    std::vector<int32_t> ids;
  } cases[] = {{7, {1, 4}}, {9, {3, 4}}, {5, {}}, {-1, {}}, {256 + 7, {}}};
  for (const auto& c : cases) EXPECT_EQ(map.frozen_submaps_with(c.address), c.ids) << "address " << c.address;
}

TEST_F(coord_enter_map_on_map_window_test, height_is_the_map_items_and_messages_wait_for_the_window) {
  EXPECT_EQ(map.beacon_height(7), std::nullopt) << "no view";
  maptest::looked_up_view = &view;
  EXPECT_EQ(map.beacon_height(7), std::nullopt) << "no item";
  view.get_or_create_device_item(7, 0)->set_map_position({1.0, 2.0, 3.5});
  ASSERT_TRUE(map.beacon_height(7).has_value());
  EXPECT_DOUBLE_EQ(*map.beacon_height(7), 3.5);

  map.post_message("before the window", 5, 0);  // nowhere to go: no crash
  map.apply_waypoint(1, 2, 3);
  form = maptest::looked_up_window(view);
  map.post_message("height set", 5, 0);
  EXPECT_TRUE(left_list_has(*form, "height set"));
  EXPECT_FALSE(left_list_has(*form, "before the window"));
}

}  // namespace
}  // namespace vz
