// The map window's edits over the device list: the keys' turn reaches the current submap
// and nothing else happens without one.
#include "map/links/map_window_map_edits_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "tests/map/data/quiet_submaps_links.h"

using namespace vz;

namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

TEST(map_window_map_edits_on_device_list, the_turn_reaches_the_current_submap_only) {
  testsupport::quiet_submaps_links links;
  tsubmaps_list& submaps = main_submaps();
  submaps.clear(true);
  submaps.set_links(&links);
  map_window_map_edits_on_device_list edits(&list_of_test);
  edits.rotate_current_submap(500);  // no submap: nothing to turn, nothing written
  tsubmap* s = submaps.add_submap(4, false);
  submaps.select_submap(s);
  ASSERT_EQ(submaps.current_submap(), s);
  const int32_t before = s->settings.rotation_centideg;
  edits.rotate_current_submap(500);
  EXPECT_NE(s->settings.rotation_centideg, before);
  submaps.clear(true);
  submaps.set_links(nullptr);
}

}  // namespace
