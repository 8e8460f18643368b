/*
 * Wires the live data into the program. wire_live makes the main stream processor and gives it two
 * ways of being drained, a router message and a timer, then starts the log and plugs adapters into
 * the links through which other areas reach the live objects. The adapters are function statics,
 * so the plain pointers stored in the links stay valid after the wiring returns. Window factories
 * registered here leave the window they make in a pointer that menu handlers test before use. Link
 * slots are registered after the assignments made here.
 */
#include <QAction>
#include <QPointer>

#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/startup.h"
#include "app/shell/window_registry.h"
#include "automation/links/stream_state_inputs_on_fw_update.h"
#include "base/settings/global_params.h"
#include "base/state/message_router.h"
#include "base/timers/action_timers.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_links.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "live/curves/track_curves.h"
#include "live/imu_log/window/imu_fusion_log_window.h"
#include "live/links/comeback_device_reads_on_device_list.h"
#include "live/links/csv_log_host_on_device_links.h"
#include "live/links/imu_fusion_log_viewer_on_log_window.h"
#include "live/links/live_journal_on_device_journal.h"
#include "live/links/port_live_data_on_main_stream.h"
#include "live/links/stream_polling_switch_on_action_timers.h"
#include "live/links/stream_wakeup_on_message_router.h"
#include "live/live_links.h"
#include "live/live_map_messages.h"
#include "live/live_service.h"
#include "live/log/csv_log.h"
#include "live/log/loggers.h"
#include "live/log/window/log_settings_window.h"
#include "live/playback/log_player.h"
#include "live/player/play_log_form.h"
#include "live/player/player_multi_form.h"
#include "live/player/player_window.h"
#include "live/player/progress_form.h"
#include "live/stream/fix_rate.h"
#include "live/stream/radio_relay.h"
#include "live/stream/stream_processor.h"
#include "live/stream/stream_state.h"
#include "live/stream/stream_supervisors.h"
#include "live/trackers/comeback.h"
#include "live/trackers/device_health.h"
#include "map/links/live_capture_controls_on_map_window.h"
#include "map/links/live_readouts_on_map_view.h"
#include "map/links/relay_links_on_program.h"
#include "map/view/map_view.h"
#include "map/window/map_side_windows.h"
#include "map/window/map_window.h"
#include "map/window/stream_button_test_press.h"
#include "program/links/live_pack_windows_on_program_windows.h"
#include "program/wiring/wiring.h"
#include "robots/links/live_robot_window_on_robot_window.h"

namespace vz {

namespace {

// The message handler takes no argument, so it looks the processor up at each message and does
// nothing when none is set.
void drain_main_processor() {
  if (tstream_process_main* p = main_stream_processor()) p->drain();
}

// Null until wire_live makes the switch. The timer is subscribed a little earlier, so
// stream_polling has to test it.
stream_polling_switch_on_action_timers* polling_switch_in_use = nullptr;

// The timer's path to the data: it drains the active processors first and then tells the switch
// that a beat has passed. The router message drains the main processor alone.
void stream_polling() {
  stream_processors().drain_active();
  if (polling_switch_in_use) polling_switch_in_use->note_beat();
}

// The close of the main window writes out every pending log line before the logs end. The
// outputs' steps are theirs; the stream callbacks are registered when the live data is wired.
class live_startup : public startup_live_steps {
 public:
  void load_tls() override { outputs_startup_steps().load_tls(); }
  void outputs_post_init() override { outputs_startup_steps().outputs_post_init(); }
  // Left empty because wire_live already makes this call on the main processor; making it here too
  // would register the callbacks a second time.
  void register_stream_callbacks() override {}
  void debug_regs_log_close() override { debug_regs_logger().close(); }
  void stream_logs_close() override { csv_log().close_at_exit(); }
  void network_settings_store() override { outputs_startup_steps().network_settings_store(); }
};

// Filled by the window factories and null until those have run, so a menu item chosen before then
// does nothing.
log_settings_window* log_window = nullptr;
Tplayer_new_form* player_window = nullptr;
Tplay_log_form* statistics_window = nullptr;

// The log player's windows: the player window (30), the robot statistics window that owns
// the log object bound to the player's frame (31) and the progress window of a load (32).
void wire_log_player() {
  log_player_kernel_init();
  register_window("Tplayer_new_form", [](QWidget* main) -> QWidget* {
    player_window = new Tplayer_new_form(main);
    player_window->set_map_window(&map_window_for_player());
    return player_window;
  });
  register_window("Tplay_log_form", [](QWidget* main) -> QWidget* {
    // The statistics window is built on the player window, so the player's factory has to run
    // first. In the other order this returns null, statistics_window stays null and its menu item
    // does nothing.
    if (!player_window) return nullptr;
    statistics_window = new Tplay_log_form(player_window, main);
    // The binding goes both ways: the statistics window received the player in its constructor,
    // and the player now learns which window owns its log.
    player_window->set_log_owner(statistics_window);
    return statistics_window;
  });
  register_window("Tprogress_form", [](QWidget* main) -> QWidget* {
    auto* progress = new Tprogress_form(main);
    // The loading code reaches the progress window through this link, so no file-level pointer is
    // kept for it.
    playback_links().progress = progress;
    return progress;
  });
  window_links().open_window["menu_play_log_item"] = [] {
    if (player_window) player_window->show_window();
  };
  window_links().open_window["robots_player_item"] = [] {
    if (statistics_window) statistics_window->open_window();
  };
  // The parameter search of the extrapolation model over a folder of logs (66).
  static Tplayer_multi_form* multi_player = nullptr;
  register_window("Tplayer_multi_form", [](QWidget* main) -> QWidget* {
    multi_player = new Tplayer_multi_form(main);
    return multi_player;
  });
  window_links().open_window["multi_player_item"] = [] {
    if (multi_player) multi_player->show_window();
  };
}

// The main window's 3D IMU view menu item, once the main window and its menu are made.
QAction* imu_3d_item() {
  // Looked up at each call and null while the main window or its menu is missing. wire_live hands
  // over the function itself, so the wiring does not depend on the menu being there already.
  Tmainform* f = main_form();
  return f && f->mainmenu() ? f->mainmenu()->item("imu_3d_view_item") : nullptr;
}

}  // namespace

void wire_live() {
  static stream_wakeup_on_message_router wakeup;
  // Never destroyed: the library's reader thread may call into it until the process ends.
  static tstream_process_main* main_processor = new tstream_process_main(&wakeup);
  // Starts the fix rates empty before the processor is announced and can be drained.
  fix_rates().clear();
  set_main_stream_processor(main_processor);
  // The processor is entered twice for two readers: as the main one for drain_main_processor, and
  // in the list whose active members stream_polling drains.
  stream_processors().add(main_processor);
  router_set_handler(stream_data_message, &drain_main_processor);
  action_timers().subscribe(kStreamPollingTimer, &stream_polling, kStreamPollingSubscriber, "Stream polling");
  // The switch is given the same function that was just subscribed to the timer, and hears of each
  // beat through note_beat.
  static stream_polling_switch_on_action_timers polling_switch(&action_timers, &stream_polling);
  polling_switch_in_use = &polling_switch;
  stream_processors().set_polling_switch(&polling_switch);
  // Comes after the router handler, the timer and the polling switch are in place, because from
  // here the reader thread may call in and its data needs someone to drain it.
  main_processor->register_stream_callbacks();

  static live_service service;
  device_links().live = &service;

  live_links().log = &csv_log();
  static csv_log_host_on_device_links log_host(map_window_checks());
  // The log gets its host before csv_log_start, so that starting it already finds the host in
  // place.
  csv_log().stream_log.set_host(&log_host);
  csv_log_start();
  register_window("Tlog_beacon_pos_form", [](QWidget* main) -> QWidget* {
    log_window = new log_settings_window(csv_log(), main);
    return log_window;
  });
  window_links().open_window["logh_item"] = [] {
    if (log_window) log_window->show_from_menu();
  };
  static live_startup startup;
  start_links().live = &startup;
  wire_log_player();
  // The main window is passed as a lambda, so main_form is asked when the lambda is called and not
  // during the wiring.
  press_stream_button_for_test(test_quit_after_ms(), [] { return static_cast<QWidget*>(main_form()); });
  // A received IMU fusion log (device file 135) goes to its window (73), created hidden.
  static imu_fusion_log_viewer_on_log_window imu_fusion_log;
  imu_fusion_log_link() = &imu_fusion_log;
  register_window("Timu_fusion_log_graph_form", [](QWidget* main) -> QWidget* {
    // The adapter is a static, so this lambda can reach it without a capture. Storing the window
    // in it is what connects a received log with the window that shows it.
    imu_fusion_log.window = new Timu_fusion_log_graph_form(main);
    return imu_fusion_log.window;
  });

  static live_map_messages messages(map_window_checks());
  live_links().messages = &messages;
  // Passes the functions and not their present results, so the adapter can find a map view or main
  // window made after this wiring. The robot window and capture adapters below get their windows
  // the same way.
  static live_readouts_on_map_view readouts(&current_map_view, &main_form);
  live_links().readouts = &readouts;
  static live_robot_window_on_robot_window robot_window(&robot_control_window);
  live_links().robot_window = &robot_window;
  static live_capture_controls_on_map_window capture(&map_window_form, &imu_3d_item);
  live_links().capture = &capture;
  static live_pack_windows_on_program_windows pack_windows;
  live_links().pack_windows = &pack_windows;
  static live_journal_on_device_journal journal;
  live_links().journal = &journal;
  static port_live_data_on_main_stream main_stream;
  port_connection_link().live = &main_stream;
  static stream_state_inputs_on_fw_update stream_inputs;
  stream_status().inputs = &stream_inputs;

  // A reference to the shared set, not a copy. Some slots listed here are not filled by this
  // function: map_files, for example, is set by wire_map_project.
  const live_link_set& l = live_links();
  register_link_slot(l.map);
  register_link_slot(l.messages);
  register_link_slot(l.log);
  register_link_slot(l.outputs);
  register_link_slot(l.journal);
  register_link_slot(l.reregistration);
  register_link_slot(l.readouts);
  register_link_slot(l.map_files);
  register_link_slot(l.oscilloscope_hold);
  register_link_slot(l.imu_log);
  register_link_slot(l.pack_windows);
  register_link_slot(stream_status().inputs);

  // The trackers' needs of the device list, the IMU log window and the track curves.
  static comeback_device_reads_on_device_list list_reads(&robots_list);
  comeback_reads() = &list_reads;
  // The relay's links are plugged before their slot is registered on the next line, as is done for
  // comeback_reads.
  relay().links = &program_relay_links();
  register_link_slot(relay().links);
  register_link_slot(reset_tracking().devices);
  register_link_slot(stream_diagnosis().devices);
  register_link_slot(comeback_reads());
}

}  // namespace vz
