// The map data as the device code reaches it: a position pack's distances keep which unit
// received and which sent, and only a real address's ranging channel (1 to 255, channels 0
// to 3) becomes a row of the distance table; the hooks to windows made elsewhere are asked
// only when set.
#include "map/links/map_data_link_on_map_data.h"

#include <gtest/gtest.h>

#include "map/data/range_matrix.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

namespace vz {
namespace {

int g_drops = 0;
int32_t g_dropped = -1;
void drop_of_test(int32_t address) {
  ++g_drops;
  g_dropped = address;
}
bool shown_of_test() { return true; }

}  // namespace

TEST(map_data_link_on_map_data, a_packs_distances_keep_receiver_sender_and_mode) {
  distance_entry entries[2] = {};
  entries[0] = {.first = 7, .first_channel = 1, .second = 9, .second_channel = 2, .distance = 1234.5f, .zero = 0, .reserved = {}};
  entries[1] = {.first = 20, .first_channel = 0, .second = 3, .second_channel = 3, .distance = 80.f, .zero = 1, .reserved = {}};
  const std::vector<range_pack_record> r = pack_records(entries, 2);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ((std::vector<int>{r[0].rx, r[0].rx_sub, r[0].tx, r[0].tx_sub, r[0].mode}), (std::vector<int>{7, 1, 9, 2, 0}));
  EXPECT_FLOAT_EQ(r[0].distance_mm, 1234.5f);
  EXPECT_EQ((std::vector<int>{r[1].rx, r[1].rx_sub, r[1].tx, r[1].tx_sub, r[1].mode}), (std::vector<int>{20, 0, 3, 3, 1}));
  EXPECT_TRUE(pack_records(entries, 0).empty());
}

TEST(map_data_link_on_map_data, only_a_real_addresss_channel_becomes_a_table_row) {
  testsupport::qt_core_app();
  testsupport::ensure_string_table();
  map_data_link_on_map_data link({});
  range_matrix& table = main_range_matrix();
  table.clear();
  struct channel_case {
    int32_t address;
    int channel;
    bool row;
  };
  for (const channel_case& c : {channel_case{5, 0, true}, channel_case{255, 3, true}, channel_case{0, 0, false},
                                channel_case{262, 1, false}, channel_case{-1, 1, false}, channel_case{6, 4, false},
                                channel_case{6, -1, false}}) {
    SCOPED_TRACE(testing::Message() << c.address << "/" << c.channel);
    const int rows = table.row_count();
    link.range_channel_in_use(c.address, c.channel, true);
    EXPECT_EQ(table.row_count(), rows + (c.row ? 1 : 0));
    if (c.row) {
      EXPECT_GE(table.find_row(uint8_t(c.address), uint8_t(c.channel)), 0);
    }
  }
  link.range_channel_in_use(5, 0, false);
  EXPECT_LT(table.find_row(5, 0), 0);
  // Out-of-range addresses leave the table as it is.
  const uint8_t pairs[64] = {1};
  link.device_range_pairs(300, pairs);
  link.reset_address_distances(-2);
  EXPECT_FALSE(link.beacon_in_any_submap(400, true));
  table.clear();
}

TEST(map_data_link_on_map_data, the_assistant_and_build_window_are_asked_only_when_hooked) {
  map_data_link_on_map_data unhooked({});
  unhooked.drop_from_assistant(12);
  EXPECT_FALSE(unhooked.submap_by_rovik_shown());
  EXPECT_EQ(g_drops, 0);
  map_data_link_on_map_data hooked(
      {.drop_from_assistant = &drop_of_test, .auto_build_shown = &shown_of_test});
  hooked.drop_from_assistant(12);
  EXPECT_EQ(g_drops, 1);
  EXPECT_EQ(g_dropped, 12);
  EXPECT_TRUE(hooked.submap_by_rovik_shown());
}

}  // namespace vz
