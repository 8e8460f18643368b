// The device list as the main window reads it: the connection text's facts of device 0 and
// the units on ports of their own, the selection's facts, and the automatic beacon
// detection's setting written once it changes.
#include "app/shell/device_list_for_shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

constexpr uint8_t kModemType = 48;
constexpr uint8_t kBeaconType = 30;

// The views get a function instead of a list, so a test can take the list away after a view was
// built and see how the same view copes.
trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

struct device_list_for_shell : ::testing::Test {
  void SetUp() override { the_list = &list; }
  // The list dies with the fixture, so the pointer is cleared before a later call could follow it.
  void TearDown() override { the_list = nullptr; }
  trobots_list list;
};

}  // namespace

TEST_F(device_list_for_shell, the_connection_facts_name_device_0_and_the_units_in_list_order) {
  connection_view_on_device_list connection(&list_of_test);
  list.device0()->type_code = kModemType;
  // "ttyACM2" is added before "ttyACM1", so the check below tells list order from sorted order.
  list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM2"));
  list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM1"));
  connection_facts facts;
  connection.fill_connection(facts);
  EXPECT_TRUE(facts.device_list && facts.device0);
  EXPECT_EQ(facts.device0_type, kModemType);
  EXPECT_FALSE(facts.device0_caption.empty());
  std::vector<std::string> ports;
  for (const connection_unit& u : facts.ext_units) ports.push_back(u.port_name);
  EXPECT_EQ(ports, (std::vector<std::string>{"ttyACM2", "ttyACM1"}));

  the_list = nullptr;
  // A fresh object, so the facts filled above cannot hide what a missing list gives.
  connection_facts none;
  connection.fill_connection(none);
  EXPECT_FALSE(none.device_list || none.device0);
  EXPECT_TRUE(none.ext_units.empty());
}

TEST_F(device_list_for_shell, the_selection_and_device_0_as_the_window_reads_them) {
  device_list_view_on_device_list view(&list_of_test);
  trobot_vodudoduz_parameters& d0 = *list.device0();
  trobot_vodudoduz_parameters& beacon = *list.device(5);
  d0.type_code = kModemType;
  beacon.type_code = kBeaconType;
  d0.active = true;

  d0.select(false);
  EXPECT_TRUE(view.selected_is_device0());
  EXPECT_EQ(view.selected_type_code(), kModemType);
  // Selecting the beacon takes the selection from device 0, while device 0 stays active: the two
  // are independent.
  beacon.select(false);
  EXPECT_FALSE(view.selected_is_device0());
  EXPECT_EQ(view.selected_type_code(), kBeaconType);
  EXPECT_TRUE(view.device0_active());

  view.deactivate_all();
  EXPECT_FALSE(view.device0_active());

  the_list = nullptr;
  EXPECT_FALSE(view.exists());
  EXPECT_FALSE(view.selected_is_device0());
  // Without a list the type is absent and not 0, so a caller can tell "no list" from a type code.
  EXPECT_EQ(view.selected_type_code(), std::nullopt);
  EXPECT_FALSE(view.device0_active());
  EXPECT_FALSE(view.device0_link_stale());
  view.deactivate_all();  // nothing to deactivate, nothing breaks
}

TEST_F(device_list_for_shell, the_detection_setting_is_written_when_it_changes) {
  testsupport::temp_folder home;
  const char* old = std::getenv("VODUDODUZ_HOME");
  // Copied into a string at once, because the setenv below may invalidate the pointer that getenv
  // gave.
  const std::string old_home = old ? old : "";
  setenv("VODUDODUZ_HOME", home.path().c_str(), 1);
  // The folders are cached, so a new home takes effect after this reset; the same pair of calls
  // ends the test.
  reset_folder_cache();
  const global_params saved = gparams();
  device_list_view_on_device_list view(&list_of_test);

  // Set directly, past the view, so that the first call below asks for the value already in force
  // and must not write.
  gparams().auto_detecting_beacons = false;
  view.set_beacons_autodetect(false);
  EXPECT_FALSE(std::filesystem::exists(global_params_path())) << "no change, no write";
  view.set_beacons_autodetect(true);
  EXPECT_TRUE(view.beacons_autodetect());
  ASSERT_TRUE(std::filesystem::exists(global_params_path()));
  // Read into a separate object, so the check sees what reached the file and not the settings in
  // memory.
  global_params read;
  ASSERT_TRUE(load_global_params(read, global_params_path(), false));
  EXPECT_TRUE(read.auto_detecting_beacons);

  // The settings are global, so the saved copy goes back for the tests that follow.
  gparams() = saved;
  setenv("VODUDODUZ_HOME", old_home.c_str(), 1);
  reset_folder_cache();
}
