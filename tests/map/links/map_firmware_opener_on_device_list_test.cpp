// The map's device popup opens the firmware wizard for the list's device at the address;
// an address outside the list, or no list, opens nothing.
#include "map/links/map_firmware_opener_on_device_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace vz {
namespace {

trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }
std::vector<trobot_vodudoduz_parameters*> g_opened;
void record_open(trobot_vodudoduz_parameters* device) { g_opened.push_back(device); }

TEST(map_firmware_opener_on_device_list, the_wizard_opens_for_the_device_at_the_address_and_nothing_else) {
  trobots_list list;
  g_list = &list;
  map_firmware_opener_on_device_list opener(&the_list, &record_open);
  struct row {
    int32_t address;
    bool opens;
  };
  for (const row r : {row{-1, false}, row{0, true}, row{7, true}, row{255, true}, row{256, false}}) {
    SCOPED_TRACE(r.address);
    g_opened.clear();
    opener.open_for_device(r.address);
    ASSERT_EQ(g_opened.size(), r.opens ? 1u : 0u);
    if (r.opens) {
      EXPECT_EQ(g_opened[0], list.device(r.address));
    }
  }
  g_list = nullptr;
  g_opened.clear();
  opener.open_for_device(7);
  EXPECT_TRUE(g_opened.empty()) << "no list, nothing opened";
}

}  // namespace
}  // namespace vz
