// The Wi-Fi password an operator types into a device's tree: shown masked, and written
// by none of the program's files (actions log, radio-change log, events trace, settings).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/logs/actions_log.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "base/util/radio_change_log.h"
#include "devices/records/robots_list.h"
#include "support/temp_folder.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

constexpr const char* kPassword = "Tr0ub4dor&3x";

// The program's files go to a fresh folder for the test.
class program_home {
 public:
  program_home() {
    // A day's actions file another test left open would take this test's rows elsewhere.
    actions_logger().close();
    old_ = getenv("VODUDODUZ_HOME") ? getenv("VODUDODUZ_HOME") : "";
    setenv("VODUDODUZ_HOME", dir.path().c_str(), 1);
    reset_folder_cache();
  }
  ~program_home() {
    actions_logger().close();
    setenv("VODUDODUZ_HOME", old_.c_str(), 1);
    reset_folder_cache();
  }
  testsupport::temp_folder dir;

 private:
  std::string old_;
};

// Every regular file below the folder.
std::vector<std::string> files_below(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) found.push_back(entry.path().string());
  return found;
}

TEST(wifi_password, is_masked_in_the_tree_and_written_to_no_file) {
  testsupport::ensure_string_table();
  program_home home;
  testsupport::recording_grid grid;
  trobots_list list(&grid);
  trobot_vodudoduz_parameters& d = *list.device(9);
  tvodudoduz_parameter_masked_text& password = *d.rows.wifi_password;

  // The operator opens the Wi-Fi group and types the password into its row.
  list.set_selected_device(&d);
  d.rows.wifi_udp->expanded = true;
  list.rows_used();
  ASSERT_GE(password.grid_row, 0);
  editor_setup editor;
  ASSERT_TRUE(d.begin_edit(password.grid_row, editor));
  EXPECT_TRUE(editor.password);
  const std::string old_text = password.value_text();
  ASSERT_TRUE(password.take_editor_text(kPassword));
  d.root->clear_user_edit();
  ASSERT_EQ(password.text, kPassword);

  // The tree shows one '*' per character, in the grid and in its dump.
  list.refresh_grid(true);
  const std::string stars(std::string(kPassword).size(), '*');
  EXPECT_EQ(grid.values[password.grid_row], stars);
  const std::string dump = dump_tree(*d.root);
  EXPECT_EQ(dump.find(kPassword), std::string::npos);
  EXPECT_NE(dump.find("Wi-Fi network password | " + stars), std::string::npos);

  // What the program writes about the change: the actions row of a secret parameter, the
  // radio-change row of the network settings, a trace of the tree and the settings file.
  log_param_changed(d.radio_address, password.caption(), old_text, password.text, true);
  actions_logger().close();
  {
    tradio_change_logger radio_changes;
    radio_changes.row(rc_note, "device", "", uint32_t(d.radio_address), "wifi.password", old_text,
                      password.value_text(), "", "Wi-Fi settings written", "operator");
  }
  log_event("TREE", dump);
  save_global_params();

  const std::vector<std::string> written = files_below(home.dir.path());
  ASSERT_GE(written.size(), 4u);  // actions, radio changes, events, settings
  for (const std::string& file : written) {
    SCOPED_TRACE(file);
    EXPECT_EQ(testsupport::read_file(file).find(kPassword), std::string::npos);
  }
}

}  // namespace
