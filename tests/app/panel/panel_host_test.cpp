// The program's one parameter panel: nothing is reached before the main window hands over
// its status bar; then one panel, its "write all" by the interface mode, its visibility by
// the saved setting and its Ctrl button as the program's Ctrl key.
#include "app/panel/panel_host.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QToolButton>

#include "app/shell/modifier_keys.h"
#include "base/state/global_state.h"
#include "base/util/switches.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Takes one parameter_panel_host through its whole life in a single test: without a main window,
// with a panel made, with the panel's Ctrl button feeding the program's Ctrl state, and after the
// panel is deleted. The steps build on each other, so their order matters. The interface mode, the
// visibility setting and the key readers are shared by the whole program; the test saves them and
// puts them back at the end. The host gets its device list from this function, here none.
trobots_list* no_list() { return nullptr; }

// Finds the button by the start of its tooltip and gives null when none matches, which the caller
// asserts against.
QToolButton* write_all_button(Tvodudoduz_symb_form& panel) {
  for (QToolButton* b : panel.findChildren<QToolButton*>())
    if (b->toolTip().startsWith("Write settings to device")) return b;
  return nullptr;
}

TEST(parameter_panel_host, one_panel_made_at_the_status_bar_with_the_programs_state) {
  testsupport::qt_app();
  testsupport::ensure_string_table();
  const modifier_key_readers saved_readers = modifier_key_inputs();
  modifier_keys_init();
  // Fixed readers replace the real keyboard and report no modifiers, so Ctrl can come only from
  // the panel's button.
  modifier_key_inputs() = {[] { return true; }, [] { return Qt::KeyboardModifiers(); }, [] { return false; }};
  parameter_panel_host host(&no_list);
  trobots_list list;
  trobot_vodudoduz_parameters& device = *list.device(3);

  EXPECT_FALSE(host.exist());
  EXPECT_FALSE(host.default_action(device));
  host.set_visible(true);
  host.hand_status_bar(nullptr, nullptr);
  EXPECT_FALSE(host.exist()) << "no main window, no panel";

  const int32_t saved_mode = get_interface_mode();
  const bool saved_visible = parameter_panel_visible();
  // Both settings are set before the hand-over because the new panel is expected to start from
  // them.
  set_interface_mode_value(1);
  set_parameter_panel_visible(false);
  QMainWindow main;
  host.hand_status_bar(&main, nullptr);
  ASSERT_TRUE(host.exist());
  Tvodudoduz_symb_form* panel = host.panel();
  host.hand_status_bar(&main, nullptr);
  EXPECT_EQ(host.panel(), panel) << "made once";
  // The main window is never shown, so isVisible() would be false either way; isVisibleTo() tells
  // the panel's own state.
  EXPECT_FALSE(panel->isVisibleTo(&main)) << "the saved setting hides it";
  QToolButton* write_all = write_all_button(*panel);
  ASSERT_NE(write_all, nullptr);
  EXPECT_TRUE(write_all->isEnabled()) << "interface mode above the operator's";
  host.above_user(false);
  EXPECT_FALSE(write_all->isEnabled());
  host.set_visible(true);
  EXPECT_TRUE(panel->isVisibleTo(&main));

  modifier_keys_poll();
  EXPECT_FALSE(ctrl_pressed());
  panel->ctrl_emulate_button()->setChecked(true);
  modifier_keys_poll();
  EXPECT_TRUE(ctrl_pressed()) << "the panel's Ctrl button holds Ctrl down";
  EXPECT_TRUE(write_all->font().bold()) << "the panel shows the Ctrl state";
  host.release_ctrl_emulation();
  modifier_keys_poll();
  EXPECT_FALSE(ctrl_pressed());
  EXPECT_FALSE(write_all->font().bold());

  panel->stop_timers();
  set_interface_mode_value(saved_mode);
  set_parameter_panel_visible(saved_visible);
  // Deleting the panel also takes it off its parent, so the main window does not delete it again.
  delete panel;
  EXPECT_FALSE(host.exist()) << "a panel closed with its window is not reached";
  modifier_keys_poll();  // the source of a closed panel holds nothing down
  EXPECT_FALSE(ctrl_pressed());
  modifier_keys_init();
  modifier_key_inputs() = saved_readers;
}

}  // namespace
