// The map: the one map view and the map window, made at the start-up's post-creation step
// and docked into the main window's workspace; the window serves what the main window and
// the start-up ask of it, and reads the device list for the state of the device it shows.

#include <algorithm>
#include <map>
#include <memory>

#include <QPointer>
#include <QPushButton>

#include <mutex>

#include "app/shell/instance_slots.h"
#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "app/shell/window_registry.h"
#include "app/tools/coord_enter_form.h"
#include "app/tools/pinger.h"
#include "app/widgets/device_bar_widget.h"
#include "app/widgets/page_switch.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/state/stand_ins.h"
#include "base/timers/action_timers.h"
#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"
#include "base/util/open_hook.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_links.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/links/map_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/network_requests.h"
#include "live/live_links.h"
#include "live/live_map_messages.h"
#include "live/playback/log_player.h"
#include "live/player/player_window.h"
#include "live/stream/stream_processor.h"
#include "map/assistant/abm_assistant.h"
#include "map/assistant/abm_form.h"
#include "map/assistant/window/form/abm_window_in_program.h"
#include "map/data/beacon_drag.h"
#include "map/data/floors_model.h"
#include "map/data/map_state_history.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_geometry.h"
#include "map/data/submap_model.h"
#include "map/editors/map_editors.h"
#include "map/engine/map_view_transform.h"
#include "map/engine/repaint_request.h"
#include "map/files/abs_calibration.h"
#include "map/files/map_load.h"
#include "map/links/coord_enter_map_on_map_window.h"
#include "map/links/floors_modem_on_device0.h"
#include "map/links/live_map_on_map_view.h"
#include "map/links/map_device_commands_on_device_list.h"
#include "map/links/map_modem_on_device0.h"
#include "map/links/map_player_links_on_live_data.h"
#include "map/links/map_position_rules_on_device_records.h"
#include "map/links/map_toolbar_links_on_settings.h"
#include "map/links/map_window_devices_on_device_list.h"
#include "map/links/map_window_map_edits_on_device_list.h"
#include "map/links/map_window_status_on_device_list.h"
#include "map/links/mode_dependent_on_map_window.h"
#include "map/links/track_curve_source_on_live_tracks.h"
#include "map/view/device_item.h"
#include "map/view/live_positions.h"
#include "map/view/map_view.h"
#include "map/window/main_port_capture.h"
#include "map/window/map_overlay_devices.h"
#include "map/window/map_window.h"
#include "map/window/map_window_answers.h"
#include "program/links/map_admin_links_on_program.h"
#include "program/links/map_parameter_panel_on_device_list.h"
#include "program/links/map_window_shell_on_main_window.h"
#include "program/wiring/system_check_addresses.h"
#include "program/wiring/wiring.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/links/waypoint_route_links_on_robot_window.h"
#include "robots/program/robot_program_area.h"
#include "tessaro.h"

namespace vz {

namespace {

template <class... Links>
void register_each_link_slot(Links* const&... links) {
  (register_link_slot(links), ...);
}

struct map_parts {
  // Never destroyed: the window, the device code and the live data refer to it until exit,
  // and the transforms it listens to are gone before a static owner would free it.
  trobot_map_view* view = nullptr;
  Tvodudoduz_graph_form* form = nullptr;  // owned by the main window's dock site
};

map_parts& parts() {
  static map_parts p;
  return p;
}

// The window as the other areas' wiring reaches it: gone with the main window at exit.
QPointer<Tvodudoduz_graph_form>& made_map_window() {
  static QPointer<Tvodudoduz_graph_form> form;
  return form;
}

// The points the map-build assistant has recorded while its recording runs; -1 otherwise.
int assistant_track_record_points() {
  if (!auto_map_build_visible()) return -1;
  tsimulate_map_logic& logic = abm_window_logic();
  if (!logic.button_down()) return -1;
  std::lock_guard<std::recursive_mutex> hold(logic.track.lock());
  return logic.track.size();
}

}  // namespace

void clear_map_window_marks() {
  if (auto* f = parts().form) f->clear_map(true);
}

void enable_map_load_button(bool enabled) {
  if (auto* button = parts().form ? parts().form->findChild<QPushButton*>("load_map_button") : nullptr)
    button->setEnabled(enabled);
}

namespace {

// The start-up's map steps: the window is made and docked at the second one and applies
// the saved view once it has its size. The window itself warns of another running copy
// when it first shows, lays out its pages and takes its own input; the floors list is
// started by its wiring, and the close frees the floor plans' pictures (writing nothing).
// The window's stream capture starts and pauses the main port's stream, which the live
// data's main processor reads.
class map_startup : public startup_map_steps {
 public:
  void map_post_init_1() override {}
  void bind_user_input() override {}
  void floors_start() override {}
  void place_map_pages() override {}
  bool floors_exist() override { return true; }
  void floors_store() override { floors_list().free_floorplans(); }
  void apply_saved_map_view() override {
    if (auto* f = parts().form) f->request_view_restore();
  }
  void map_post_init_2() override {
    map_parts& p = parts();
    Tmainform* main = main_form();
    if (p.form || !main) return;
    make_map_side_windows();
    p.view = new trobot_map_view();
    p.view->links().devices = &view_devices_;
    plug_map_position_feed(p.view->links());
    plug_map_track_facts(p.view->links());
    p.view->links().submaps = &map_view_submaps();
    plug_map_data_view_links(p.view->links());
    plug_floors_view_links(p.view->links());
    plug_robots_map_links(p.view->links());
    plug_rovik_pictures(p.view->links());
    static map_draw_rules_on_map_window draw_rules;
    p.view->links().draw_rules = &draw_rules;
    static map_position_rules_on_device_records position_rules(&robots_list, &imu_post_processing_running);
    p.view->links().positions = &position_rules;
    static map_modem_on_device0 modem(&robots_list);
    p.view->links().modem = &modem;
    // Every link of the map view, read once the start-up has plugged the window's too.
    const map_view_links& l = p.view->links();
    register_link_slot(l.devices);
    register_link_slot(l.floors);
    register_link_slot(l.window);
    register_link_slot(l.pictures);
    register_link_slot(l.submaps);
    register_link_slot(l.modem);
    register_link_slot(l.positions);
    register_link_slot(l.outputs);
    register_link_slot(l.draw_rules);
    register_link_slot(l.submap_links);
    register_link_slot(l.actions);
    register_link_slot(l.rovik_pictures);
    register_link_slot(l.controls);
    register_link_slot(l.feed);
    register_link_slot(l.track_facts);
    register_link_slot(l.freeze);
    register_link_slot(l.heading);
    register_link_slot(l.robot_payloads);
    set_current_map_view(p.view);
    // The curve item, made with the window's first showing, reads the live data's curves.
    editor_links().curves = &curves_;
    map_device_commands_on_device_list& commands = map_commands_with_pictures(*p.view->links().positions);
    commands.duplicated_addresses = system_check_duplicated_addresses;
    map_window_links window_links{&devices_, &shell_, &commands, &stream_, &commands, &commands, &commands};
    plug_map_player_links(window_links);
    plug_map_data_window_links(window_links);
    plug_floors_window_links(window_links);
    plug_firmware_window_links(window_links);
    plug_map_device_windows(window_links);
    plug_robot_panels(window_links);
    static sensor_panel_link_on_device_list sensors;
    static status_overlay_source_on_map_window overlays(&map_window_form, &assistant_track_record_points);
    window_links.sensors = &sensors;
    window_links.overlays = &overlays;
    window_links.toolbar = &toolbar_;
    window_links.edits = &edits_;
    window_links.status = &status_;
    window_links.panel = &panel_;
    static map_admin_links_on_program admin;
    window_links.admin = &admin;
    window_links.map_files = &map_file_commands_for_window();
    window_links.robot_info = map_robot_short_info();
    window_links.ports = &connection_port_menu();
    plug_map_test_benches(window_links);
    p.form = new Tvodudoduz_graph_form(*p.view, window_links);
    // The window keeps a copy of its links: what it holds is what it uses (it makes its
    // player cells itself).
    const map_window_links& kept = p.form->links();
    register_each_link_slot(kept.devices, kept.shell, kept.commands, kept.stream, kept.floors, kept.edits,
                            kept.status, kept.map_files, kept.tables, kept.sensors, kept.overlays, kept.toolbar,
                            kept.player, kept.recorder, kept.live, kept.rows, kept.panels, kept.firmware,
                            kept.device_windows, kept.shortcut_windows, kept.benches, kept.ports, kept.panel,
                            kept.admin);
    made_map_window() = p.form;
    static mode_dependent_on_map_window mode_refresh(&map_window_form);
    set_mode_refresh_hook(mode_refresh_slot::map, &mode_refresh);
    mode_refresh.refresh_for_mode();
    plug_floors_map(*p.view, *p.form);
    plug_assistant_map_window(*p.view, *p.form);
    map_state_history().set_view(&history_view_);
    map_state_history().start(map_build_folder());
    p.view->links().window = p.form;
    route_links_.form = p.form;
    route_links_.view = p.view;
    map_editor_links& e = editor_links();
    e.zones = &zone_links_;
    e.route = &route_links_;
    e.odometry = &route_links_;
    e.axes = &p.form->axis_setup();
    register_link_slot(e.zones);
    register_link_slot(e.service_zones);
    register_link_slot(e.limiting_zones);
    register_link_slot(e.route);
    register_link_slot(e.odometry);
    register_link_slot(e.axes);
    register_link_slot(e.obstacles);
    register_link_slot(e.curves);
    p.view->links().actions = &p.form->device_actions();
    submap_moves_link() = &p.form->submap_moves();
    p.view->links().controls = &p.form->control_actions();
    p.view->links().freeze = &p.form->freeze_actions();
    main->dock_site()->dock(p.form);
    p.form->finish_creation();
    bind_map_side_windows(*p.view, *p.form);
    if (trobots_list* devices = robots_list()) {
      Tvodudoduz_graph_form* form = p.form;
      p.form->set_device_bar(new device_bar_widget(
          *devices, [form](int32_t address, QPoint global) { form->open_device_popup_at(address, global); }));
      p.form->set_robot_bar(new robot_bar_widget(*devices));
    }
    // The player rows' read-only states start from the setting.
    toolbar_.realtime_player_switched(gparams().realtime_player);
  }

 private:
  map_window_devices_on_device_list devices_{&robots_list};
  map_window_shell_on_main_window shell_;
  map_device_list_on_device_list view_devices_{&robots_list};
  zone_edit_links_on_map_window zone_links_{&map_window_form, &map_view_made, &robots_list};
  main_port_capture stream_{&robots_list, &clear_commit_countdowns};
  track_curve_source_on_live_tracks curves_{&robots_list};
  waypoint_route_links_on_robot_window route_links_{&robot_control_window, &robot_window_program};
  map_toolbar_links_on_settings toolbar_{&robots_list, &current_map_view};
  map_window_map_edits_on_device_list edits_{&robots_list};
  map_state_view_on_map_window history_view_{&map_window_form, &map_view_made};
  map_window_status_on_device_list status_{&robots_list};
  map_parameter_panel_on_device_list panel_;
};

}  // namespace

check_window& map_window_checks() {
  static check_window_on_map_window window(&map_window_form);
  return window;
}

player_map_window& map_window_for_player() {
  static player_map_window_on_map_window picture(&map_window_form);
  return picture;
}

map_view_link& devices_map_view_link() {
  static map_view_link_on_map_window link(&map_window_form, &current_map_view);
  return link;
}

void wire_map() {
  static live_map_on_map_view live_positions(&current_map_view, &map_window_form);
  live_links().map = &live_positions;
  playback_links().map = &live_positions;
  note_stand_in("live data -> map window: own fixes");
  // The coordinates dialog's map side looks the window up at every call: plugged now, the
  // dialog is given it when the windows are made.
  static coord_enter_map_on_map_window coordinates(&map_window_form, &map_view_made, main_submaps());
  plug_coord_enter_map(&coordinates);
  static map_window_view_on_map_window window(&map_window_form, &map_view_made, &robots_list);
  static map_startup startup;
  window_links().map = &window;
  start_links().map = &startup;
  // The no-modem check runs on the fast action timer; the delay subscriber only carries
  // the wait before the hint.
  action_timers().subscribe(
      1, [] { if (auto* f = parts().form) f->check_no_modem_state(); },
      Tvodudoduz_graph_form::kNoModemCheckSubscriber,
      timer_subscriber_name(Tvodudoduz_graph_form::kNoModemCheckSubscriber));
  action_timers().subscribe(5, nullptr, Tvodudoduz_graph_form::kNoModemDelaySubscriber,
                            timer_subscriber_name(Tvodudoduz_graph_form::kNoModemDelaySubscriber));
  // The window's own links still standing in (the two above are noted with the others).
  note_stand_in("map view -> map tools: beacon pick");
  note_stand_in("map window -> live data: the stream's clock comparison");
}

Tvodudoduz_graph_form* map_window_form() { return made_map_window().data(); }

trobot_map_view* map_view_made() { return made_map_window() ? parts().view : nullptr; }

tdemo_robot_context* map_robot_demo() { return made_map_window() ? &made_map_window()->robot_demo() : nullptr; }

}  // namespace vz
