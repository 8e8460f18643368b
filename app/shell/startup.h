// The program body: the fixed order in which the program initialises its services, takes
// an instance slot, reads its settings, agrees port ownership with the companion 3D
// viewer, creates every window once, wires windows and services together after creation,
// runs the message loop and closes down. The steps that belong to other parts are asked
// of them through the small interfaces below, one per part; until a part exists its link
// holds a named stand-in (shell_stand_ins.h) whose steps have nothing to do, and the
// steps keep their order whatever is plugged.
#pragma once

#include <string>

class QMainWindow;
class QWidget;

namespace vz {

class tstatus_bar;

// The start-up's own periphery: the splash, the earlier installation and the port
// hand-over with the companion 3D viewer.
class startup_shell_steps {
 public:
  // The start-up splash: shown after its creation and again on top after the main
  // window's; closed at the end of the set-up. Called with the splash window (null when
  // no part builds one).
  virtual void splash_show(QWidget* splash) = 0;
  virtual void splash_close(QWidget* splash) = 0;
  // Looks for an earlier installation's data (decides nothing the body relies on).
  virtual void installation_check() = 0;
  // Agrees port ownership with the companion 3D viewer; true when this program owns the
  // ports.
  virtual bool arbitrate_ports() = 0;
  virtual void release_ports() = 0;

 protected:
  ~startup_shell_steps() = default;
};

// The modem port connection manager.
class startup_port_steps {
 public:
  virtual void modem_link_start(QWidget* main_window) = 0;

 protected:
  ~startup_port_steps() = default;
};

// The device model: the device list, the device records and what hangs on them.
class startup_device_steps {
 public:
  virtual void device_model_start() = 0;
  virtual void fill_demo_modem() = 0;
  virtual void raw_distances_start() = 0;
  virtual void distance_table_handlers() = 0;
  virtual void imu_angle_lock_default() = 0;

 protected:
  ~startup_device_steps() = default;
};

// The parameter panels' module.
class startup_panel_steps {
 public:
  // The module draws into the main window's status bar.
  virtual void hand_status_bar(QMainWindow* main_window, tstatus_bar* status_bar) = 0;
  virtual void symb_processors_init() = 0;

 protected:
  ~startup_panel_steps() = default;
};

// The map window and the map data.
class startup_map_steps {
 public:
  virtual void map_post_init_1() = 0;  // reports another running copy
  virtual void map_post_init_2() = 0;
  virtual void apply_saved_map_view() = 0;
  virtual void bind_user_input() = 0;
  virtual void floors_start() = 0;  // creates the floors list and the floor window's view
  virtual void place_map_pages() = 0;  // submaps page, maps page, zone list panel
  virtual bool floors_exist() = 0;
  virtual void floors_store() = 0;

 protected:
  ~startup_map_steps() = default;
};

// Stream processing, its logs and the data outputs.
class startup_live_steps {
 public:
  virtual void load_tls() = 0;  // the HTTP client's TLS library
  // The network parameters, modems-over-UDP, REST and MQTT windows, in this order.
  virtual void outputs_post_init() = 0;
  virtual void register_stream_callbacks() = 0;
  virtual void debug_regs_log_close() = 0;
  virtual void stream_logs_close() = 0;
  virtual void network_settings_store() = 0;

 protected:
  ~startup_live_steps() = default;
};

// The side windows: the oscilloscope and the test benches.
class startup_side_window_steps {
 public:
  virtual void prepare_oscilloscope_picture() = 0;
  virtual void close_test_benches() = 0;

 protected:
  ~startup_side_window_steps() = default;
};

// Every link holds an object: the stand-in until the wiring plugs the part's own.
struct startup_links {
  startup_links();

  startup_shell_steps* shell;
  startup_port_steps* ports;
  startup_device_steps* devices;
  startup_panel_steps* panels;
  startup_map_steps* map;
  startup_live_steps* live;
  startup_side_window_steps* side_windows;
};
startup_links& start_links();

// The program-wide initialisation, module by module, and the wiring of the hooks the
// shell's own modules leave for each other. Runs once, before the program body.
void program_modules_init();

// The whole program; answers the exit code. wire_areas plugs the areas into each other
// once the application object exists, before any window is made. An argument that starts
// with '-' is refused with a one-line usage on standard error (exit code 2).
int run_program(int argc, char** argv, void (*wire_areas)());

// The main window's close request: asks while a firmware update runs and while the map
// holds changes not applied; true when closing may go on.
bool main_close_query();
// The main window's close: stops the heartbeat, releases the ports, closes the logs,
// stores what must be stored and writes the settings file.
void main_close();

// The serial port named by the first command-line argument, kept for the connection
// manager, which opens it instead of searching; empty when none was given.
const std::string& startup_port_argument();
void set_startup_port_argument(const std::string& port);

// Numbers are written and read with '.' from here on, whatever the desktop's regional
// settings say (the toolkit takes the C library's locale from the environment when it
// starts).
void fix_number_format();

// Whether the port hand-over left this program the owner of the ports at start-up.
bool ports_owned_at_start();

// For tests of the whole program only: VODUDODUZ_TEST_QUIT_MS=n closes the main window
// n ms after start-up finished, through the normal close; on exit the program then
// prints one "vodudoduz test run:" line to standard error (windows created, whether the
// main window was maximised, dialogs shown before start-up enabled them, the status
// bar's connection text at close). 0 when unset.
int test_quit_after_ms();

// For tests that drive the whole program in their own process only: called once from the
// message loop right after start-up finished, with the main window, which it closes
// through the normal close when done. Null (the default) in the program.
using after_startup_fn = void (*)(QMainWindow* main_window);
void set_after_startup(after_startup_fn fn);

}  // namespace vz
