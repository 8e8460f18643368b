#include "app/shell/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/logs/events_log.h"
#include "base/queue/exchange_worker.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "app/shell/main_menu.h"
#include "app/shell/main_window_hooks.h"
#include "app/shell/gui_heartbeat.h"
#include "app/shell/main_window_links.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "app/shell/status_bar.h"
#include "app/shell/view_menu.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/program_folder.h"
#include "base/util/message_dlg.h"
#include "base/util/open_hook.h"
#include "app/tools/timers_editor_form.h"
#include "app/widgets/desktop_services.h"
#include "base/timers/action_timers.h"
#include "base/util/switches.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace {

// Shared ground for the window tests. The window is not built in SetUp, so that a test can first
// change settings or links; until create() runs, form is null and item() must not be called.
class main_window : public ::testing::Test {
 protected:
  // The application object comes first because Qt needs it before any widget exists. Settings are
  // put back to their defaults next and the interface mode is set to 1, so a test that says
  // nothing about the mode runs in the advanced one.
  void SetUp() override {
    testsupport::qt_app();
    vz::strings_init();
    vz::set_app_closing(false);
    vz::set_global_params_defaults();
    vz::settings_file_missing = false;
    vz::reset_switches();
    vz::window_links() = {};
    vz::set_interface_mode_value(1);
    saved_gate_ = vz::dialogs_enabled_source();
    saved_box_ = vz::message_box_hook();
    // Opens the gate for dialogs so that questions reach the box hook below. The hook records the
    // text and takes the next queued answer; with an empty queue it answers No, so a test that
    // expects no question need not queue anything.
    vz::dialogs_enabled_source() = [] { return true; };
    vz::message_box_hook() = [this](const std::string& text, int, int) {
      asked.push_back(text);
      return answers.empty() ? vz::res_no : next_answer();
    };
  }
  void TearDown() override {
    // The window goes first, while the recording message box is still in place; a question asked
    // during its destruction would be recorded and not shown on the screen. The saved gate and box
    // follow after it.
    form.reset();
    vz::window_links() = {};
    vz::dialogs_enabled_source() = saved_gate_;
    vz::message_box_hook() = saved_box_;
    vz::set_app_closing(false);
  }
  void create() { form = std::make_unique<vz::Tmainform>(); }
  // Takes answers from the front, so {yes, no} answers the first question with yes and the second
  // with no. The caller checks for an empty list beforehand, since front() on an empty vector is
  // undefined.
  int next_answer() {
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  QAction* item(const std::string& name) { return form->mainmenu()->item(name); }

  std::unique_ptr<vz::Tmainform> form;
  std::vector<std::string> asked;
  std::vector<int> answers;

 private:
  std::function<bool()> saved_gate_;
  vz::message_box_fn saved_box_;
};

// Deletes the settings file before the action, so its existence afterwards proves that the action
// wrote it. The error_code form of remove keeps a file that was not there from throwing. Settings
// changed in memory alone give false.
bool settings_written_by(const std::function<void()>& action) {
  const std::string path = vz::global_params_path();
  std::error_code ec;
  std::filesystem::remove(path, ec);
  action();
  return std::filesystem::exists(path);
}

}  // namespace

TEST_F(main_window, menu_items_follow_the_interface_mode) {
  create();
  // Every window these items open is built.
  for (const char* name : {"menu_accel_oscill_item", "menu_compass_oscill_item", "menu_dist_graph_item",
                           "menu_radio_test_berr_item", "map_simulator_item", "menu_robot_odo_item",
                           "track_ai_item", "robots_player_item", "usound_self_calibration_item", "multi_player_item"})
    vz::window_links().open_window[name] = [] {};
  // Expected state of one item, with the interface mode as the index into both arrays. The enabled
  // value is compared just for the modes in which the item is shown.
  struct item_case {
    const char* name;
    bool visible[3];  // user, advanced, admin
    bool enabled[3];
  };
  // Read a row across the modes: menu_accel_oscill_item is shown in all three but greyed in mode
  // 0, while menu_dist_graph_item is hidden in modes 0 and 1, so its enabled value is tested in
  // mode 2 alone. The openers registered above keep the rule for windows that are not built from
  // disabling these items.
  const item_case cases[] = {
      {"menu_accel_oscill_item", {true, true, true}, {false, true, true}},
      {"menu_compass_oscill_item", {true, true, true}, {false, true, true}},
      {"menu_dist_graph_item", {false, false, true}, {true, true, true}},
      {"radio_debug_dir_item", {false, false, true}, {true, true, true}},
      {"flash_band_legacy_item", {false, false, true}, {true, true, true}},
      {"menu_radio_group_item", {false, false, true}, {true, true, true}},
      {"menu_radio_test_berr_item", {false, false, true}, {true, true, true}},
      {"map_simulator_item", {true, true, true}, {false, false, false}},
      {"menu_robot_odo_item", {true, true, true}, {true, true, true}},
      {"menu_lang_item", {false, false, false}, {true, true, true}},
      {"track_ai_item", {false, false, false}, {true, true, true}},
      {"robots_player_item", {false, false, false}, {true, true, true}},
      {"usound_self_calibration_item", {false, false, false}, {false, false, false}},
      {"multi_player_item", {true, true, true}, {false, false, false}},  // never enabled
      {"log_dir_item", {true, true, true}, {true, true, true}},          // no rule: as built
  };
  for (int m = 0; m <= 2; ++m) {
    vz::set_interface_mode_value(m);
    vz::call_apply_mode_to_menu();
    // The tick stands for anything above the user mode, so modes 1 and 2 both show it.
    EXPECT_EQ(item("advanced_mode_item")->isChecked(), m > 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(m));
      // An ASSERT, because the checks after it dereference the item; a misspelt or removed name
      // ends the test here with its name in the trace.
      ASSERT_NE(item(c.name), nullptr);
      EXPECT_EQ(item(c.name)->isVisible(), c.visible[m]);
      // A hidden item reads as disabled in this toolkit; only the shown ones say more.
      if (c.visible[m]) {
        EXPECT_EQ(item(c.name)->isEnabled(), c.enabled[m]);
      }
    }
  }
}

// An item whose window no part builds yet is disabled, in every mode, and comes alive once
// the window's part is there; items that open nothing keep their rules.
TEST_F(main_window, items_whose_window_is_not_built_are_disabled_until_it_is) {
  create();
  int opened = 0;
  for (int m = 0; m <= 2; ++m) {
    vz::set_interface_mode_value(m);
    vz::call_apply_mode_to_menu();
    SCOPED_TRACE(m);
    EXPECT_FALSE(item("menu_play_log_item")->isEnabled());
    EXPECT_FALSE(item("menu_timers_editor_item")->isEnabled());
    // The item may be hidden in some modes, so the check rules out one combination: shown and
    // enabled at the same time.
    EXPECT_FALSE(item("devices_multitest_item")->isEnabled() && item("devices_multitest_item")->isVisible());
    EXPECT_TRUE(item("log_dir_item")->isEnabled());
    EXPECT_TRUE(item("menu_help_manual_item")->isEnabled());
  }
  // Triggered while no opener is registered, so there is nothing to run and opened stays 0. The
  // trigger after the refresh is the one that brings it to 1.
  item("menu_timers_editor_item")->trigger();
  vz::window_links().open_window["menu_timers_editor_item"] = [&] { ++opened; };
  // Putting an opener into the links does not touch the menu item; the refresh works out the
  // enabled state again. The other item without an opener has to stay disabled through the same
  // refresh.
  vz::call_refresh_menu_visibility();
  EXPECT_TRUE(item("menu_timers_editor_item")->isEnabled());
  EXPECT_FALSE(item("menu_play_log_item")->isEnabled());
  item("menu_timers_editor_item")->trigger();
  EXPECT_EQ(opened, 1);
  // A rule that disables the item still wins over a built window.
  vz::window_links().open_window["map_simulator_item"] = [] {};
  vz::call_refresh_menu_visibility();
  EXPECT_FALSE(item("map_simulator_item")->isEnabled());
}

// Without a web browser or file manager nothing opens a help page or a folder: the
// operator is told so, with the address or path to copy.
TEST_F(main_window, help_and_folder_items_that_nothing_opens_give_the_address_to_copy) {
  create();
  std::vector<std::string> tried;
  // TearDown does not restore this hook, so the test keeps the old one and puts it back itself. It
  // does so before the first ASSERT, which could otherwise leave the test with a lambda that
  // refers to dead locals.
  const vz::open_document_fn saved = vz::open_document_hook();
  vz::open_document_hook() = [&](const std::string& path) {
    tried.push_back(path);
    return false;
  };
  item("menu_help_manual_item")->trigger();
  item("log_dir_item")->trigger();
  vz::open_document_hook() = saved;
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_TRUE(vz::is_web_address(tried[0])) << tried[0];
  EXPECT_EQ(tried[1], vz::program_subfolder("logs"));
  // Each failed attempt yields one message, made of the fixed text followed by exactly the string
  // that was tried, in the order of the two clicks.
  EXPECT_EQ(asked, (std::vector<std::string>{vz::ml_string(vz::s_nothing_opened) + tried[0],
                                             vz::ml_string(vz::s_nothing_opened) + tried[1]}));
}

// Help opens web addresses as they stand and help files as files; a help file that is not
// there is told to the operator instead of being handed to the desktop.
TEST_F(main_window, help_items_open_web_addresses_and_tell_of_a_missing_help_file) {
  create();
  std::vector<std::string> opened;
  const vz::open_document_fn saved = vz::open_document_hook();
  vz::open_document_hook() = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  // Two help pages are prepared by hand, one written and one removed, so the outcome does not
  // depend on which help files lie beside the test program.
  const std::string present = vz::help_page_address("faq_orientation_via_modem2_item");
  const std::string missing = vz::help_page_address("faq_georeferencing_item");
  std::filesystem::create_directories(std::filesystem::path(present).parent_path());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the menu item looks for it.
  std::ofstream(present) << "<html></html>";
  std::filesystem::remove(missing);
  item("menu_help_manual_item")->trigger();
  item("faq_orientation_via_modem2_item")->trigger();
  item("faq_georeferencing_item")->trigger();
  vz::open_document_hook() = saved;
  std::filesystem::remove(present);

  // Three clicks give two openings and one message: the missing page must not reach the desktop
  // hook, and the two that open must not raise a question.
  EXPECT_EQ(opened, (std::vector<std::string>{vz::help_page_address("menu_help_manual_item"), present}));
  EXPECT_EQ(asked, (std::vector<std::string>{vz::ml_string(vz::s_help_file_missing) + missing}));
  // What the desktop is handed: a web address keeps its scheme, a path becomes a file.
  const QUrl web = vz::document_url(vz::help_page_address("menu_help_manual_item"));
  EXPECT_EQ(web.scheme(), "https");
  EXPECT_EQ(web.toString().toStdString(), vz::help_page_address("menu_help_manual_item"));
  EXPECT_EQ(vz::document_url(present).toLocalFile().toStdString(), present);
  EXPECT_TRUE(vz::is_web_address("mailto:help@example.org"));
  // A colon alone does not make a web address. The drive letter in "C:/help" and the colon inside
  // the file name "a:b.htm" both have to be read as parts of a path.
  EXPECT_FALSE(vz::is_web_address("C:/help/kv_help.chm"));
  EXPECT_FALSE(vz::is_web_address("/opt/help/a:b.htm"));
}

TEST_F(main_window, the_ber_profile_shows_the_radio_menu_in_every_mode) {
  for (int m = 0; m <= 2; ++m) {
    // The rules are asked for directly, without a window. A rule may leave visible unset, which
    // means it has no say; value_or(false) counts that as hidden, so the first check demands an
    // explicit true.
    for (const auto& rule : vz::menu_visibility_rules(m, true, {})) {
      if (rule.name == "menu_radio_group_item" || rule.name == "menu_radio_test_berr_item") {
        EXPECT_TRUE(rule.visible.value_or(false)) << rule.name << " mode " << m;
      }
      if (rule.name == "menu_radio_test_item") {
        EXPECT_EQ(rule.visible.value_or(false), m == 2);
      }
    }
  }
}

TEST_F(main_window, self_calibration_follows_the_selected_device) {
  create();
  // With an opener registered, the rule for windows that are not built cannot disable the item,
  // and the selected device alone decides in the cases below.
  vz::window_links().open_window["usound_self_calibration_item"] = [] {};
  struct selection_case {
    vz::selected_device_snapshot s;
    bool shown;
  };
  // The item needs a present device that is not a robot and has a fitting type code. Codes 30 and
  // 23 pass and 46 does not; 30 fails as well once either of the two flags is false.
  const selection_case cases[] = {
      {{true, true, 30, 0}, true}, {{true, true, 23, 0}, true},  {{true, false, 30, 0}, false},  // a robot
      {{true, true, 46, 0}, false}, {{false, true, 30, 0}, false},
  };
  for (const auto& c : cases) {
    vz::store_selected_device_snapshot(c.s);
    vz::call_refresh_menu_visibility();
    EXPECT_EQ(item("usound_self_calibration_item")->isVisible(), c.shown) << int(c.s.type_code);
    EXPECT_EQ(item("usound_self_calibration_item")->isEnabled(), c.shown) << int(c.s.type_code);
  }
}

// The two amplifier items tick the one the selected device runs when the Tools menu opens;
// a robot or no selection leaves them as they were.
TEST_F(main_window, the_amplifier_items_tick_what_the_selected_device_runs) {
  create();
  struct tick_case {
    vz::selected_device_snapshot s;
    bool selfcal_ticked, auto_gain_ticked;
  };
  // The order of the rows matters, since each starts from the ticks the one before left. The
  // second row ticks auto gain; the last two carry selfcal_flag = false, which would tick the
  // other item if a robot or an absent device were taken into account.
  const tick_case cases[] = {
      {{.present = true, .not_robot = true, .type_code = 30, .selfcal_flag = false}, true, false},
      {{.present = true, .not_robot = true, .type_code = 30, .selfcal_flag = true}, false, true},
      {{.present = true, .not_robot = false, .type_code = 30, .selfcal_flag = false}, false, true},  // kept
      {{.present = false, .not_robot = true, .selfcal_flag = false}, false, true},                  // kept
  };
  for (const auto& c : cases) {
    vz::store_selected_device_snapshot(c.s);
    // Called directly in place of opening the Tools menu with the mouse; storing the snapshot
    // alone does not move the ticks.
    form->mainmenu()->tools_opened();
    EXPECT_EQ(item("usound_self_calibration_item")->isChecked(), c.selfcal_ticked) << c.s.present << c.s.not_robot;
    EXPECT_EQ(item("usound_auto_gain_item")->isChecked(), c.auto_gain_ticked) << c.s.present << c.s.not_robot;
  }
}

TEST_F(main_window, advanced_mode_item_goes_through_the_interface_mode_hook) {
  create();
  // The shell as the interface-mode switch reaches it: the modes it applies to the menus.
  struct mode_shell : vz::interface_mode_shell_stand_in {
    std::vector<int> calls;
    void main_window_mode(int mode) override { calls.push_back(mode); }
  } shell;
  // The shell below is a local object, so the global pointer has to be put back before the test
  // returns, or later mode switches would call into a dead object.
  vz::interface_mode_shell* const saved = vz::switches_links().shell;
  vz::switches_links().shell = &shell;
  vz::set_interface_mode_value(0);
  // Storing mode 0 does not update the menu, so the tick is cleared by hand. The trigger then
  // flips it to checked, which asks for mode 1; the list {1} also proves that the shell was told
  // just once.
  item("advanced_mode_item")->setChecked(false);
  item("advanced_mode_item")->trigger();
  EXPECT_EQ(shell.calls, std::vector<int>{1});
  EXPECT_EQ(vz::get_interface_mode(), 1);
  vz::switches_links().shell = saved;
}

TEST_F(main_window, view_commands_and_their_settings_writes) {
  create();
  auto& p = vz::gparams();
  auto& menu = *form->mainmenu();
  // Goes the way of a real click: builds the View menu, finds the entry whose data holds the tag
  // and triggers it. This path writes the settings file, while vz::view_item_click changes the
  // values in memory and leaves the file alone; the writes column below depends on that
  // difference.
  auto trigger_view = [&](int tag) {
    menu.build_view_menu();
    for (QAction* a : menu.menu("view_menu_item")->actions())
      if (a->data().toInt() == tag) a->trigger();
  };
  // One step of the table: before sets the starting values, act runs while the settings file is
  // watched, expect looks at the values in memory afterwards, and writes says whether the file
  // must have appeared.
  struct view_case {
    const char* what;
    std::function<void()> before;
    std::function<void()> act;
    std::function<bool()> expect;
    bool writes;
  };
  const std::vector<view_case> cases = {
      {"a click toggles a part", [&] { p.view_dist_table = true; }, [&] { vz::view_item_click(9, false); },
       [&] { return !p.view_dist_table; }, false},
      {"Advanced view without Ctrl stays off but the settings are written", [&] { p.view_advanced = false; },
       [&] { trigger_view(vz::kViewAdvanced); }, [&] { return !p.view_advanced; }, true},
      {"Advanced view with Ctrl goes on", [&] { p.view_advanced = false; },
       [&] { vz::view_item_click(vz::kViewAdvanced, true); }, [&] { return p.view_advanced; }, false},
      {"Advanced view goes off without Ctrl", [&] { p.view_advanced = true; },
       [&] { vz::view_item_click(vz::kViewAdvanced, false); }, [&] { return !p.view_advanced; }, false},
      {"post-proc colour only in the advanced view",
       [&] {
         // Both values start as false, so a click that wrongly took effect would show as
         // post_gear_colour turning true.
         p.view_advanced = false;
         p.post_gear_colour = false;
       },
       [&] { vz::view_item_click(vz::kViewPostGearColour, false); }, [&] { return !p.post_gear_colour; }, false},
      {"Select none hides every part",
       [&] { vz::show_all_view_parts(true); }, [&] { vz::view_item_click(18, false); },
       [&] { return !p.view_left_all && !p.view_minimap && !p.imurec_indicator_visible && !p.view_left_player; },
       false},
      {"Default view restores the parts and the track defaults",
       [&] {
         // Values that the command must reset start away from their defaults: map_track_mode goes
         // from 1 to 3 and us_curves_show_mid from true to false. cp_show_speed and
         // sel_frame_color are set to false and 2 and expected to stay so, since the default view
         // does not own them.
         vz::show_all_view_parts(false);
         p.view_advanced = true;
         p.map_track_mode = 1;
         p.us_curves_show_mid = true;
         p.cp_show_speed = false;
         p.sel_frame_color = 2;
       },
       [&] { vz::view_item_click(1, false); },
       [&] {
         return p.view_minimap && p.view_xy_axes && !p.view_advanced && p.map_track_mode == 3 &&
                !p.us_curves_show_mid && p.post_track == 1 && !p.cp_show_speed && p.sel_frame_color == 2;
       },
       false},
      {"the menu's click writes the settings", [&] { p.view_minimap = true; }, [&] { trigger_view(10); },
       [&] { return !p.view_minimap; }, true},
      {"a report-only command writes nothing", [&] { p.view_dist_table = true; },
       [&] { EXPECT_NE(menu.view_menu_command(9, -1).find("9=1 "), std::string::npos); },
       [&] { return p.view_dist_table; }, false},
      {"a command sets a part and writes", [&] { p.view_dist_table = true; },
       [&] { EXPECT_NE(menu.view_menu_command(9, 0).find("9=0 "), std::string::npos); },
       [&] { return !p.view_dist_table; }, true},
      {"command 2 shows every part", [&] { vz::show_all_view_parts(false); },
       [&] { menu.view_menu_command(0, 2); }, [&] { return p.view_left_curves && p.view_map_buttons; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    // before has already run when the file is deleted, so a write it caused is not counted. The
    // act has to finish inside this call, since expect reads what it left behind.
    EXPECT_EQ(settings_written_by(c.act), c.writes);
    EXPECT_TRUE(c.expect());
  }
  EXPECT_TRUE(menu.view_menu_exists());
  // A second argument of -1 asks for the report without changing or writing anything. In the table
  // above, that gives "9=1 " for a part that is on, while 0 turns the part off and reports "9=0 ".
  const std::string report = menu.view_menu_command(2, -1);
  EXPECT_NE(report.find("| menu items=27 at " + std::to_string(menu.view_menu_index())), std::string::npos);
  // The View menu sits after Tools, and the Language menu moved in front of Help.
  const auto headers = form->menuBar()->actions();
  EXPECT_EQ(headers.indexOf(menu.menu("view_menu_item")->menuAction()),
            headers.indexOf(menu.menu("menu_tools_item")->menuAction()) + 1);
  EXPECT_EQ(headers.indexOf(menu.menu("menu_lang_item")->menuAction()) + 1,
            headers.indexOf(menu.menu("menu_help_item")->menuAction()));
}

TEST_F(main_window, close_query_asks_while_an_update_runs_and_while_map_changes_wait) {
  create();
  // A firmware update, map changes and the map-build window, each as the test says.
  struct update : vz::firmware_update_stand_in {
    bool running = false;
    bool busy() override { return running; }
  } firmware;
  struct changes : vz::map_data_view_stand_in {
    bool waiting = false;
    bool map_changed() override { return waiting; }
  } map_data;
  struct map_build : vz::side_windows_stand_in {
    // Counts how often the map-build window is told to save its state. The window is reported as
    // shown throughout, so each close that goes through must add exactly one and a refused close
    // none.
    int saved_states = 0;
    bool auto_map_build_shown() override { return true; }
    void auto_map_build_save_state(const std::string&) override { ++saved_states; }
  } windows;
  vz::window_links().firmware = &firmware;
  vz::window_links().map_data = &map_data;
  vz::window_links().side_windows = &windows;
  bool& fw = firmware.running;
  bool& map = map_data.waiting;
  int& saved_states = windows.saved_states;
  struct close_case {
    bool fw, map;
    std::vector<int> answers;
    size_t questions;
    bool closes;
  };
  // The update is asked about first and the map second. With both pending, one No ends the matter
  // after a single question, while two Yes answers give two questions and a close. With nothing
  // pending the window closes without asking.
  const close_case cases[] = {
      {false, false, {}, 0, true},
      {true, true, {vz::res_no}, 1, false},   // No to the update: the map is not asked about
      {true, true, {vz::res_yes, vz::res_yes}, 2, true},
      {true, false, {vz::res_yes}, 1, true},
      {false, true, {vz::res_no}, 1, false},
  };
  for (const auto& c : cases) {
    fw = c.fw;
    map = c.map;
    answers = c.answers;
    asked.clear();
    saved_states = 0;
    EXPECT_EQ(vz::main_close_query(), c.closes);
    EXPECT_EQ(asked.size(), c.questions);
    EXPECT_EQ(saved_states, c.closes ? 1 : 0);
  }
  fw = true;
  answers = {vz::res_no};
  asked.clear();
  ASSERT_TRUE(vz::main_close_query() == false);
  // rfind with start position 0 can match at the beginning alone, so this checks how the message
  // starts and leaves the rest of its text open.
  EXPECT_EQ(asked[0].rfind("A FIRMWARE UPDATE IS IN PROGRESS.\n\nClosing the Vodudoduz now", 0), 0u);
}

TEST_F(main_window, start_position_and_maximised_state) {
  struct start_case {
    bool file_missing, maximised_setting;
    int left, top;
    bool maximised;
    QPoint at;
  };
  // A position is taken when it lies on the screen: (20, 30) is used as given. 90000 falls back to
  // the starting place (64, 0), which the maximised cases also report, and a left of -500 moves
  // the window to (0, 0).
  const start_case cases[] = {
      {true, false, -1, -1, true, QPoint(64, 0)},   // no settings file: maximised
      {false, true, -1, -1, true, QPoint(64, 0)},
      {false, false, 20, 30, false, QPoint(20, 30)},
      {false, false, 90000, 90000, false, QPoint(64, 0)},  // beyond the screen: not taken
      {false, false, -500, 10, false, QPoint(0, 0)},       // off every monitor: to the corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    // The settings are changed before create() because the window reads its place while it is
    // built. The reset at the end of the loop removes the old window before the next row changes
    // them again.
    vz::settings_file_missing = c.file_missing;
    vz::gparams().mainwin_maximized = c.maximised_setting;
    vz::gparams().mainwin_left = c.left;
    vz::gparams().mainwin_top = c.top;
    create();
    EXPECT_EQ(form->start_maximised(), c.maximised);
    // windowState is a set of flags, so the maximised bit is masked out and compared alone; other
    // bits do not matter.
    EXPECT_EQ(bool(form->windowState() & Qt::WindowMaximized), c.maximised);
    EXPECT_EQ(form->pos(), c.at);
    form.reset();
  }
}

TEST_F(main_window, status_bar_panels_and_hooks) {
  create();
  vz::tstatus_bar& bar = *form->statusbar_main();
  ASSERT_EQ(bar.panel_count(), 9);
  EXPECT_EQ(bar.panel_width(1), 336);  // the ninth panel moved to second place
  vz::call_show_status_number(17);
  EXPECT_EQ(bar.panel_text(7), "17");
  vz::call_set_connection_status("Searching modem");
  EXPECT_EQ(bar.panel_text(0), "Searching modem");
  // Nine panels have the indexes 0 to 8, so 12 must be dropped without touching any of them or
  // failing.
  form->set_status_panel(12, "beyond the panels");  // ignored
  // The same call is made twice. Without a device list it leaves panel 6 empty; once the list
  // below is linked, it writes the rate with one decimal. The link is read at the time of the
  // call, so the window need not be built again.
  form->set_system_rate(12.3);
  EXPECT_EQ(bar.panel_text(6), "");  // no device list
  // A device list whose device 0 updates its location in mode 0.
  struct device_list : vz::device_list_view_stand_in {
    bool exists() override { return true; }
    std::optional<int32_t> location_update_mode() override { return 0; }
  } devices;
  vz::window_links().devices = &devices;
  form->set_system_rate(12.3);
  EXPECT_EQ(bar.panel_text(6), "System rate: 12.3 Hz");
  vz::main_subscriber_status_clock();
  EXPECT_EQ(bar.panel_text(1), "no data from rovik");
  vz::main_subscriber_udp_status();
  EXPECT_EQ(bar.panel_text(4), "");
  EXPECT_EQ(bar.panel_width(3), 0);
}

// The system deactivation check drops every device when device 0 is stale and the port
// is closed. Inside a call on the exchange worker the library may close the port and
// reopen it; the check looks at the port only once the call is over, whatever it was
// asked meanwhile, and then does what the port's state says.
TEST_F(main_window, the_deactivation_check_looks_at_the_port_only_once_a_worker_call_is_over) {
  create();
  struct device_list : vz::device_list_view_stand_in {
    // Atomic because the worker thread changes it while the GUI thread reads it. The counter below
    // is a plain int, since the checks that raise it are expected on the GUI thread.
    std::atomic<bool> open{true};
    int deactivated = 0;
    bool exists() override { return true; }
    bool device0_link_stale() override { return true; }
    // Turns false after the first deactivation. The two checks made during the call may both be
    // carried out later, yet the count ends at 1, as the second finds nothing active.
    bool device0_active() override { return deactivated == 0; }
    bool port_opened() override { return open; }
    void deactivate_all() override { ++deactivated; }
  } devices;
  vz::window_links().devices = &devices;
  vz::gparams().self_stall_guard = false;
  struct port_case {
    const char* name;
    bool open_after_call;
    int deactivated;
  };
  const port_case cases[] = {
      {"the library reopens the port inside the call", true, 0},
      {"the port stays closed after the call", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    devices.open = true;
    devices.deactivated = 0;
    vz::exchange_worker worker;
    // Keeps the worker's call open until the test has made its checks, so the moment in which the
    // port is closed inside a call does not depend on thread timing.
    std::atomic<bool> gate{false};
    const auto call = vz::run_exchange(
        [&] {
          devices.open = false;
          // Waits for the gate in steps of 1 ms, at most 10000 of them, so a test that goes wrong
          // ends after some ten seconds or a little more and does not hang.
          for (int i = 0; i < 10000 && !gate; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          devices.open = c.open_after_call;
        },
        [] {});
    // One clock serves both waits: up to 5 s for the worker to close the port, and up to 10 s from
    // the same start for the call to be over.
    QElapsedTimer waited;
    waited.start();
    while (devices.open && waited.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker is now inside its call with the port closed and device 0 stale, which outside a
    // call would deactivate the devices. Asking twice checks that neither request acts early.
    vz::main_subscriber_deactivation();
    vz::main_subscriber_deactivation();
    EXPECT_EQ(devices.deactivated, 0);
    gate = true;
    while (!call->over() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The postponed check needs the GUI event loop after the call is over. Twenty short rounds let
    // it run; the port's final state then decides, open giving 0 deactivations and closed giving
    // 1.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(devices.deactivated, c.deactivated);
  }
}

// The USB port list is read under the library's transaction lock, which a call on the
// worker holds until its answer or time-out: while one runs the tick leaves the list for
// the next tick instead of waiting.
TEST_F(main_window, the_usb_port_list_is_read_only_once_a_worker_call_is_over) {
  create();
  // Says on every tick that the port list has changed, so a tick that does not refresh has held
  // back because of the running call. Refreshes made during the call are counted separately, as a
  // total alone would not show when they happened.
  struct device_list : vz::device_list_view_stand_in {
    std::atomic<bool> in_call{false};
    int refreshes = 0, refreshes_in_call = 0;
    bool exists() override { return true; }
    bool usb_ports_list_changed() override { return true; }
    void refresh_ext_usb_units() override {
      ++refreshes;
      if (in_call) ++refreshes_in_call;
    }
  } devices;
  vz::window_links().devices = &devices;
  vz::exchange_worker worker;
  std::atomic<bool> gate{false};
  const auto call = vz::run_exchange(
      [&] {
        devices.in_call = true;
        for (int i = 0; i < 10000 && !gate; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        devices.in_call = false;
      },
      [] {});
  QElapsedTimer waited;
  waited.start();
  while (!devices.in_call && waited.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Without this check the two ticks below could run with no call in progress and would prove
  // nothing.
  ASSERT_TRUE(vz::exchange_call_running());
  vz::main_subscriber_usb_ports();
  vz::main_subscriber_usb_ports();
  EXPECT_EQ(devices.refreshes_in_call, 0);
  gate = true;
  while (!call->over() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // The worker ends its call's bookkeeping after the call itself; a loaded machine can
  // hold that back well past a few milliseconds.
  QElapsedTimer ending;
  ending.start();
  while (vz::exchange_call_running() && ending.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // This tick finds the worker idle and reads the list. The total of 1 shows that the two earlier
  // ticks were left out and not saved up for later.
  vz::main_subscriber_usb_ports();
  EXPECT_EQ(devices.refreshes, 1);
}

TEST_F(main_window, the_port_popup_offers_auto_search_ports_and_udp_modems) {
  create();
  // The connection manager with ttyS0 and pts/0, on pts/0; it records the choices.
  struct port_menu : vz::modem_port_menu_stand_in {
    std::vector<int32_t> chosen;
    // The entry with number 255 and an empty name does not show up in the popup: the captions
    // below hold the automatic entry, a separator and the two named ports.
    std::vector<vz::port_entry> ports(int32_t& current) override {
      current = 0;  // both tty names read as port number 0: the library's main port is ticked
      return {{3, "ttyS0", false}, {255, ""}, {4, "pts/0", true}};
    }
    void choose(int32_t tag) override { chosen.push_back(tag); }
  } menu;
  auto& links = vz::window_links();
  links.ports = &menu;
  const std::vector<int32_t>& chosen = menu.chosen;
  // Turns the popup into plain text for comparison: "-" for a separator and a leading "*" for a
  // ticked entry. The popup is built anew on each call, so a setting changed in between takes
  // effect.
  auto captions = [&] {
    std::vector<std::string> out;
    for (QAction* a : form->build_port_popup()->actions())
      out.push_back(a->isSeparator() ? "-" : (a->isChecked() ? "*" : "") + a->text().toStdString());
    return out;
  };
  // The edition's trimmed popup.
  EXPECT_EQ(captions(), (std::vector<std::string>{"*COM port (auto)", "-", "ttyS0", "*pts/0"}));
  // Without the trimming, the four entries are followed by a separator and the caption of UDP
  // modem 0, six in all. The size is asserted first because the lines after it index into the
  // list.
  vz::gparams().ips_menu_trim = false;
  const auto full = captions();
  ASSERT_EQ(full.size(), 6u);
  EXPECT_EQ(full[4], "-");
  EXPECT_EQ(full[5], vz::gparams().udp_modem_menu_caption(0));

  // Tags 2 and 11000 are passed on to the connection manager, while 12000 is dropped in silence.
  // 11005 below lies among the modem tags but has no modem behind it, so it opens the window and
  // the list of choices keeps its two entries.
  form->port_popup_chosen(2);
  form->port_popup_chosen(11000);
  form->port_popup_chosen(12000);  // outside the popup's tags
  EXPECT_EQ(chosen, (std::vector<int32_t>{2, 11000}));
  int opened = 0;
  links.open_window["hubrex_udp_item"] = [&] { ++opened; };
  form->port_popup_chosen(11005);  // no such modem: the modems window opens instead
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(main_window, settings_menu_makes_its_time_sync_item_once) {
  create();
  vz::tmain_menu& menu = *form->mainmenu();
  QAction* sync = menu.item("time_sync_item");
  ASSERT_NE(sync, nullptr);
  EXPECT_TRUE(sync->isChecked());
  vz::gparams().modem_time_sync_pc = false;
  // Opening the Settings menu must reuse the item and not append a second one, hence the
  // comparison of pointers. It also reads the setting again, so the value changed in memory just
  // above clears the tick.
  menu.settings_opened();
  EXPECT_EQ(menu.item("time_sync_item"), sync);
  EXPECT_FALSE(sync->isChecked());
  // The trigger flips the cleared tick back to checked, which has to reach both the setting in
  // memory and the settings file.
  EXPECT_TRUE(settings_written_by([&] { sync->trigger(); }));
  EXPECT_TRUE(vz::gparams().modem_time_sync_pc);
  EXPECT_EQ(menu.menu("menu_settings_item")->actions().back(), sync);
}

TEST(imu_hints, hint_texts_follow_the_windows_and_the_imu_mode) {
  // The same facts are carried through the whole test and changed one at a time, so each
  // expectation builds on the values set above it.
  vz::imu_hint_facts f;
  f.accel_shown = true;
  f.imu_via_modem = 1;
  EXPECT_EQ(vz::imu_hint_texts(f).raw, "Enable 'Interfaces/IMU via modem/Raw IMU data' to see accelerometer");
  // Mode 2 has raw data switched on already, so the hint goes one level deeper to the acceleration
  // entry; with raw_acceleration set, nothing is missing and the hint disappears. For orientation
  // the modes change places: 2 names the fusion data and 1 the quaternion entry.
  f.imu_via_modem = 2;
  EXPECT_EQ(vz::imu_hint_texts(f).raw,
            "Enable 'Interfaces/IMU via modem/Raw IMU data/IMU raw acceleration' to see accelerometer");
  f.raw_acceleration = true;
  EXPECT_FALSE(vz::imu_hint_texts(f).raw);
  f.accel_shown = false;
  f.orientation_shown = true;
  EXPECT_EQ(vz::imu_hint_texts(f).orientation, "Enable 'Interfaces/IMU via modem/IMU fusion data' to see orientation");
  f.imu_via_modem = 1;
  EXPECT_EQ(vz::imu_hint_texts(f).orientation,
            "Enable 'Interfaces/IMU via modem/IMU fusion data/IMU fusion quaternion' to see orientation");
}

TEST_F(main_window, the_menu_bar_is_attached_again_once_the_view_menu_exists) {
  create();
  form->show();
  // The timer's handler is called by hand, so the test need not wait for it to fire. It has to be
  // harmless while there is no View menu and do its work on a later call.
  form->on_view_menu_timer();
  EXPECT_FALSE(form->menu_rebuilt());  // no View menu yet
  // A report-only command is enough to build the View menu, although it changes no setting; the
  // next handler call then finds the menu and attaches the bar again.
  form->mainmenu()->view_menu_command(0, -1);
  form->on_view_menu_timer();
  EXPECT_TRUE(form->menu_rebuilt());
  const std::string events = testsupport::read_file(vz::events_file_name(vz::now_local_days()));
  EXPECT_NE(events.find("VIEW MENU,built: 27 items at menu index 2"), std::string::npos) << events;
  EXPECT_NE(events.find("VIEW MENU,menu bar rebuilt with View"), std::string::npos);
  form->hide();
}

namespace {

// The device list's part of the menu item: the policy the devices take, or none at all.
struct tx_policy_list : vz::device_list_view_stand_in {
  // When false, the request is still recorded but the policy keeps its value, as with a list that
  // refuses the change.
  bool takes = true;
  std::vector<std::string> asked;
  void set_tx_radio_block_policy(bool on, bool persist, const std::string& source) override {
    // Joins the request into one string for comparison: on = true with persist = true and the
    // source "menu checkbox" becomes "auto saved menu checkbox".
    asked.push_back(std::string(on ? "auto" : "manual") + (persist ? " saved " : " ") + source);
    if (takes) vz::gparams().radio_tx_auto_read = on;
  }
};

}  // namespace

// The TX-block item asks the device list for the policy and ticks as the policy then is:
// a list that did not take it leaves the tick where the policy stands.
TEST_F(main_window, the_tx_block_item_ticks_as_the_policy_in_force) {
  tx_policy_list list;
  vz::window_links().devices = &list;
  create();
  QAction* tick = item("radio_tx_auto_read_item");
  ASSERT_FALSE(tick->isChecked());
  tick->trigger();
  EXPECT_TRUE(tick->isChecked());
  EXPECT_TRUE(vz::gparams().radio_tx_auto_read);
  list.takes = false;
  // The click itself flips the checkable item to off before its handler runs. As the list refuses,
  // the policy is still on, so the handler has to put the tick back; the recorded "manual" request
  // shows that it did ask.
  tick->trigger();
  EXPECT_TRUE(tick->isChecked());
  EXPECT_EQ(list.asked, (std::vector<std::string>{"auto saved menu checkbox", "manual saved menu checkbox"}));
}

namespace {

// A subscriber the operator may move onto any timer, whose work pumps events for longer than
// a stall: the event loop goes on meanwhile, but its own timer does not tick again until it
// returns.
bool g_pump_events = false;
// Once subscribed, this stays with the global action timers after the test has ended, so it
// returns at once unless the flag is up. The nested loop ends through its own 1200 ms single shot.
void pumping_subscriber() {
  if (!g_pump_events) return;
  QEventLoop loop;
  QTimer::singleShot(1200, &loop, &QEventLoop::quit);
  loop.exec();
}
constexpr int32_t kPumpingSubscriber = 8;  // a number no module of the program takes

// A file that does not exist counts as 0 bytes, so a stall file that is absent both before and
// after compares as unchanged.
size_t file_size(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size_t(size);
}

}  // namespace

// Whatever the timers editor does to the action timers, a GUI thread that keeps running its
// event loop is no stall: its heartbeat stays young and the stall file gains no line.
TEST_F(main_window, the_heartbeat_goes_on_whatever_the_timers_editor_does_to_the_action_timers) {
  struct change {
    const char* what;
    const char* timer3_interval;
    bool pumping_subscriber_on_timer3;
  };
  const change changes[] = {
      {"timer 3 slowed to 2 s", "2000", false},
      {"a subscriber that pumps events for 1.2 s moved onto timer 3", "500", true},
  };
  vz::taction_timers& timers = vz::action_timers();
  // The action timers outlive a single test, so a repeated run finds the subscriber already there
  // and must not add its number a second time. It starts on timer 1, and the editor moves it.
  if (!timers.find_subscriber(kPumpingSubscriber)) {
    ASSERT_TRUE(timers.subscribe(1, &pumping_subscriber, kPumpingSubscriber, "Pumping test subscriber"));
  }
  create();
  const std::string samples = vz::program_file("_stall_samples.txt");
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    vz::Ttimers_editor_form editor(timers, vz::gparams());
    // Replaces the editor's save step, so applying changes leaves the settings file alone.
    // Returning true is what lets the status read "applied and saved", which the ASSERT below
    // waits for.
    editor.save = [] { return true; };
    // Grid rows count from 0, so row 2 is timer 3; column 1 holds its interval. In the
    // subscribers' grid, column 0 holds the number and column 2 the timer, and the row is looked
    // up by number because its place is not fixed.
    editor.timers_grid->item(2, 1)->setText(c.timer3_interval);
    for (int r = 0; r < editor.subscribers_grid->rowCount(); ++r)
      if (editor.subscribers_grid->item(r, 0)->text() == QString::number(kPumpingSubscriber))
        editor.subscribers_grid->item(r, 2)->setText(c.pumping_subscriber_on_timer3 ? "3" : "1");
    editor.apply_click();
    ASSERT_EQ(editor.status_label->text(), "Settings applied and saved");
    // Raised after the apply, so the subscriber does not start to pump events while the editor is
    // still being filled in and checked.
    g_pump_events = c.pumping_subscriber_on_timer3;

    const size_t samples_before = file_size(samples);
    int32_t oldest = 0;
    QTimer look;
    // Samples the heartbeat's age every 20 ms and keeps the highest value. This timer also fires
    // inside the subscriber's nested loop, so the age is watched during the 1.2 s in which timer 3
    // cannot tick.
    QObject::connect(&look, &QTimer::timeout, [&] { oldest = std::max(oldest, vz::gui_age_ms()); });
    look.start(20);
    QEventLoop loop;
    // Three seconds are longer than both the 2 s interval and the 1.2 s of pumping, so either
    // change has time to show its effect.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    look.stop();
    g_pump_events = false;
    editor.default_click();

    // The limit lies below both disturbances: a heartbeat that hung on timer 3 would grow to
    // around 2000 ms in the first case and 1200 ms in the second, and fail here.
    EXPECT_LT(oldest, 800);
    EXPECT_EQ(file_size(samples), samples_before);
  }
}
