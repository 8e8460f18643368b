/*
 * Checks the limiting-zone list and the map-file section that stores it. The fixture joins a fresh
 * list to a recording window, so a call shows both in the zones' own fields and in the uploads and
 * selections passed to that window. Uploading takes two steps: a zone first gets an upload time,
 * and a later poll starts the upload once that time has come. The last test goes through text
 * instead, writing from the list and parsing hand-written sections into a separate result.
 */
#include "map/data/limiting_zone_model.h"

#include <gtest/gtest.h>

#include "base/settings/settings_readers.h"

namespace vz {
namespace {

struct counting_window : zones_window_link_stand_in {
  std::vector<int32_t> uploads;
  std::vector<tlimiting_zone*> shown_zones;
  bool exists() override { return true; }
  void start_upload(int32_t i) override { uploads.push_back(i); }
  void show_selection(tlimiting_zone* z) override { shown_zones.push_back(z); }
};

class limiting_zone_model_test : public ::testing::Test {
 protected:
  void SetUp() override { zones.set_window(&window); }
  tlimiting_zones zones;
  counting_window window;
};

TEST_F(limiting_zone_model_test, new_zones_number_after_the_largest_id) {
  EXPECT_EQ(zones.add_zone()->id, 0);
  zones.add_zone_with_id(5);
  zones.add_zone_with_id(2);
  // Ids 5 and 2 went in out of order, so the next id must be 5 + 1 = 6, not 2 + 1.
  tlimiting_zone* z = zones.add_zone();
  EXPECT_EQ(z->id, 6);
  EXPECT_EQ(zones.selected(), z);
  EXPECT_EQ(window.shown_zones.back(), z);
  EXPECT_EQ(z->kind, kZoneGeofencing);
  // The first call creates the zone as 6 + 1 = 7; the second must find it again, or the id would
  // be 8.
  EXPECT_EQ(zones.ensure_service_zone()->id, 7);
  EXPECT_EQ(zones.ensure_service_zone()->id, 7);
}

TEST_F(limiting_zone_model_test, flags_submaps_and_open_tracks) {
  tlimiting_zone z(0);
  struct {
    uint8_t flags;
    int kind;
    bool active, inverted;
  } cases[] = {{0x62, 2, true, true}, {0x03, 3, false, false}, {0x26, 6, true, false}};
  for (const auto& c : cases) {
    // The kind sits in the low bits, 0x20 is active and 0x40 inverted: 0x62 gives kind 2 with both
    // set.
    z.set_flags(c.flags);
    EXPECT_EQ(z.kind, c.kind);
    EXPECT_EQ(z.enabled, c.active);
    EXPECT_EQ(z.inverted, c.inverted);
    EXPECT_EQ(z.get_flags(), c.flags);
  }
  // Relies on the last case having left kind 6 in z.
  EXPECT_FALSE(z.is_closed()) << "a lidar track is an open line";
  z.kind = 9;
  EXPECT_STREQ(z.kind_name(), "unknown");
  for (uint8_t s = 0; s < 9; ++s) z.add_submap(s);
  z.add_submap(3);
  EXPECT_EQ(z.submaps, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(limiting_zone_model_test, deleting_moves_the_selection_and_reschedules_the_rest) {
  struct case_t {
    int count, selected, deleted;
    int expect_selected_id;  // -1: none
  } cases[] = {{3, 1, 1, 2}, {3, 2, 2, 1}, {1, 0, 0, -1}, {3, 0, 2, 0}};
  for (const case_t& c : cases) {
    zones.clear();
    for (int i = 0; i < c.count; ++i) zones.add_zone();
    // Ids restart at 0 after clear(), so index and id agree until the deletion.
    zones.select_zone_index(c.selected);
    zones.delete_at(c.deleted);
    EXPECT_EQ(zones.selected() ? zones.selected()->id : -1, c.expect_selected_id);
    for (int i = 0; i < zones.count(); ++i) EXPECT_NE(zones.zone_at(i)->upload_time, 0);
  }
  zones.delete_at(7);  // outside the list: nothing
}

TEST_F(limiting_zone_model_test, uploads_start_one_due_zone_at_a_time) {
  zones.upload_all_now();
  EXPECT_EQ(window.uploads, std::vector<int32_t>{0}) << "an empty list is sent as such";
  window.uploads.clear();
  zones.add_zone(), zones.add_zone();
  EXPECT_FALSE(zones.upload_pending()) << "a new zone waits for its first edit";
  zones.zone_at(1)->schedule_upload();
  EXPECT_TRUE(zones.upload_pending());
  zones.upload_due();
  EXPECT_TRUE(window.uploads.empty()) << "due a second from now";
  zones.upload_all_now();
  zones.upload_due();
  // Both zones are due by now, yet one poll starts just the first.
  EXPECT_EQ(window.uploads, std::vector<int32_t>{0});
}

TEST_F(limiting_zone_model_test, the_section_reads_back_zone_by_zone) {
  map_file_lines out;
  tlimiting_zone* z = zones.add_zone();
  z->set_flags(0x25);
  z->add_point(1.5, -2), z->add_point(3.0004, 4);
  write_zones_section(zones, out);
  EXPECT_EQ(out.text(),
            "zone0_id= 0\r\nzone0_flags= 37\r\nzone0_points= 2\r\nzone0_point0_x= 1.500\r\nzone0_point0_y= -2.000\r\n"
            "zone0_point1_x= 3.000\r\nzone0_point1_y= 4.000\r\n");

  struct case_t {
    const char* text;
    size_t zone_count;
    size_t points;  // of the first zone
  } cases[] = {
      {"[zones]\nzone0_id=4\nzone0_point0_x=1\nzone0_point0_y=2\nzone2_id=9\n", 1, 1},
      {"[zones]\nzone0_id=4\nzone0_point0_x=1\nzone0_point1_x=1\nzone0_point1_y=1\n", 1, 0},
      {"[zones]\nzone0_id=4\nzone1_id=5\nzone1_flags=99\n", 2, 0},
      {"[zones]\n", 0, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    // In the first text zone1 is missing, so zone2 is not reached; in the second, point0 has no y,
    // so the complete point1 is dropped too.
    zones_read r = read_zones_section(tlstring_inifile::from_text("t", c.text));
    EXPECT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.zones.size(), c.zone_count);
    if (c.zone_count) {
      EXPECT_EQ(r.zones[0]->polygon.size(), c.points);
    }
  }
}

}  // namespace
}  // namespace vz
