/*
 * Carries the process from its command line to its exit code, and holds the question and the
 * clean-up that go with closing the main window. run_program prepares the modules, the application
 * object and the settings, builds the windows, passes them through post_creation_setup and then
 * enters the message loop. Steps owned by other areas are called through the single startup_links
 * object behind start_links, so wire_areas has to plug its pointers before the first step is asked
 * for. Global flags for dialogs, running and closing mark the phase, so where they are set in the
 * sequence matters.
 */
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
#include "base/util/program_folder.h"
#include "base/util/replace_file.h"
#include "base/queue/async_queue_db.h"
#include "base/queue/exchange_worker.h"
#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "app/shell/application.h"
#include "base/state/stand_ins.h"
#include "app/shell/close_signals.h"
#include "app/shell/gui_heartbeat.h"
#include "app/shell/instance_slots.h"
#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_hooks.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "base/settings/settings_writer.h"
#include "app/shell/shell_services.h"
#include "app/shell/status_bar.h"
#include "app/shell/window_registry.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/screen_fit.h"
#include "base/util/message_dlg.h"
#include "base/util/switches.h"
#include "tessaro.h"

namespace vz {

namespace {

// run_program fills this before it calls wire_areas, so the wiring can already read it.
std::string g_port_argument;
// Reads true until run_program stores the answer of arbitrate_ports.
bool g_owns_ports = true;
// Set this before run_program: a non-null value also keeps pinger_start from being called.
after_startup_fn g_after_startup = nullptr;

// The library's interface version, looked up by name so that a library without the
// export reads as a mismatch instead of stopping the program.
bool query_library_api(int32_t values[4]) {
  using api_fn = uint8_t (*)(int32_t*);
  auto fn = reinterpret_cast<api_fn>(dlsym(RTLD_DEFAULT, "kv_api_version"));
  // A failed lookup ends the test before the call, and a return value other than 1 counts as a
  // failure too.
  return fn && fn(values) == 1;
}

// Dialogs that open before start-up enabled them, counted for the test-run report.
class dialog_watch : public QObject {
 public:
  explicit dialog_watch(QObject* parent) : QObject(parent) {}
  int early = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !dialogs_enabled()) {
      auto* w = qobject_cast<QWidget*>(watched);
      // Only top-level windows count, and of those only dialogs or modal ones. A dialog shown
      // twice counts twice.
      if (w && w->isWindow() && (qobject_cast<QDialog*>(w) || w->isModal())) ++early;
    }
    // False lets the event travel on to its receiver; the watch only counts.
    return false;
  }
};

// Opens at most one window. The casts are tried in order, so a profile that fits two of the types
// gets the first one's window, and a profile that fits none opens nothing.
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

// Needs the settings loaded and all windows created, since its steps work on both. Dialogs are
// enabled only late in the sequence, and the running flag is raised last, after the main window is
// shown.
void post_creation_setup(Tmainform* main, QWidget* splash) {
  const startup_links& l = start_links();
  l.live->load_tls();
  l.map->map_post_init_1();
  apply_language();
  l.devices->device_model_start();
  set_parameter_panel_visible(true);
  l.map->map_post_init_2();
  l.live->outputs_post_init();
  main->mainmenu()->item("extrapolate_rovik_item")->setChecked(gparams().extrapolation_rovik != 0);
  l.map->apply_saved_map_view();
  l.map->bind_user_input();
  l.map->floors_start();
  l.live->register_stream_callbacks();
  l.panels->symb_processors_init();
  l.map->place_map_pages();
  l.devices->fill_demo_modem();
  // Delivers what the steps above have queued while dialogs are still disabled. A close signal
  // handled here is only noted, because run_program has not set its main_window pointer yet.
  QCoreApplication::processEvents();
  refresh_parameter_panels();
  open_profile_window();
  set_dialogs_enabled(true);
  init_robot_first_start_test();
  apply_interface_mode(get_interface_mode());
  l.devices->raw_distances_start();
  l.ports->modem_link_start(main);
  l.side_windows->prepare_oscilloscope_picture();
  l.devices->distance_table_handlers();
  l.devices->imu_angle_lock_default();
  // Replaces the fixed name that run_program gave before the application object existed.
  QCoreApplication::setApplicationName(QString::fromStdString(current_profile().window_caption()));
  l.shell->splash_close(splash);
  main->show();
  main->raise();
  main->activateWindow();
  set_app_running(true);
}

}  // namespace

// Covers three separate sources of number formats: the C functions, C++ streams and Qt. Streams
// and QLocale objects made earlier keep the locale they have. Making the classic locale global
// also resets the other C locale categories to "C", not just the numeric one.
void fix_number_format() {
  std::setlocale(LC_NUMERIC, "C");
  std::locale::global(std::locale::classic());
  QLocale::setDefault(QLocale::c());
}

// The object is built on the first call and shared by reference, so pointers plugged by the wiring
// are the ones run_program and main_close use.
startup_links& start_links() {
  static startup_links links;
  return links;
}

const std::string& startup_port_argument() { return g_port_argument; }
void set_startup_port_argument(const std::string& port) { g_port_argument = port; }
bool ports_owned_at_start() { return g_owns_ports; }
void set_after_startup(after_startup_fn fn) { g_after_startup = fn; }

// Text that is not a number gives 0 and a negative number is raised to 0, so both behave like an
// unset variable; "250" gives 250.
int test_quit_after_ms() {
  const char* v = std::getenv("VODUDODUZ_TEST_QUIT_MS");
  return v ? std::max(0, std::atoi(v)) : 0;
}

void program_modules_init() {
  static bool done = false;
  // A second call must not get past here, or the timers would receive the same subscribers again.
  if (done) return;
  done = true;
  init_shell_services(&query_library_api);
  set_global_params_defaults();

  // The shell's own modules reach each other through these hooks.
  main_status_queue_size_hook() = &call_show_status_number;
  dialogs_enabled_source() = &dialogs_enabled;
  timer_overrides_hook() = [](const std::array<int32_t, kActionTimerCount>& intervals,
                              const std::array<int32_t, kTimerSubscriberCount>& subscribers) {
    std::vector<timer_override> i, s;
    // The arrays count from 0 and the overrides from 1: intervals[0] becomes the entry numbered 1.
    for (int n = 0; n < kActionTimerCount; ++n) i.push_back({n + 1, intervals[size_t(n)]});
    for (int n = 0; n < kTimerSubscriberCount; ++n) s.push_back({n + 1, subscribers[size_t(n)]});
    apply_timer_overrides(action_timers(), i, s);
  };

  auto& timers = action_timers();
  // The number is given twice, once directly and once to look up the name; keep each pair equal.
  timers.subscribe(1, &interface_mode_monitor, 4, timer_subscriber_name(4));
  timers.subscribe(1, &async_queue_check, 6, timer_subscriber_name(6));
  timers.subscribe(2, &async_queue_size_check, 12, timer_subscriber_name(12));
  edit_wrappers_init();
  main_window_subscribers_init();
}

// Up to two questions can follow each other: agreeing to close during a firmware update still
// leads to the one about map changes. An answer other than yes keeps the program open. The map
// build state is saved only once closing is allowed, so a refused close does not touch it.
bool main_close_query() {
  const auto& links = window_links();
  bool allowed = true;
  if (links.firmware->busy()) {
    allowed = message_dlg("A FIRMWARE UPDATE IS IN PROGRESS.\n\nClosing the Vodudoduz now can leave the device "
                          "half-written and unreachable.\nWait until the update reports a result.\n\nClose anyway?",
                          dlg_warning, btn_yes | btn_no) == res_yes;
    if (!allowed) return false;
  }
  if (links.map_data->map_changed())
    allowed = message_dlg("Changes not applied. Are you sure you want to close?", dlg_confirmation,
                          btn_yes | btn_no) == res_yes;
  if (allowed && links.side_windows->auto_map_build_shown())
    links.side_windows->auto_map_build_save_state("Tsimulate_map_form");
  return allowed;
}

// The settings file is written after the floors and network settings have been stored, and the
// closing is logged last. The floors are stored only if they were ever created.
void main_close() {
  const startup_links& l = start_links();
  gui_heartbeat_stop();
  l.shell->release_ports();
  l.side_windows->close_test_benches();
  set_app_closing(true);
  port_connection_finish();
  l.live->debug_regs_log_close();
  write_err_traffic_stop();
  l.live->stream_logs_close();
  if (l.map->floors_exist()) l.map->floors_store();
  l.live->network_settings_store();
  write_settings_file();
  events_logger().log_program_closed();
}

int run_program(int argc, char** argv, void (*wire_areas)()) {
  // The only argument is a port name; one that looks like an option is never opened.
  for (int i = 1; i < argc; ++i) {
    // All arguments are checked before anything is initialised, so a refusal leaves nothing to
    // undo. An option is refused even behind a valid port name.
    if (argv[i][0] != '-') continue;
    std::fprintf(stderr, "usage: vodudoduz [PORT]   (PORT: the modem's serial port, e.g. /dev/ttyACM0)\n");
    return 2;
  }
  // The library's own files (traffic log, stream diagnostics) go where the program's do.
  set_host_program_folder(exe_folder().c_str());
  program_modules_init();
  set_app_running(false);
  set_app_closing(false);

  QApplication::setApplicationName("Vodudoduz");
  tvodudoduz_application app(argc, argv);
  keep_windows_on_screen(&app);
  // Device exchanges run off the GUI thread for as long as the application lives.
  exchange_worker exchanges;
  const QStringList args = QCoreApplication::arguments();
  if (args.size() > 1) set_startup_port_argument(args.at(1).toStdString());
  if (wire_areas) wire_areas();
  // A close signal before the main window exists is kept for the moment it does.
  Tmainform* main_window = nullptr;
  bool close_signalled = false;
  bool closing = false;
  close_on_signals(&app, [&] {
    if (!main_window) {
      close_signalled = true;
      return;
    }
    if (closing) return;  // the close in progress (or its question) answers this one too
    closing = true;
    main_window->close();
    // Cleared again so that, after the user refuses to close, a later signal can ask once more.
    closing = false;
  });
  dialog_watch* watch = nullptr;
  const int quit_after = test_quit_after_ms();
  if (quit_after > 0) {
    // Owned by the application object, so its count can still be read after the message loop ends.
    watch = new dialog_watch(&app);
    app.installEventFilter(watch);
  }

  take_instance_slot();
  // A test run reaches nothing beyond the loopback: it never pings the public host.
  if (quit_after <= 0 && !g_after_startup) pinger_start();
  std::srand(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));

  const startup_links& l = start_links();
  QWidget* splash = create_window("Tpreload_form", nullptr);
  l.shell->splash_show(splash);

  tmp_folder();  // a missing "tmp" marks the installation's first start
  l.shell->installation_check();
  load_global_params(first_run());
  check_program_folder_writable();
  g_owns_ports = l.shell->arbitrate_ports();
  fix_number_format();

  Tmainform main;
  main.set_quit_on_close(true);
  fit_client_area(&main);
  l.shell->splash_show(splash);

  QElapsedTimer creation;
  creation.start();
  create_window("Tabout_form", &main);
  l.panels->hand_status_bar(&main, main.statusbar_main());
  create_registered_windows(&main);
  const qint64 creation_ms = creation.elapsed();  // handed on, used by nobody
  (void)creation_ms;

  post_creation_setup(&main, splash);
  // Every link the areas plugged, or left standing in, exists now: the ones still served by
  // a stand-in are named once in the events log.
  log_stand_ins();
  // The delay counts from the end of the set-up, and the timer can fire only once the message loop
  // runs.
  if (quit_after > 0) QTimer::singleShot(quit_after, &main, [&main] { main.close(); });
  if (g_after_startup) QTimer::singleShot(0, &main, [&main] { g_after_startup(&main); });
  // From here a signal closes the window directly. One noted earlier is served by the zero timer
  // below, inside the message loop, because a quit requested before exec would have no effect.
  main_window = &main;
  if (close_signalled) QTimer::singleShot(0, &main, [&main] { main.close(); });

  const int rc = app.exec();
  // The settings written last are on the disk before the program ends.
  settle_file_flushes();
  // A signal arriving from now on is only noted, as the window is about to be destroyed.
  main_window = nullptr;
  set_app_running(false);
  if (watch) {
    std::fprintf(stderr, "vodudoduz test run: windows_created=%d maximised=%d dialogs_before_setup=%d connection=\"%s\"\n",
                 windows_created_total(), main.start_maximised() && main.isMaximized() ? 1 : 0, watch->early,
                 main.statusbar_main()->panel_text(0).toStdString().c_str());
  }
  return rc;
}

}  // namespace vz
