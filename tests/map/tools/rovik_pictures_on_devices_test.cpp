// The picture editor opened from a device: with the beacon it is paired with while the
// device's pairing is on and that beacon is in the list, alone otherwise, and not at all
// for an address the list has no record of.
#include "map/tools/rovik_pictures_on_devices.h"

#include <gtest/gtest.h>

#include "base/strings/string_table.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/tools/rovik_image_form.h"
#include "support/qt_app.h"

namespace vz {
namespace {

trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }
trobot_map_view* no_view() { return nullptr; }

TEST(rovik_pictures_on_devices, the_editor_opens_for_the_device_and_its_paired_beacon) {
  testsupport::qt_app();
  if (string_entry_count() == 0) build_string_table();
  trobots_list list;
  g_list = &list;
  rovik_pictures_on_devices pictures(&the_list, &no_view);
  list.device(7)->retranslator_mode = true;  // no record answers to address 7
  list.device(8)->retranslator_mode = true;

  const struct {
    const char* what;
    int32_t pairing;
    int32_t paired_row;
    int32_t first, second;
  } cases[] = {
      {"paired with a beacon in the list", 1, 6, 5, 6},
      {"the paired beacon has no record", 1, 7, 5, kNoPairAddress},
      {"pairing off", 0, 6, 5, kNoPairAddress},
      {"paired with a lower address", 1, 3, 3, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    trobot_vodudoduz_parameters& d = *list.device(5);
    ASSERT_TRUE(d.rows.pairing_mode && d.rows.address_of_paired_rovik);
    d.rows.pairing_mode->set_value(c.pairing);
    d.rows.address_of_paired_rovik->set_value(c.paired_row);
    pictures.editor().hide();
    pictures.open_editor_for(5);
    EXPECT_TRUE(pictures.editor().isVisible());
    EXPECT_EQ(pictures.editor().image_context().first_address, c.first);
    EXPECT_EQ(pictures.editor().image_context().second_address, c.second);
  }
  pictures.editor().hide();
  pictures.open_editor_for(8);
  EXPECT_FALSE(pictures.editor().isVisible()) << "no record of the address";
  g_list = nullptr;
  pictures.open_editor_for(5);
  EXPECT_FALSE(pictures.editor().isVisible()) << "no device list yet";
  delete &pictures.editor();
}

}  // namespace
}  // namespace vz
