// The joins the periodic checks, the map's rules and the map's windows make in the running
// program: what the checks read of the windows and the build, the robot demonstration's one
// context, the map's position and drawing rules read from their sources, the show flags of
// the track dots, the devices' names and the yaw set-up's report, the non-default beacons'
// notice, the oscilloscope's first pair, the benches closed with the program and the
// found-again re-reads an explicit read covers.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "app/shell/main_window_links.h"
#include "app/shell/startup.h"
#include "app/shell/window_registry.h"
#include "app/tools/color_dialog_form.h"
#include "app/widgets/edit_wrappers.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/messages/message_slots.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/switches.h"
#include "bench/window/benches_for_program.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/no_service_record.h"
#include "devices/checks/check_links.h"
#include "devices/links/device_events.h"
#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"
#include "devices/params/choice_rows.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/radioregs/window/dev_err_form.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "journeys/journey.h"
#include "journeys/panel_edit.h"
#include "live/raw_imu_samples.h"
#include "live/trackers/comeback.h"
#include "map/assistant/abm_assistant.h"
#include "map/assistant/abm_form.h"
#include "map/assistant/window/form/abm_window_in_program.h"
#include "map/control/device_popup.h"
#include "map/control/robot_demo.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"
#include "map/view/map_view.h"
#include "map/links/map_window_devices_on_device_list.h"
#include "map/window/map_tables.h"
#include "map/window/map_window.h"
#include "map/window/status_overlays.h"
#include "map/window/zones_upload_window.h"
#include "program/wiring/wiring.h"

namespace {

bool seen(journey::driver& d, const QString& text) {
  for (const auto& [at, line] : d.messages_seen())
    if (line.contains(text)) return true;
  return false;
}

QAction* action_named(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

// The operator picks the item of the device's popup menu that has the caption; false, with
// the reason, when the map window, the menu or a shown item of that caption is missing.
bool trigger_popup_item(journey::driver& d, int address, const QString& caption) {
  vz::Tvodudoduz_graph_form* form = d.map_window();
  QMenu* menu = form ? form->build_device_popup(address) : nullptr;
  QAction* item = menu ? action_named(*menu, caption) : nullptr;
  if (!item || !item->isVisible()) {
    ADD_FAILURE() << "no shown \"" << caption.toStdString() << "\" in the popup of " << address
                  << (form ? menu ? "" : " (no menu)" : " (no map window)");
    if (menu) menu->deleteLater();
    return false;
  }
  item->trigger();
  menu->deleteLater();
  return true;
}

bool connected(journey::driver& d) {
  return d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000);
}

}  // namespace

// The checks see the windows and the build as they are: the device test database window is
// made at start-up and hidden, then shown; the map-build assistant's window shows; every
// edition reminds of an unfrozen map, which the right list then says. The demonstration's
// context is the map window's own.
TEST(journey, the_checks_read_the_windows_and_the_build_of_the_running_program) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    vz::check_environment& env = vz::battery_checks_environment();
    EXPECT_TRUE(env.freeze_reminder());
    EXPECT_FALSE(env.factory_test_profile());
    EXPECT_TRUE(env.test_database_exists_hidden());
    EXPECT_FALSE(env.test_database_shown());
    EXPECT_TRUE(d.wait_until([&] { return seen(d, "Map is not frozen - freeze map"); }, 15000))
        << "the reminder of the unfrozen map";

    vz::multitest_bench_open(false);
    EXPECT_TRUE(d.wait_until([&] { return env.test_database_shown(); }, 5000));
    EXPECT_FALSE(env.test_database_exists_hidden());
    // The program's close closes the benches.
    vz::start_links().side_windows->close_test_benches();
    EXPECT_TRUE(d.wait_until([&] { return !env.test_database_shown(); }, 5000));

    EXPECT_FALSE(env.map_build_assistant_visible());
    vz::window_links().open_window.at("map_simulator_item")();
    EXPECT_TRUE(d.wait_until([&] { return env.map_build_assistant_visible(); }, 5000));

    ASSERT_NE(d.map_window(), nullptr);
    EXPECT_EQ(&env.demo_context(), &d.map_window()->robot_demo());
  });
  EXPECT_EQ(rc, 0);
}

// The robot demonstration with the modem in robot mode: once units 2 to 5 are ready the
// check freezes the map, makes robot 5 the map window's controlled robot and starts the
// path's upload; the message the map window's Start leaves in the demonstration's context
// is the one the check posts.
TEST(journey, the_robot_demonstration_runs_on_the_map_windows_context) {
  journey::run_options o;
  o.devsim_args = {"--type",      "48", "--fw",     "8.66.0",      "--device", "2:56:8.66.0", "--device",
                   "3:56:8.66.0", "--device", "4:57:8.66.0", "--device", "5:57:8.66.0"};
  const int rc = journey::run_program_with(o, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    for (const int a : {2, 3, 4, 5})
      ASSERT_TRUE(d.wait_until([&] { return d.device(a) && d.device(a)->active && d.device(a)->init_confirmed(); }, 30000))
          << a;
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    // The modem reports its robot mode in every state answer; devsim's modem reports none, so
    // the journey keeps it while it waits.
    auto in_robot_mode = [&](const std::function<bool()>& cond) {
      return d.wait_until([&] {
        d.device(0)->robot_state = 1;
        return cond();
      }, 20000);
    };
    EXPECT_TRUE(in_robot_mode([&] { return seen(d, "Beacons n2, n3, n4, n5 ready"); }));
    EXPECT_TRUE(in_robot_mode([&] { return form->controlled_robot() == 5; }));
    EXPECT_TRUE(in_robot_mode([&] { return vz::main_submaps().map_frozen(); })) << "the check pressed the freeze button";
    EXPECT_TRUE(in_robot_mode([&] { return seen(d, "Uploading waypoints to robot"); }));

    // The Start button drawn on the map, pressed.
    const vz::tdemo_robot_context& demo = form->robot_demo();
    EXPECT_TRUE(in_robot_mode([&] { return demo.active && demo.start_allowed; }));
    d.device(0)->robot_state = 1;
    d.click(d.map_image(), QPoint((demo.start_rect.left + demo.start_rect.right) / 2,
                                  (demo.start_rect.top + demo.start_rect.bottom) / 2));
    EXPECT_TRUE(in_robot_mode([&] { return seen(d, "Robot is starting"); }));
    d.device(0)->robot_state = 0;
  });
  EXPECT_EQ(rc, 0);
}

// The map's rules read their sources: the main menu's "Ultrasound sand", the track layers'
// setting, the submaps and their pending move, the mobile-beacon-only source, the AI track window, device 0's high-resolution row and the library's
// stream; the track dots follow the operator's "Not show this on map".
TEST(journey, the_maps_rules_and_dots_follow_the_running_program) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "7:57:8.66.0", "--stream", "positions,beacons,telemetry"};
  const int rc = journey::run_program_with(o, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    vz::trobot_map_view* view = vz::current_map_view();
    ASSERT_NE(view, nullptr);
    vz::map_position_rules& rules = *view->links().positions;
    vz::map_draw_rules& drawing = *view->links().draw_rules;

    EXPECT_TRUE(rules.ultrasound_sand());
    QAction* sand = d.menu_item("Ultrasound sand");
    ASSERT_NE(sand, nullptr);
    sand->trigger();
    EXPECT_FALSE(rules.ultrasound_sand());
    sand->trigger();
    EXPECT_TRUE(rules.ultrasound_sand());

    for (const uint8_t mode : {0, 2, 3}) {
      vz::gparams().map_track_mode = mode;
      EXPECT_EQ(rules.track_mode(), mode);
    }
    EXPECT_FALSE(rules.beacon_in_any_submap(3));
    // A map move not yet applied holds the modem's packs back.
    EXPECT_FALSE(rules.coordinates_pack_blocked());
    vz::main_submaps().pending_move.offset_x = 1.5;
    EXPECT_TRUE(rules.coordinates_pack_blocked());
    vz::main_submaps().pending_move.offset_x = 0;  // the move applied
    EXPECT_FALSE(rules.coordinates_pack_blocked());
    // With the mobile beacons as the only source and no fallback the modem's positions are
    // not used.
    vz::global_params& g = vz::gparams();
    const bool only_source = g.rovik_only_source, fallback = g.rovik_only_fallback;
    g.rovik_only_source = true;
    g.rovik_only_fallback = true;
    EXPECT_TRUE(rules.position_usable(7)) << "no own fix yet: the fallback takes the modem's";
    g.rovik_only_fallback = false;
    EXPECT_FALSE(rules.position_usable(7));
    g.rovik_only_source = only_source;
    g.rovik_only_fallback = fallback;
    EXPECT_FALSE(rules.ai_track_window_blocks());
    vz::window_links().open_window.at("track_ai_item")();
    EXPECT_TRUE(d.wait_until([&] { return rules.ai_track_window_blocks(); }, 5000)) << "shown and not recording";

    vz::trobot_vodudoduz_parameters* zero = d.device(0);
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(zero->rows.high_resolution_mode, nullptr);
    // Before the stream runs, device 0's row decides: with it the labels show 3 decimals.
    zero->rows.high_resolution_mode->set_enabled(true);
    EXPECT_TRUE(drawing.highres_mode());
    zero->rows.high_resolution_mode->set_enabled(false);
    EXPECT_FALSE(drawing.highres_mode());
    zero->rows.high_resolution_mode->set_enabled(true);

    EXPECT_FALSE(drawing.serial_stream_active());
    d.start_stream();
    EXPECT_TRUE(d.wait_until([&] { return drawing.serial_stream_active(); }, 10000));

    // The operator hides device 7 from the map, then shows it again.
    ASSERT_TRUE(d.wait_until([&] { return d.device(7) && d.device(7)->active; }, 30000));
    ASSERT_TRUE(d.wait_until([&] { return view->track_shown(7); }, 10000));
    vz::Tvodudoduz_graph_form* form = d.map_window();
    form->device_popup_click(7, vz::popup_item::not_show_this_on_map);
    EXPECT_FALSE(view->track_shown(7));
    form->device_popup_click(7, vz::popup_item::show_this_on_map);
    EXPECT_TRUE(view->track_shown(7));
  });
  EXPECT_EQ(rc, 0);
}

// The names the device code gives a device are its display names; the yaw set-up a mobile
// beacon took is told on the map; "Remove notification about non-default beacons" takes the
// notice away for good; the receive oscilloscope opened with no device selected picks a pair.
TEST(journey, names_reports_and_the_oscilloscopes_first_pair) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    for (const int a : {3, 4, 7})
      ASSERT_TRUE(d.wait_until([&] { return d.device(a) && d.device(a)->active && d.device(a)->init_confirmed(); }, 30000))
          << a;
    vz::trobot_vodudoduz_parameters& seven = *d.device(7);
    EXPECT_NE(vz::display_name_of(seven), "7");
    EXPECT_EQ(vz::display_name_of(seven), vz::device_display_name(&seven));

    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    form->device_popup_click(7, vz::popup_item::imu_fusion_yaw_update);
    // The command waits its turn behind the identification reads of a fresh network.
    auto on_info_list = [&](const std::string& text) {
      for (const auto* m : form->info_messages_list().visible())
        if (m->text == text) return true;
      return false;
    };
    EXPECT_TRUE(d.wait_until([&] { return on_info_list("IMU sensor fusion yaw setup updated for n7"); }, 60000));

    const std::string mix = "Some beacons are in default settings and some are not. Press the \"Default\" button "
                            "to apply default settings";
    // The notice as the system check posts it, shown in the right list at once (the check
    // itself takes it away again on a network with no mix).
    form->messages_right().post_message(vz::message_slot(vz::kDefaultMixSlot), mix, 120, 0x0158DC);
    form->messages_right().rebuild();
    vz::map_window_checks().render_messages();
    bool removed = false;
    for (int row = 0; row < 30 && !removed; ++row) {
      QMenu* menu = form->build_alarm_popup(false, row);
      if (!menu) continue;
      if (QAction* a = action_named(*menu, "Remove notification about non-default beacons")) {
        a->trigger();
        removed = true;
      }
      delete menu;
    }
    ASSERT_TRUE(removed);
    EXPECT_TRUE(d.devices().default_mix_locked) << "the check raises the notice no more";
    EXPECT_FALSE(d.devices().default_mix_armed);
    form->messages_right().rebuild();
    for (const auto* m : form->messages_right().visible()) EXPECT_EQ(m->text.find("Some beacons"), std::string::npos);

    d.devices().set_selected_device(nullptr);
    vz::Tusound_rx_form* osc = vz::receive_oscilloscope_window();
    ASSERT_NE(osc, nullptr);
    osc->beacon_wrap().set_value(0);
    osc->open_window(0, false);
    // A pair of two awake units other than the modem: the selected one and the one at the
    // window's address.
    auto paired = [&] {
      const vz::trobot_vodudoduz_parameters* s = d.devices().selected_device();
      const int32_t a = osc->beacon_wrap().value();
      return s && s->radio_address != 0 && a != 0 && a != s->radio_address && d.device(a) && d.device(a)->is_awake();
    };
    EXPECT_TRUE(d.wait_until(paired, 5000));
    osc->close();
  });
  EXPECT_EQ(rc, 0);
}

// The receive oscilloscope opened from the menu while the map's stream capture holds the
// modem's line: opening switches the capture off so that the dumps can be asked, and a
// receiver that delivers none (devsim's units hold no captured signal) is named in the
// caption instead of a blank chart that says nothing.
TEST(journey, the_oscilloscope_opened_with_the_stream_on_asks_and_tells_a_missing_signal) {
  journey::run_options o;
  o.devsim_args << "--stream" << "positions,beacons,telemetry";
  const int rc = journey::run_program_with(o, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    for (const int a : {3, 7})
      ASSERT_TRUE(d.wait_until([&] { return d.device_ready(a); }, 30000)) << a;
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    d.start_stream();
    ASSERT_TRUE(d.wait_until([&] { return form->stream_capture_on(); }, 5000));
    d.click_device(7);
    vz::Tusound_rx_form* osc = vz::receive_oscilloscope_window();
    ASSERT_NE(osc, nullptr);
    QAction* item = d.menu_item("Tools > Oscilloscope");
    ASSERT_NE(item, nullptr);
    d.click_menu_item(item);
    ASSERT_TRUE(d.wait_until([&] { return osc->isVisible(); }, 5000));
    EXPECT_TRUE(d.wait_until([&] { return !form->stream_capture_on(); }, 5000))
        << "the stream capture still holds the line";
    const int32_t receiver = d.devices().selected_device() ? d.devices().selected_device()->request_address() : -1;
    const std::string told = "N" + std::to_string(receiver) + " sent no signal";
    EXPECT_TRUE(d.wait_until([&] { return osc->windowTitle().toStdString().find(told) != std::string::npos; }, 20000))
        << "caption: " << osc->windowTitle().toStdString();
    osc->close();
  });
  EXPECT_EQ(rc, 0);
}

// A device found again while a mobile beacon's stream is live waits for its re-read; when the
// operator has every block of that device read meanwhile, that read covers it: the device
// leaves the waiting re-reads and counts as done, and a device that did not wait is left
// alone.
TEST(journey, a_read_of_every_block_covers_a_waiting_found_again_re_read) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    for (const int a : {3, 4})
      ASSERT_TRUE(d.wait_until([&] { return d.device(a) && d.device(a)->active && d.device(a)->init_confirmed(); }, 30000))
          << a;
    vz::comeback_scheduler& c = vz::comeback();
    c.reset();
    c.configure(1, 3600);  // the stream stays live for the whole journey
    c.note_stream_frame(vz::datetime_now_ms());
    ASSERT_FALSE(c.on_found_again(3, vz::datetime_now_ms(), nullptr, nullptr));
    ASSERT_EQ(c.deferred(), std::vector<int32_t>{3});

    d.device(4)->read_all_blocks(false);
    EXPECT_EQ(c.deferred(), std::vector<int32_t>{3}) << "another device's read covers nothing";
    EXPECT_EQ(c.done, 0);
    d.device(3)->read_all_blocks(false);
    EXPECT_TRUE(c.deferred().empty());
    EXPECT_EQ(c.done, 1);
    c.reset();
  });
  EXPECT_EQ(rc, 0);
}

// A mobile beacon's submaps without service: the table over the map shows what the device
// reported; a press on a cell writes the changed set to the device; a map file saved with
// the set gives it back, and the set read from the file is written to the device too.
TEST(journey, the_no_service_table_writes_a_mobile_beacons_set_and_the_map_file_keeps_it) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    constexpr int kRovik = 7, kSubmap = 5;
    const auto device_flag = [&](int submap) {
      vz::tNoServiceSubmaps set;
      const std::optional<vz::no_service_record> r = vz::no_service_record_read(*d.device(kRovik));
      if (r) set.unpack(*r);
      return r && set.no_service(submap);
    };
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] {
      const vz::trobot_vodudoduz_parameters* r = d.device(kRovik);
      return r && r->active && vz::no_service_record_read(*r).has_value();
    }, 30000)) << "the mobile beacon's set was read";
    EXPECT_FALSE(device_flag(kSubmap));
    // devsim's modem reports no submaps, and each read of its mask takes the map's away: the
    // journey keeps one while it waits.
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    const auto keep_submap = [&] {
      if (!vz::main_submaps().find_submap(kSubmap)) vz::main_submaps().add_submap(kSubmap, false);
      vz::main_submaps().deselect_submap();
      form->repaint_requested = true;
    };
    keep_submap();
    vz::map_tables_state& t = form->tables();
    ASSERT_TRUE(d.wait_until([&] { return keep_submap(), t.noservice_shown && t.noservice_rows == 1; }, 5000))
        << "the table shows over the modem";

    const vz::cell_rect corner = vz::noservice_cell_rect(0, 0, true);
    const QPoint corner_at((corner.left + corner.right) / 2, (corner.top + corner.bottom) / 2);
    ASSERT_FALSE(form->cell_at(corner_at.x(), corner_at.y())) << "a toolbar cell lies over the corner";
    keep_submap();
    d.click(d.map_image(), corner_at);
    ASSERT_TRUE(d.wait_until([&] { return keep_submap(), t.noservice_expanded && t.noservice_rows == 1 && t.noservice_columns == 2; }, 5000))
        << "rows " << t.noservice_rows << " columns " << t.noservice_columns;

    const vz::cell_rect cell = vz::noservice_cell_rect(1, 1, true);
    const QPoint cell_at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    keep_submap();
    d.click(d.map_image(), cell_at);
    // Submap 5 alone: one 32-bit word, bit 5 of the mask's first byte.
    const std::string written = " 7:5006:0120";
    EXPECT_TRUE(d.wait_until([&] { return d.devsim_writes().find(written) != std::string::npos; }, 15000))
        << d.devsim_writes();
    EXPECT_TRUE(d.wait_until([&] { return device_flag(kSubmap); }, 15000)) << "read back from the device";

    // The map file keeps the set of a device working as a mobile beacon (its rovik-mode row
    // on, as the device would have reported it).
    d.device(kRovik)->rows.rovik_mode->set_value(1);
    d.device(kRovik)->rows.rovik_mode->set_modified_as(false, false);
    const std::string path = vz::map_saver().save_map(false, "no_service_map.ini", 0);
    ASSERT_FALSE(path.empty());
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Rovik_No_Service_Submap5= 1\r\n"), std::string::npos)
        << text.substr(std::min(text.find("[beacon 7]"), text.size()), 400);

    // The operator clears the flag again; the saved map brings it back onto the device.
    ASSERT_TRUE(d.wait_until([&] { return keep_submap(), t.noservice_rows == 1; }, 5000));
    d.click(d.map_image(), cell_at);
    ASSERT_TRUE(d.wait_until([&] { return !device_flag(kSubmap); }, 15000));
    const size_t writes_before = d.devsim_writes().size();
    ASSERT_TRUE(vz::map_saver().load_map_file(path, false));
    EXPECT_TRUE(d.wait_until([&] {
      return d.devsim_writes().find(written, writes_before) != std::string::npos && device_flag(kSubmap);
    }, 15000)) << d.devsim_writes().substr(writes_before);
    std::remove(path.c_str());
  });
  EXPECT_EQ(rc, 0);
}

namespace {

QMenu* shown_menu(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == name) return m;
  return nullptr;
}

}  // namespace

// The map window's menus in the running program: a right press on a device's button opens
// the device menu with its Default item; the map menu offers "Set to (0,0)"; the submap
// menu offers "Execute self calibration" and sets the submap's track colour.
TEST(journey, the_map_windows_menus_reach_their_handlers) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3) && !d.device_button(3).isNull(); }, 30000));
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);

    // The device bar's button opens the device's menu; its Default item puts the device's
    // settings back to their defaults and writes them to it.
    d.click_device(3, Qt::RightButton);
    QAction* to_default = nullptr;
    ASSERT_TRUE(d.wait_until([&] {
      QMenu* m = shown_menu("buttons_popup_menu");
      if (!m) return false;
      to_default = action_named(*m, "Default");
      return true;
    }, 5000)) << "the device bar's button opens the device menu";
    ASSERT_NE(to_default, nullptr);
    const size_t before_default = d.devsim_writes().size();
    to_default->trigger();
    shown_menu("buttons_popup_menu")->close();
    EXPECT_TRUE(d.wait_until([&] { return seen(d, "Applying \"Default\" to Beacon3"); }, 5000));
    EXPECT_TRUE(d.wait_until([&] { return d.devsim_writes().find(" 3:B007:", before_default) != std::string::npos; }, 10000))
        << "the defaults written to the beacon";

    // The map's own menu makes the pressed point the map's origin: the modem is told, and
    // so is the operator.
    d.click_map(QPoint(d.map_image()->width() / 2, d.map_image()->height() / 2), Qt::RightButton);
    QAction* origin = nullptr;
    ASSERT_TRUE(d.wait_until([&] {
      QMenu* m = shown_menu("map_popup_menu");
      if (!m) return false;
      origin = action_named(*m, "Set to (0,0)");
      return true;
    }, 5000));
    ASSERT_NE(origin, nullptr);
    const size_t writes_before = d.devsim_writes().size();
    origin->trigger();
    shown_menu("map_popup_menu")->close();
    const auto right_says = [&](const std::string& text) {
      for (const std::string& line : form->message_texts(false))
        if (line.find(text) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(d.wait_until([&] { return right_says("Map (0,0) point was changed"); }, 5000));
    // The modem's map-origin command (code 35), the pressed point in millimetres.
    EXPECT_TRUE(d.wait_until([&] { return d.devsim_writes().find(":B007:", writes_before) != std::string::npos; }, 10000))
        << d.devsim_writes().substr(writes_before);
    const std::string sent = d.devsim_writes().substr(d.devsim_writes().find(":B007:", writes_before) + 6);
    EXPECT_EQ(sent.substr(8, 2), "23") << sent;

    vz::tsubmap* submap = vz::main_submaps().add_submap(6, false);
    ASSERT_NE(submap, nullptr);
    form->open_submap_menu(vz::main_submaps().show_submap_menu(submap), 200, 200);
    QMenu* menu = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (menu = shown_menu("submap_popup_menu")) != nullptr; }, 5000));
    QAction* calibration = menu->findChild<QAction*>("measure_temperature_item");
    QAction* colour = menu->findChild<QAction*>("track_color_item");
    menu->close();
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(calibration->text(), "Execute self calibration");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->text(), "Set track color");
    // The operator picks green in the colour dialog and saves it.
    QTimer::singleShot(150, [] {
      vz::Tmy_color_dialog_form* dialog = vz::my_color_dialog_form();
      dialog->HexaColorPicker1->setCurrentColor(QColor(0, 255, 0));
      dialog->Button1->click();
    });
    colour->trigger();
    EXPECT_EQ(vz::main_submaps().find_submap(6)->colour, 0x00FF00);
  });
  EXPECT_EQ(rc, 0);
}

namespace {

enum class colour_ending { save, close, save_default };

// Answers the colour dialog that the next menu item opens, once it shows: picks the colour,
// notes whether `shows_pick` came true, chooses Default when the ending asks for it (noting
// whether `shows_default` came true then), and ends the dialog. A dialog that never shows
// leaves whatever modal window came instead closed. The dialog is the journey's to answer:
// the run's dialog closer leaves it standing meanwhile, however slow the machine.
void answer_colour_dialog(journey::driver& d, QColor pick, colour_ending end, std::function<bool()> shows_pick,
                          bool& pick_shown, std::function<bool()> shows_default, bool& default_shown) {
  const int keep = d.dialog_close_ms();
  d.close_dialogs_after(60000);
  QTimer::singleShot(100, [&d, keep, pick, end, shows_pick, shows_default, &pick_shown, &default_shown] {
    vz::Tmy_color_dialog_form* dialog = vz::my_color_dialog_form();
    if (!d.wait_until([&] { return dialog && dialog->isVisible(); }, 10000)) {
      d.close_dialogs_after(keep);
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    dialog->HexaColorPicker1->setCurrentColor(pick);
    pick_shown = d.wait_until(shows_pick, 10000);
    if (end == colour_ending::save_default) {
      dialog->Button4->click();
      default_shown = d.wait_until(shows_default, 10000);
    }
    d.close_dialogs_after(keep);
    (end == colour_ending::close ? dialog->Button2 : dialog->Button1)->click();
  });
}

}  // namespace

// "Setup color" of a mobile beacon's menu opens the colour dialog on that device: while it
// is open the map shows the colour being picked; "Save and close" keeps it (also in the
// settings file), "Close" puts the saved colour back and "Default" gives the device's default.
// The program starts on the settings an earlier run saved with a colour of the device; once
// the default is chosen, the next start must not bring the old colour back.
TEST(journey, the_device_colour_dialog_previews_saves_closes_and_defaults) {
  constexpr int kRovik = 7;
  constexpr int64_t kSavedBefore = 0x00AA00;
  journey::run_options o;
  o.settings_lines = {"device7_rovik_color= " + std::to_string(kSavedBefore)};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(kRovik) && d.device(kRovik)->active; }, 30000));
    vz::map_device_list_on_device_list map_devices(&vz::robots_list);
    const auto map_colour = [&]() -> int64_t {
      vz::map_device_state st;
      return map_devices.device_state(kRovik, st) ? int64_t(st.map_colour) : -1;
    };
    // The colour the settings file holds for the address, as a start reads it; -1: none.
    const auto saved_colour = [&]() -> int64_t {
      vz::global_params p;
      if (!vz::load_global_params(p, vz::global_params_path(), false)) return -2;
      vz::rovik_record* slot = p.rovik_settings_slot(kRovik);
      return slot && slot->colour_loaded ? int64_t(uint32_t(slot->colour)) : -1;
    };
    EXPECT_EQ(map_colour(), kSavedBefore) << "the colour of the earlier run shows from the start";
    EXPECT_TRUE(d.device(kRovik)->custom_colour_set);
    // The default follows the device's rows (its ultrasound frequency, read in the meantime).
    const auto default_colour = [&] { return int64_t(d.device(kRovik)->default_colour()); };

    using ending = colour_ending;
    struct colour_case {
      const char* name;
      QColor pick;
      ending end;
      int64_t shown_after;  // -1: the device's default colour
      bool custom_after;
      int64_t in_file;      // the settings file's colour of the address afterwards; -1: none
    };
    const colour_case cases[] = {
        {"save and close keeps the pick", QColor(0, 0, 170), ending::save, 0xAA0000, true, 0xAA0000},
        {"close puts the saved colour back", QColor(0, 170, 0), ending::close, 0xAA0000, true, 0xAA0000},
        // The next start reads no colour of the address, so it shows the default too.
        {"default then save gives the default", QColor(170, 0, 0), ending::save_default, -1, false, -1},
    };
    for (const colour_case& c : cases) {
      SCOPED_TRACE(c.name);
      const int64_t picked = int64_t(vz::tcolor_of(c.pick));
      bool previewed = false, default_previewed = false;
      // The dialog's Default is the device's default as the menu opened it: on a loaded
      // machine the rows it follows may still be read while the dialog is open.
      const int64_t default_at_open = default_colour();
      answer_colour_dialog(
          d, c.pick, c.end, [&] { return map_colour() == picked; }, previewed,
          [&] { return map_colour() == default_at_open; }, default_previewed);
      ASSERT_TRUE(trigger_popup_item(d, kRovik, "Setup color"));
      EXPECT_TRUE(previewed) << "the map shows the pick while the dialog is open";
      if (c.end == ending::save_default) {
        EXPECT_TRUE(default_previewed) << "and the default once chosen: the map shows " << map_colour()
                                       << ", the default was " << default_at_open << " and is "
                                       << default_colour();
      }
      EXPECT_EQ(map_colour(), c.shown_after < 0 ? default_colour() : c.shown_after);
      EXPECT_EQ(d.device(kRovik)->custom_colour_set, c.custom_after);
      EXPECT_EQ(saved_colour(), c.in_file);
    }
  });
  EXPECT_EQ(rc, 0);
}

// A robot's "Setup color", from the menu its item on the map opens: the robot takes the
// colour (previewed while the dialog is open, kept in its settings slot), and so do the
// track dots of the beacon it carries and, while that beacon works in a pair, of its
// partner; no other device's dots change.
TEST(journey, a_robots_colour_recolours_the_tracks_of_its_beacon_and_of_the_paired_beacon) {
  constexpr int kRobot = 9, kPartner = 7, kOther = 4;
  constexpr uint32_t kPlanted = 0x123456, kRobotGreen = 0x00FF00;
  journey::run_options o;
  o.devsim_args = {"--type",   "48",          "--fw",     "8.66.0",      "--device", "3:56:8.66.0",
                   "--device", "4:57:8.66.0", "--device", "7:57:8.66.0", "--device", "9:57:8.66.0",
                   "--robot",  "9"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    vz::trobot_vodudoduz_parameters_robot* robot = d.devices().robot_record(kRobot);
    ASSERT_NE(robot, nullptr);
    ASSERT_TRUE(d.wait_until([&] {
      return d.device_ready(kRobot) && d.device_ready(kPartner) && robot->active;
    }, 30000));
    ASSERT_NE(robot->rows.address_of_rovik_on_robot, nullptr);
    ASSERT_EQ(robot->rows.address_of_rovik_on_robot->value(), kRobot) << "the robot rides on beacon " << kRobot;
    vz::trobot_map_view* view = vz::current_map_view();
    ASSERT_NE(view, nullptr);
    vz::tdrawitem_dotted_path* track = view->track_path(0);
    ASSERT_NE(track, nullptr);
    const auto robot_slot_colour = [&]() -> int64_t {
      vz::global_params p;
      if (!vz::load_global_params(p, vz::global_params_path(), false)) return -2;
      vz::robot_record* slot = p.robot_settings_slot(kRobot);
      return slot && slot->loaded ? int64_t(uint32_t(slot->colour)) : -1;
    };
    const auto pair_up = [&](bool paired) {
      vz::trobot_vodudoduz_parameters& beacon = *d.device(kRobot);
      beacon.rows.pairing_mode->set_value(paired ? 1 : 0);
      beacon.rows.pairing_mode->set_modified_as(false, false);
      beacon.rows.address_of_paired_rovik->set_value(kPartner);
      beacon.rows.address_of_paired_rovik->set_modified_as(false, false);
    };

    using ending = colour_ending;
    struct robot_case {
      const char* name;
      bool paired;
      QColor pick;
      ending end;
      uint32_t robot_after;  // the robot's colour afterwards, and its slot's
      bool partner_takes_it;
    };
    const robot_case cases[] = {
        {"paired: both tracks take the pick", true, QColor(0, 0, 170), ending::save, 0xAA0000, true},
        {"close changes nothing", true, QColor(0, 170, 170), ending::close, 0xAA0000, false},
        {"not paired: the carried beacon's track alone", false, QColor(170, 0, 0), ending::save, 0x0000AA, false},
        {"default then save: green on both", true, QColor(170, 170, 0), ending::save_default, kRobotGreen, true},
    };
    for (const robot_case& c : cases) {
      SCOPED_TRACE(c.name);
      pair_up(c.paired);
      const vz::track_dot* carried = track->add_dot(kRobot, {1, 1, 0}, kPlanted, 999, vz::kDotNormal, -1, 0, 0, 0, 0);
      const vz::track_dot* partner = track->add_dot(kPartner, {2, 1, 0}, kPlanted, 999, vz::kDotNormal, -1, 0, 0, 0, 0);
      const vz::track_dot* other = track->add_dot(kOther, {3, 1, 0}, kPlanted, 999, vz::kDotNormal, -1, 0, 0, 0, 0);
      ASSERT_TRUE(carried && partner && other);
      const uint32_t before = robot->robot_colour();
      const uint32_t picked = vz::tcolor_of(c.pick);
      bool previewed = false, default_previewed = false;
      answer_colour_dialog(
          d, c.pick, c.end, [&] { return robot->robot_colour() == picked; }, previewed,
          [&] { return robot->robot_colour() == kRobotGreen; }, default_previewed);
      // The robot's item on the map opens its menu as a right press on the robot does.
      view->links().actions->open_robot_popup(kRobot, 40, 40);
      QMenu* menu = nullptr;
      ASSERT_TRUE(d.wait_until([&] { return (menu = shown_menu("buttons_popup_menu")) != nullptr; }, 5000));
      QAction* item = action_named(*menu, "Setup color");
      ASSERT_NE(item, nullptr);
      // The menu closes itself when the dialog takes over, and goes with its close.
      const QPointer<QMenu> open_menu(menu);
      item->trigger();
      if (open_menu) open_menu->close();
      EXPECT_TRUE(previewed) << "the robot shows the pick while the dialog is open";
      if (c.end == ending::save_default) {
        EXPECT_TRUE(default_previewed) << "and its default green once chosen";
      }
      const uint32_t shown = c.end == ending::close ? before : c.robot_after;
      EXPECT_EQ(robot->robot_colour(), shown);
      EXPECT_EQ(robot_slot_colour(), int64_t(c.robot_after));
      EXPECT_EQ(carried->colour, c.end == ending::close ? kPlanted : shown) << "the carried beacon's dots";
      EXPECT_EQ(partner->colour, c.partner_takes_it ? shown : kPlanted) << "the partner's dots";
      EXPECT_EQ(other->colour, kPlanted) << "another device's dots";
    }
  });
  EXPECT_EQ(rc, 0);
}

// A LIDARs unit on the port: its state answers carry twelve distances, which the map lists
// (devsim's are 500 mm and up, 10 mm apart, the second with a failed status).
TEST(journey, a_lidar_unit_on_the_port_has_its_readings_listed_on_the_map) {
  journey::run_options o;
  o.devsim_args = {"--type", "55", "--fw", "8.66.0", "--imu-motion", "0"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.device(0) && d.device(0)->active && d.device(0)->type_code == 55; }, 30000))
        << d.status_text(0).toStdString();
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    vz::status_overlay_source& overlays = *form->links().overlays;
    std::array<int32_t, 12> distance{};
    std::array<int, 12> status{};
    ASSERT_TRUE(d.wait_until([&] { return overlays.lidar_readings(distance, status) && distance[0] >= 500; }, 30000))
        << "the map lists the unit's readings once its state was read";
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(distance[size_t(i)], 500 + 10 * i);
      EXPECT_LT(distance[size_t(i)], 510 + 10 * i);
      EXPECT_EQ(status[size_t(i)], i == 1 ? 1 : 0);
    }
  });
  EXPECT_EQ(rc, 0);
}

// The administrator's strip above the map shows in admin mode only; its height and
// three-points boxes make the map's readouts show, and while the map-build assistant records
// a track the map counts its points.
TEST(journey, the_admin_strip_switches_the_maps_readouts) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(7); }, 30000));
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    QWidget* strip = form->admin_mode_panel();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible());
    vz::set_interface_mode_value(2);
    vz::apply_interface_mode(2);
    ASSERT_TRUE(d.wait_until([&] { return strip->isVisible(); }, 5000)) << "admin mode shows the strip";

    vz::status_overlay_source& overlays = *form->links().overlays;
    d.device(7)->rows.height->set_value(1.25);
    d.device(7)->select(false);
    double metres = 0;
    EXPECT_FALSE(overlays.rovik_height(metres));
    auto* z = strip->findChild<QCheckBox*>("z_check");
    auto* xyz3 = strip->findChild<QCheckBox*>("xyz3_check");
    ASSERT_TRUE(z && xyz3);
    d.click(z, QPoint(6, z->height() / 2));
    EXPECT_TRUE(d.wait_until([&] { return overlays.rovik_height(metres); }, 5000));
    EXPECT_DOUBLE_EQ(metres, 1.25);
    std::array<std::array<float, 3>, 4> points{};
    EXPECT_FALSE(overlays.three_points(points));
    d.click(xyz3, QPoint(6, xyz3->height() / 2));
    EXPECT_TRUE(d.wait_until([&] { return overlays.three_points(points); }, 5000));

    EXPECT_EQ(overlays.track_record_points(), -1);
    vz::window_links().open_window.at("map_simulator_item")();
    ASSERT_TRUE(d.wait_until([&] { return vz::auto_map_build_visible(); }, 5000));
    vz::abm_window_logic().track_button(true, false);
    EXPECT_GE(overlays.track_record_points(), 0) << "the assistant records: the map counts its points";
    vz::abm_window_logic().track_button(false, false);

    vz::set_interface_mode_value(0);
    vz::apply_interface_mode(0);
    EXPECT_TRUE(d.wait_until([&] { return !strip->isVisible(); }, 5000));
  });
  EXPECT_EQ(rc, 0);
}

namespace {

// The zone parts devsim took for a device, from its write log past `from` characters:
// each part's first five bytes (zone position, its point count, the part, flags, zones
// sent) and its whole text.
struct zone_part_written {
  int position, points, part, zones;
  std::string hex;
};
std::vector<zone_part_written> zone_parts_written(const std::string& writes, size_t from, int address) {
  std::vector<zone_part_written> parts;
  const std::string key = " " + std::to_string(address) + ":1210:";
  for (size_t at = writes.find(key, from); at != std::string::npos; at = writes.find(key, at + 1)) {
    const std::string hex = writes.substr(at + key.size(), writes.find(' ', at + 1) - at - key.size());
    const auto byte = [&](int i) { return std::stoi(hex.substr(size_t(2 * i), 2), nullptr, 16); };
    parts.push_back({byte(0), byte(1), byte(2), byte(4), hex});
  }
  return parts;
}

}  // namespace

// "Upload zones" in a mobile beacon's menu opens the window that sends that device the
// zones the operator ticks: one write for each four points, in list order, the count of
// ticked zones in each; an unticked zone is not sent.
TEST(journey, upload_zones_sends_the_ticked_zones_points_to_the_device_of_the_menu) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(7) && d.device(7)->active && d.device(0)->zones_read; }, 30000));
    vz::tlimiting_zones& zones = vz::zones_list();
    zones.clear();
    vz::tlimiting_zone* five = zones.add_zone();
    for (int i = 0; i < 5; ++i) five->add_point(1.0 + i, 2.0);
    vz::tlimiting_zone* two = zones.add_zone();
    two->add_point(1.5, -0.25);
    two->add_point(3.25, 4.0);
    zones.add_zone()->add_point(-1.5, -0.25);

    ASSERT_TRUE(trigger_popup_item(d, 7, "Upload zones"));
    vz::Tupload_zones_form* w = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (w = d.shown_window<vz::Tupload_zones_form>()) != nullptr; }, 5000));
    EXPECT_EQ(w->windowTitle(), "Upload zones to device 7");
    QListWidget* list = w->zones_list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Zone 1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Checked) << i;
    const auto upload_now = [&] {
      const size_t from = d.devsim_writes().size();
      d.click(w->upload_button(), w->upload_button()->rect().center());
      EXPECT_TRUE(d.wait_until([&] { return !w->uploading() && w->status_label()->text() == "Success"; }, 15000))
          << w->status_label()->text().toStdString();
      EXPECT_EQ(w->progress()->value(), w->progress()->maximum());
      return zone_parts_written(d.devsim_writes(), from, 7);
    };

    // The middle zone unticked: the five points in two parts, then the last zone's one.
    list->item(1)->setCheckState(Qt::Unchecked);
    auto parts = upload_now();
    if (const char* pictures = std::getenv("VZ_JOURNEY_PICTURES"))
      w->grab().save(QString(pictures) + "/upload_zones.png");
    const int expected[3][3] = {{0, 5, 0}, {0, 5, 4}, {2, 1, 0}};
    ASSERT_EQ(parts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(parts[i].position, expected[i][0]) << i;
      EXPECT_EQ(parts[i].points, expected[i][1]) << i;
      EXPECT_EQ(parts[i].part, expected[i][2]) << i;
      EXPECT_EQ(parts[i].zones, 2) << i;
    }
    EXPECT_NE(parts[2].hex.find("24FAFFFF"), std::string::npos) << parts[2].hex;  // x -1,500 mm
    EXPECT_NE(parts[2].hex.find("06FFFFFF"), std::string::npos) << parts[2].hex;  // y -250 mm

    // Nothing ticked: one record of zeros, and the device drops its zones.
    for (int i = 0; i < 3; ++i) list->item(i)->setCheckState(Qt::Unchecked);
    parts = upload_now();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].zones, 0);
    EXPECT_EQ(parts[0].points, 0);
    w->hide();
  });
  EXPECT_EQ(rc, 0);
}

// Every window that follows the devices listens to the device events once the program has
// started, each once (a window left out of its area's wiring would never hear them), and a
// device selected reaches them: the parameter mismatch window, shown, is filled for it.
TEST(journey, the_windows_that_follow_the_devices_hear_a_device_selected) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    std::vector<std::string> listeners = vz::device_event_listeners();
    std::sort(listeners.begin(), listeners.end());
    const std::vector<std::string> expected = {
        "accel_calibration_averaging: accelerometer calibration window",
        "accel_calibration_sample: accelerometer calibration window",
        "accel_calibration_shown: accelerometer calibration window",
        "accel_calibration_value: accelerometer calibration window",
        "battery_device_changed: battery test window",
        "battery_modem_settings_written: battery test window",
        "battery_sample: battery test window",
        "battery_test_discharge: battery test window",
        "battery_test_group: battery test window",
        "battery_test_running: battery test window",
        "block_answers: automatic gain window",
        "block_answers: beacon-pair distance window",
        "block_answers: gyroscope chart and 3D box",
        "block_answers: receive oscilloscopes",
        "block_answers: self-calibration window",
        "block_answers: self-test window",
        "block_answers: ultrasound listener",
        "gyroscope_turbo: sensor charts",
        "identity_taken: IMU log window",
        "interfaces_test_result: test benches",
        "mobile_beacon_selected: mobile beacon status window",
        "not_found: extended search question",
        "oscilloscope_router: receive oscilloscopes",
        "radio_registers_read: radio registers window",
        "radio_scan_sample: radio spectrum scan",
        "radio_scan_started: radio spectrum scan",
        "receive_windows_shown: receive oscilloscopes",
        "receive_windows_shown: self-test window",
        "refresh_test_benches: test benches",
        "router_params_written: receive oscilloscopes",
        "selected: parameter mismatch window",
        "selected: self-calibration window",
        "selected: self-test window",
        "selected_robot_imu: sensor charts",
        "selected_robot_turn: robot bench oscilloscope stage",
        "selected_turn: receive oscilloscopes",
        "selected_turn: ultrasound listener",
        "selfcal_poll_wanted: self-calibration window",
        "selfcal_window_asked: self-calibration window",
        "selftest_window: self-test window",
        "sensor_sample: sensor charts",
        "sensor_window_shown: sensor charts",
        "state_answer: test benches",
        "state_data_block: radio PER and BER test window",
        "supply_voltage: power monitor",
        "turn: beacon-pair distance window",
        "uwb_beacon_selected: UWB distance calibration",
    };
    EXPECT_EQ(listeners, expected);
    EXPECT_EQ(vz::raw_imu_listeners().names(), std::vector<std::string>{"sensor charts"})
        << "the raw IMU samples reach the charts as well as the IMU log";

    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(7); }, 30000));
    auto* mismatch = dynamic_cast<vz::Tdev_err_form*>(vz::window_instance("Tdev_err_form"));
    ASSERT_NE(mismatch, nullptr);
    mismatch->show();
    mismatch->setWindowTitle("");
    vz::trobot_vodudoduz_parameters* seven = d.device(7);
    seven->select(false);
    EXPECT_TRUE(d.wait_until(
        [&] { return mismatch->windowTitle().endsWith(" parameters differs from others:"); }, 5000))
        << mismatch->windowTitle().toStdString();
    mismatch->hide();
  });
  EXPECT_EQ(rc, 0);
}

// A map erase on the modem forgets the devices the modem routed for that map: they go
// inactive when the erase goes out, device 0 stays, and the modem's next lists bring them
// back.
TEST(journey, a_map_erase_forgets_the_routed_devices_until_the_modem_finds_them_again) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3) && d.device_ready(4) && d.device_ready(7); }, 30000));
    vz::trobot_vodudoduz_parameters* d0 = d.devices().device0();
    ASSERT_NE(d0, nullptr);
    ASSERT_TRUE(vz::erase_map(*d0, false, 0, nullptr, 0));
    for (int a : {3, 4, 7}) EXPECT_FALSE(d.device(a)->active) << a;
    EXPECT_TRUE(d0->active);
    EXPECT_TRUE(d.wait_until([&] { return d.device(3)->active && d.device(7)->active; }, 30000))
        << "the modem's lists after the erase";
  });
  EXPECT_EQ(rc, 0);
}

// A distance cell's text blinks while either awake device has told nothing new for 40 s:
// the table asks the devices' own records, which the state polls keep fresh.
TEST(journey, the_distance_table_marks_the_cells_of_a_device_silent_for_40_s) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3) && d.device_ready(4); }, 30000));
    ASSERT_NE(d.map_window(), nullptr);
    vz::map_tables_data& tables = *d.map_window()->links().tables;
    EXPECT_FALSE(tables.distance_cell(3, 4).old_data) << "both devices answer their polls";
    vz::tvodudoduz_parameter_time* three = d.device(3)->rows.time_from_reset;
    ASSERT_NE(three, nullptr);
    three->changed_at = vz::mono_now() - 41;
    EXPECT_TRUE(tables.distance_cell(3, 4).old_data);
    EXPECT_TRUE(tables.distance_cell(4, 3).old_data) << "either device of the pair";
    // The next state answer with a later time from reset makes it fresh again.
    EXPECT_TRUE(d.wait_until([&] { return !tables.distance_cell(3, 4).old_data; }, 15000));
  });
  EXPECT_EQ(rc, 0);
}

// The pointer over the rate cell brings the hint that names its counter.
TEST(journey, the_rate_cell_is_hinted_as_the_system_update_counter) {
  journey::run_options o;
  o.settings_lines = {"view_advanced= 1"};  // the advanced view's toolbar holds the track cells
  const int rc = journey::run_program_with(o, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(d.wait_until([&] { return !form->rate_cell_rect().isEmpty(); }, 15000)) << "the rate cell is drawn";
    const auto hint_shown = [](const QString& text) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text() == text) return true;
      return false;
    };
    const auto move_to = [&](QPoint at) {
      QMouseEvent move(QEvent::MouseMove, QPointF(at), d.map_image()->mapToGlobal(QPointF(at)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(d.map_image(), &move);
    };
    move_to(form->rate_cell_rect().center());
    EXPECT_TRUE(d.wait_until([&] { return hint_shown("System update counter"); }, 5000));
    move_to(form->rate_cell_rect().bottomRight() + QPoint(40, 40));
    EXPECT_TRUE(d.wait_until([&] { return !hint_shown("System update counter"); }, 5000)) << "off the cell it goes";
  });
  EXPECT_EQ(rc, 0);
}

// A modem whose state answers report a failed accelerometer and gyroscope: selected, in the
// administrator's mode, the map window shows both fail labels; in the other modes neither.
TEST(journey, the_administrator_sees_the_selected_devices_imu_failures) {
  journey::run_options o;
  o.devsim_args << "--imu-fail" << "0";
  const int rc = journey::run_program_with(o, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    QWidget* accel = form->findChild<QLabel*>("accel_fail_label");
    QWidget* gyro = form->findChild<QLabel*>("gyro_fail_label");
    ASSERT_NE(accel, nullptr);
    ASSERT_NE(gyro, nullptr);
    vz::trobot_vodudoduz_parameters* d0 = d.devices().device0();
    ASSERT_TRUE(d.wait_until([&] { return d0->accel_fail && d0->gyro_fail; }, 15000)) << "the state answer's flags";
    d0->select(false);
    EXPECT_FALSE(d.wait_until([&] { return accel->isVisible(); }, 2000)) << "not in the user's mode";
    vz::set_interface_mode_value(2);
    vz::apply_interface_mode(2);
    EXPECT_TRUE(d.wait_until([&] { return accel->isVisible() && gyro->isVisible(); }, 10000));
    vz::set_interface_mode_value(0);
    vz::apply_interface_mode(0);
    EXPECT_TRUE(d.wait_until([&] { return !accel->isVisible() && !gyro->isVisible(); }, 5000));
  });
  EXPECT_EQ(rc, 0);
}

// "Upload log file to play": the CSV log is read by the log player, and each of its device
// log lines (type 54) goes to the device as one part of file 134, the record's time, code,
// count and data bytes; the log's other lines are not sent.
TEST(journey, a_log_to_play_goes_to_the_device_as_the_players_device_log_records) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(7) && d.device(7)->active; }, 30000));
    const std::string path = vz::logs_folder() + "play_me.csv";
    std::ofstream(path) << "; a log to play\n"
                        << "T2021_11_04__173001_581,user,54,1,10,20,30\n"
                        << "T2021_11_04__173001_681,user,41,18,5,1.0,2.0,3.0,0\n"
                        << "T2021_11_04__173001_781,user,54,2,255\n"
                        << "T2021_11_04__173001_881,user,54,3\n";
    const size_t from = d.devsim_writes().size();
    bool answered = false;
    d.answer_file_dialog(path, answered);
    ASSERT_TRUE(trigger_popup_item(d, 7, "Upload log file to play"));
    ASSERT_TRUE(answered) << "no file dialog came up";

    // Each part's data ends with the record's code, count and data bytes.
    const std::string key = " 7:F086:";
    std::vector<std::string> parts;
    ASSERT_TRUE(d.wait_until([&] {
      parts.clear();
      const std::string writes = d.devsim_writes();
      for (size_t at = writes.find(key, from); at != std::string::npos; at = writes.find(key, at + 1))
        parts.push_back(writes.substr(at + key.size(), writes.find(' ', at + 1) - at - key.size()));
      return parts.size() >= 3;
    }, 15000)) << "file 134 parts written: " << parts.size();
    d.run_for(500);
    ASSERT_EQ(parts.size(), 3u);
    const char* tails[] = {"01030A141E", "0201FF", "0300"};
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string tail = tails[i];
      ASSERT_GE(parts[i].size(), tail.size() + 8) << parts[i];
      EXPECT_EQ(parts[i].substr(parts[i].size() - tail.size()), tail) << i << ": " << parts[i];
    }
    for (const auto& m : d.map_window()->message_texts(true)) EXPECT_EQ(m.find("Not sent"), std::string::npos) << m;

    // The upload's dialog opens where its last file was chosen: a log chosen from another
    // folder, then the dialog opened again there (and cancelled: nothing more is sent).
    const std::string elsewhere = vz::logs_folder() + "elsewhere/";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::copy_file(path, elsewhere + "play_me_too.csv");
    const auto answer_next_dialog = [&](const std::string& choose, QString& opened_in) {
      QTimer::singleShot(100, [&d, choose, &opened_in] {
        QFileDialog* dialog = nullptr;
        d.wait_until([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); }, 10000);
        if (!dialog) return;
        opened_in = dialog->directory().absolutePath();
        if (choose.empty()) return dialog->reject();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!name || !open) return dialog->reject();
        name->setText(QString::fromStdString(choose));
        open->click();
      });
    };
    const auto folder_of = [](const std::string& p) { return QDir(QString::fromStdString(p)).absolutePath().toStdString(); };
    QString first, second;
    const size_t before_elsewhere = d.devsim_writes().size();
    answer_next_dialog(elsewhere + "play_me_too.csv", first);
    ASSERT_TRUE(trigger_popup_item(d, 7, "Upload log file to play"));
    EXPECT_EQ(first.toStdString(), folder_of(vz::logs_folder())) << "where the last file was chosen";
    EXPECT_TRUE(d.wait_until([&] { return d.devsim_writes().find(key, before_elsewhere) != std::string::npos; }, 15000))
        << "the log chosen elsewhere is sent";
    d.run_for(500);
    answer_next_dialog("", second);
    ASSERT_TRUE(trigger_popup_item(d, 7, "Upload log file to play"));
    EXPECT_EQ(second.toStdString(), folder_of(elsewhere));
  });
  EXPECT_EQ(rc, 0);
}

namespace {

// The pixels of the map image that have exactly the colour.
int pixels_of(QWidget* image, QRgb colour) {
  const QImage shot = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < shot.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x) n += (line[x] & 0xFFFFFFu) == (colour & 0xFFFFFFu);
  }
  return n;
}

}  // namespace

// A floor plan picture loaded on floor 1 shows on the map; the "Floorplan" toolbar cell
// takes it off the map and a second press brings it back.
TEST(journey, the_floor_plan_cell_hides_and_shows_the_floor_plan) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    vz::Tvodudoduz_graph_form* form = d.map_window();
    ASSERT_NE(form, nullptr);
    constexpr QRgb kPlan = 0xFF00FF;  // a colour nothing else on the map has
    const std::string picture = vz::logs_folder() + "plan_magenta.png";
    QImage plan(400, 300, QImage::Format_RGB32);
    plan.fill(kPlan);
    ASSERT_TRUE(plan.save(QString::fromStdString(picture)));
    EXPECT_EQ(pixels_of(d.map_image(), kPlan), 0);
    form->links().floors->set_popup_floor(1);
    form->load_floorplan_file(picture);  // the floor menu's load, the file chosen
    ASSERT_TRUE(d.wait_until([&] { return pixels_of(d.map_image(), kPlan) > 100; }, 15000)) << "the plan is drawn";

    d.press_cell(vz::toolbar_cell::floor_plan, "Floorplan");
    EXPECT_TRUE(d.wait_until([&] { return pixels_of(d.map_image(), kPlan) == 0; }, 10000)) << "hidden";
    d.press_cell(vz::toolbar_cell::floor_plan, "Floorplan");
    EXPECT_TRUE(d.wait_until([&] { return pixels_of(d.map_image(), kPlan) > 100; }, 10000)) << "shown again";
  });
  EXPECT_EQ(rc, 0);
}

// On a tarnex modem "Upload mobile beacons list" opens its dialog with the name box preset
// to the list's usual name pattern; cancelled, nothing is sent.
TEST(journey, the_mobile_beacons_list_dialog_presets_the_lists_name) {
  journey::run_options o;
  o.devsim_args = {"--type", "54"};
  const int rc = journey::run_program_with(o, [](journey::driver& d) {
    vz::trobot_vodudoduz_parameters* d0 = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (d0 = d.devices().device0()) && vz::device_type_is_tarnex(d0->type_code); }, 30000))
        << "status: " << d.status_text(0).toStdString();
    QString title, name;
    bool opened = false;
    QTimer::singleShot(100, [&] {
      QFileDialog* dialog = nullptr;
      d.wait_until([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); }, 10000);
      if (!dialog) return;
      opened = true;
      title = dialog->windowTitle();
      if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) name = edit->text();
      dialog->reject();
    });
    const size_t from = d.devsim_writes().size();
    ASSERT_TRUE(trigger_popup_item(d, d0->address, "Upload mobile beacons list"));
    ASSERT_TRUE(opened) << "no file dialog came up";
    EXPECT_EQ(title.toStdString(), "Open roviks list file");
    EXPECT_EQ(name.toStdString(), "*roviks*.ini");
    d.run_for(500);
    EXPECT_EQ(d.devsim_writes().find(":F0", from), std::string::npos) << "cancelled: no file part written";
  });
  EXPECT_EQ(rc, 0);
}

// Once the port is lost the main timer shows the map again, once: a notice left over the map
// goes and the map image is fitted to its panel. While the link holds nothing changes.
TEST(journey, the_map_is_shown_again_when_the_link_is_lost) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(connected(d));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(7); }, 30000));
    QWidget* image = d.map_image();
    ASSERT_NE(image, nullptr);
    QWidget* panel = image->parentWidget();
    ASSERT_NE(panel, nullptr);
    const QSize fitted(panel->width() - 2, panel->height() - 2);
    ASSERT_TRUE(fitted.width() > 40 && fitted.height() > 40);
    // The panel's notice label, left standing over the map, is what the re-show takes away.
    QLabel* notice = nullptr;
    for (QLabel* l : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      if (l->isHidden()) notice = l;
    ASSERT_NE(notice, nullptr);
    notice->setText("stale notice");
    notice->show();
    d.run_for(1500);
    EXPECT_TRUE(notice->isVisible()) << "no loss, no re-show";

    journey::actions().add("devsim killed");
    d.sim().kill();
    EXPECT_TRUE(d.wait_until([&] { return !notice->isVisible(); }, 30000)) << "the map is shown again";
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(image->size(), fitted);
  });
  EXPECT_EQ(rc, 0);
}
