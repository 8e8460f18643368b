#include "app/shell/startup.h"

#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>

#include "base/logs/events_log.h"
#include "app/tools/pinger.h"
#include "base/settings/global_params.h"
#include "base/timers/action_timers.h"
#include "base/queue/async_queue_db.h"
#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "app/shell/gui_heartbeat.h"
#include "app/shell/instance_slots.h"
#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_hooks.h"
#include "app/shell/main_window_links.h"
#include "app/shell/modifier_keys.h"
#include "app/shell/port_connection.h"
#include "base/settings/settings_writer.h"
#include "app/shell/shell_services.h"
#include "app/shell/status_bar.h"
#include "app/shell/window_registry.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "app/widgets/edit_wrappers.h"
#include "base/util/message_dlg.h"
#include "base/util/switches.h"
#include "tessaro.h"

namespace vz {

namespace {

std::string g_port_argument;
bool g_owns_ports = true;

// The library's interface version, looked up by name so that a library without the
// export reads as a mismatch instead of stopping the program.
bool query_library_api(int32_t values[4]) {
  using api_fn = uint8_t (*)(int32_t*);
  auto fn = reinterpret_cast<api_fn>(dlsym(RTLD_DEFAULT, "kv_api_version"));
  return fn && fn(values) == 1;
}

void run_step(const std::function<void()>& step) {
  if (step) step();
}

// Dialogs that open before start-up enabled them, counted for the test-run report.
class dialog_watch : public QObject {
 public:
  explicit dialog_watch(QObject* parent) : QObject(parent) {}
  int early = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !dialogs_enabled()) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w->isWindow() && (qobject_cast<QDialog*>(w) || w->isModal())) ++early;
    }
    return false;
  }
};

void open_profile_window() {
  const tvodudoduz_profile& profile = current_profile();
  if (dynamic_cast<const tvodudoduz_profile_kubrel2*>(&profile)) {
    open_window_of("menu_robot_odo_item");
  } else if (dynamic_cast<const tvodudoduz_profile_berr*>(&profile)) {
    open_window_of("menu_radio_test_berr_item");
  } else if (dynamic_cast<const tvodudoduz_profile_radio_test*>(&profile)) {
    open_window_of("menu_radio_test_item");
  }
}

void post_creation_setup(Tmainform* main, QWidget* splash) {
  const startup_links& l = start_links();
  run_step(l.load_tls);
  run_step(l.map_post_init_1);
  apply_language();
  run_step(l.device_model_start);
  set_parameter_panel_visible(true);
  run_step(l.map_post_init_2);
  run_step(l.outputs_post_init);
  main->mainmenu()->item("extrapolate_rovik_item")->setChecked(gparams().extrapolation_rovik != 0);
  run_step(l.apply_saved_map_view);
  run_step(l.bind_user_input);
  run_step(l.floors_start);
  run_step(l.register_stream_callbacks);
  run_step(l.symb_processors_init);
  run_step(l.place_map_pages);
  run_step(l.fill_demo_modem);
  QCoreApplication::processEvents();
  const auto& links = window_links();
  if (link_or(links.symb_processors_exist) && links.symb_processors_refresh) links.symb_processors_refresh(true);
  open_profile_window();
  set_dialogs_enabled(true);
  init_robot_first_start_test();
  apply_interface_mode(get_interface_mode());
  run_step(l.raw_distances_start);
  if (l.modem_link_start) l.modem_link_start(main);
  run_step(l.prepare_oscilloscope_picture);
  run_step(l.distance_table_handlers);
  run_step(l.imu_angle_lock_default);
  QCoreApplication::setApplicationName(QString::fromStdString(current_profile().window_caption()));
  if (l.splash_close) l.splash_close(splash);
  main->show();
  main->raise();
  main->activateWindow();
  set_app_running(true);
}

}  // namespace

void fix_number_format() {
  std::setlocale(LC_NUMERIC, "C");
  std::locale::global(std::locale::classic());
  QLocale::setDefault(QLocale::c());
}

startup_links& start_links() {
  static startup_links links;
  return links;
}

const std::string& startup_port_argument() { return g_port_argument; }
void set_startup_port_argument(const std::string& port) { g_port_argument = port; }
bool ports_owned_at_start() { return g_owns_ports; }

int test_quit_after_ms() {
  const char* v = std::getenv("VODUDODUZ_TEST_QUIT_MS");
  return v ? std::max(0, std::atoi(v)) : 0;
}

void program_modules_init() {
  static bool done = false;
  if (done) return;
  done = true;
  init_shell_services(&query_library_api);
  set_global_params_defaults();

  // The shell's own modules reach each other through these slots.
  auto& sw = switches_links();
  sw.ctrl_pressed = &ctrl_pressed;
  sw.interface_mode = &get_interface_mode;
  sw.store_interface_mode = [](int m) { set_interface_mode_value(m); };
  sw.main_window_mode = [](int) { call_apply_mode_to_menu(); };
  sw.menu_refresh = &call_refresh_menu_visibility;
  sw.devices_refresh = [] { run_mode_refresh_hook(mode_refresh_slot::devices); };
  for (int i = 0; i < 6; ++i)
    sw.window_refresh[size_t(i)] = [i] { run_mode_refresh_hook(mode_refresh_slot(i + 1)); };
  auto& hooks = window_hooks();
  hooks.hook_set_interface_mode = &advanced_mode_toggle;
  for (int i = 0; i < kFolderHookCount; ++i) hooks.hook_open_folder[size_t(i)] = [i](QWidget*) { open_menu_folder(i); };
  main_status_queue_size_hook() = &call_show_status_number;
  dialogs_enabled_source() = &dialogs_enabled;
  timer_overrides_hook() = [](const std::array<int32_t, kActionTimerCount>& intervals,
                              const std::array<int32_t, kTimerSubscriberCount>& subscribers) {
    std::vector<timer_override> i, s;
    for (int n = 0; n < kActionTimerCount; ++n) i.push_back({n + 1, intervals[size_t(n)]});
    for (int n = 0; n < kTimerSubscriberCount; ++n) s.push_back({n + 1, subscribers[size_t(n)]});
    apply_timer_overrides(action_timers(), i, s);
  };

  auto& timers = action_timers();
  timers.subscribe(1, &interface_mode_monitor, 4, timer_subscriber_name(4));
  timers.subscribe(1, &async_queue_check, 6, timer_subscriber_name(6));
  timers.subscribe(2, &async_queue_size_check, 12, timer_subscriber_name(12));
  edit_wrappers_init();
  main_window_subscribers_init();
}

bool main_close_query() {
  const auto& links = window_links();
  bool allowed = true;
  if (link_or(links.fw_update_busy)) {
    allowed = message_dlg("A FIRMWARE UPDATE IS IN PROGRESS.\n\nClosing the Vodudoduz now can leave the device "
                          "half-written and unreachable.\nWait until the update reports a result.\n\nClose anyway?",
                          dlg_warning, btn_yes | btn_no) == res_yes;
    if (!allowed) return false;
  }
  if (link_or(links.map_changed))
    allowed = message_dlg("Changes not applied. Are you sure you want to close?", dlg_confirmation,
                          btn_yes | btn_no) == res_yes;
  if (allowed && link_or(links.auto_map_build_shown) && links.auto_map_build_save_state)
    links.auto_map_build_save_state("Tsimulate_map_form");
  return allowed;
}

void main_close() {
  const startup_links& l = start_links();
  gui_heartbeat_stop();
  run_step(l.release_ports);
  run_step(l.close_test_benches);
  set_app_closing(true);
  port_connection_finish();
  run_step(l.debug_regs_log_close);
  write_err_traffic_stop();
  run_step(l.stream_logs_close);
  if (link_or(l.floors_exist)) run_step(l.floors_store);
  run_step(l.network_settings_store);
  write_settings_file();
  events_logger().log_program_closed();
}

int run_program(int argc, char** argv, void (*wire_areas)()) {
  // The only argument is a port name; one that looks like an option is never opened.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    std::fprintf(stderr, "usage: vodudoduz [PORT]   (PORT: the modem's serial port, e.g. /dev/ttyACM0)\n");
    return 2;
  }
  program_modules_init();
  set_app_running(false);
  set_app_closing(false);

  QApplication::setApplicationName("Vodudoduz");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() > 1) set_startup_port_argument(args.at(1).toStdString());
  if (wire_areas) wire_areas();
  dialog_watch* watch = nullptr;
  const int quit_after = test_quit_after_ms();
  if (quit_after > 0) {
    watch = new dialog_watch(&app);
    app.installEventFilter(watch);
  }

  take_instance_slot();
  // A test run reaches nothing beyond the loopback: it never pings the public host.
  if (quit_after <= 0) pinger_start();
  std::srand(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));

  const startup_links& l = start_links();
  QWidget* splash = create_window("Tpreload_form", nullptr);
  if (l.splash_show) l.splash_show(splash);

  tmp_folder();  // a missing "tmp" marks the installation's first start
  run_step(l.installation_check);
  load_global_params(first_run());
  check_program_folder_writable();
  g_owns_ports = l.arbitrate_ports ? l.arbitrate_ports() : true;
  fix_number_format();

  Tmainform main;
  main.set_quit_on_close(true);
  fit_client_area(&main);
  if (l.splash_show) l.splash_show(splash);

  QElapsedTimer creation;
  creation.start();
  create_window("Tabout_form", &main);
  if (l.hand_status_bar) l.hand_status_bar(&main, main.statusbar_main());
  create_registered_windows(&main);
  const qint64 creation_ms = creation.elapsed();  // handed on, used by nobody
  (void)creation_ms;

  post_creation_setup(&main, splash);
  if (quit_after > 0) QTimer::singleShot(quit_after, &main, [&main] { main.close(); });

  const int rc = app.exec();
  set_app_running(false);
  if (watch) {
    std::fprintf(stderr, "vodudoduz test run: windows_created=%d maximised=%d dialogs_before_setup=%d connection=\"%s\"\n",
                 windows_created_total(), main.start_maximised() && main.isMaximized() ? 1 : 0, watch->early,
                 main.statusbar_main()->panel_text(0).toStdString().c_str());
  }
  return rc;
}

}  // namespace vz
