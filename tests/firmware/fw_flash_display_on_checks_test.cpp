// The flash indicator's two slots on the device checks' window: the flash line in the
// messages list, the note in the information list, each one line that a newer text
// replaces and a clear removes.
#include "firmware/fw_flash_display_on_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "devices/checks/check_links.h"

namespace vz {
namespace {

check_window_stand_in* g_window = nullptr;
check_window& the_window() { return *g_window; }

std::vector<std::string> lines(tmessages_list& list) {
  list.rebuild();
  std::vector<std::string> out;
  for (const tmessages_list_item* item : list.visible())
    out.push_back(std::to_string(item->kind) + " " + item->text + " " + std::to_string(item->colour));
  return out;
}

class fw_flash_display_test : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_params_defaults();
    gparams().messages_info_right = true;
    g_window = &window;
  }
  void TearDown() override {
    g_window = nullptr;
    set_global_params_defaults();
  }
  check_window_stand_in window;
  int repaints = 0;
  fw_flash_display_on_checks display{&the_window, [this] { ++repaints; }};
};

TEST_F(fw_flash_display_test, the_flash_goes_to_the_messages_list_and_the_note_to_the_information_list) {
  display.show_flash("Writing 40%", 0, 0x0000FF);
  display.show_flash("Writing 80%", 0, 0x0000FF);
  display.show_note("Update of A1B2C3 cut short", 30, 0x008000);
  EXPECT_EQ(lines(window.left()), std::vector<std::string>{"3000 Writing 80% 255"});
  EXPECT_EQ(lines(window.right()), std::vector<std::string>{"3001 Update of A1B2C3 cut short 32768"});

  display.clear_flash();
  EXPECT_TRUE(lines(window.left()).empty());
  EXPECT_EQ(lines(window.right()).size(), 1u) << "the note stays";
  display.clear_note();
  EXPECT_TRUE(lines(window.right()).empty());

  display.repaint_now();
  EXPECT_EQ(repaints, 1);
}

}  // namespace
}  // namespace vz
