// The device code asks the map window whether the map has a submap selected: a device's
// submap rows are active while one is.
#include <gtest/gtest.h>

#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "map/window/map_window_answers.h"
#include "tests/devices/link_fakes.h"

namespace vz {
namespace {

Tvodudoduz_graph_form* no_form() { return nullptr; }
trobot_map_view* no_view() { return nullptr; }

TEST(submap_selection_for_devices, the_device_code_sees_the_maps_submap_selection) {
  map_view_link_on_map_window window(&no_form, &no_view);
  testsupport::plugged<map_view_link> plug(device_links().map_view, window);
  tsubmaps_list& submaps = main_submaps();
  submaps.clear(true);
  // An add command another test left pending would select the next submap added.
  submaps.add_command_time = 0;
  trobots_list list;
  const trobot_vodudoduz_parameters& beacon = *list.device(5);
  EXPECT_FALSE(window.submap_selected());
  EXPECT_FALSE(beacon.submap_rows_active());
  tsubmap* s = submaps.add_submap(3, false);
  EXPECT_FALSE(window.submap_selected()) << "there is a submap, none selected";
  submaps.select_submap(s);
  EXPECT_TRUE(window.submap_selected());
  EXPECT_EQ(window.selected_submap(), 3);
  EXPECT_TRUE(beacon.submap_rows_active());
  submaps.select_submap(nullptr);
  EXPECT_FALSE(window.submap_selected());
  submaps.clear(true);
}

}  // namespace
}  // namespace vz
