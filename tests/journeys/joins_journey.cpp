// The joins the periodic checks, the map's rules and the map's windows make in the running
// program: what the checks read of the windows and the build, the robot demonstration's one
// context, the map's position and drawing rules read from their sources, the show flags of
// the track dots, the devices' names and the yaw set-up's report, the non-default beacons'
// notice, the oscilloscope's first pair, the benches closed with the program and the
// found-again re-reads an explicit read covers.
#include <QAction>
#include <QApplication>
#include <QMenu>

#include <functional>
#include <string>

#include "app/shell/main_window_links.h"
#include "app/shell/startup.h"
#include "app/widgets/edit_wrappers.h"
#include "base/messages/message_slots.h"
#include "base/settings/global_params.h"
#include "bench/window/benches_for_program.h"
#include "devices/checks/check_links.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "journeys/journey.h"
#include "live/trackers/comeback.h"
#include "map/control/device_popup.h"
#include "map/control/robot_demo.h"
#include "map/data/submap_model.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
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

    vz::demo_start(form->robot_demo(), 0);  // what the Start button does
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
