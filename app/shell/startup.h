// The program body: the fixed order in which the program initialises its services, takes
// an instance slot, reads its settings, agrees port ownership with the companion 3D
// viewer, creates every window once, wires windows and services together after creation,
// runs the message loop and closes down. The parts whose windows and services come later
// fill the slots of `start_links`; an empty slot is a step that has nothing to do yet.
#pragma once

#include <functional>
#include <string>

class QMainWindow;
class QWidget;

namespace vz {

class tstatus_bar;

struct startup_links {
  // ---- Program body ----
  // Looks for an earlier installation's data (decides nothing the body relies on).
  std::function<void()> installation_check;
  // Agrees port ownership with the companion 3D viewer; true when this program owns the
  // ports. Until the hand-over exists this program always does.
  std::function<bool()> arbitrate_ports;
  std::function<void()> release_ports;
  // The start-up splash: shown after its creation and again on top after the main
  // window's; closed at the end of the set-up. Called with the splash window (null when
  // no part builds one).
  std::function<void(QWidget* splash)> splash_show;
  std::function<void(QWidget* splash)> splash_close;
  // The parameter panel's module draws into the main window's status bar.
  std::function<void(QMainWindow* main_window, tstatus_bar* status_bar)> hand_status_bar;

  // ---- Post-creation set-up, in the order the set-up runs them ----
  std::function<void()> load_tls;
  std::function<void()> map_post_init_1;  // reports another running copy
  std::function<void()> device_model_start;
  std::function<void()> map_post_init_2;
  // The network parameters, modems-over-UDP, REST and MQTT windows, in this order.
  std::function<void()> outputs_post_init;
  std::function<void()> apply_saved_map_view;
  std::function<void()> bind_user_input;
  std::function<void()> floors_start;  // creates the floors list and the floor window's view
  std::function<void()> register_stream_callbacks;
  std::function<void()> symb_processors_init;
  std::function<void()> place_map_pages;  // submaps page, maps page, zone list panel
  std::function<void()> fill_demo_modem;
  std::function<void()> raw_distances_start;
  std::function<void(QWidget* main_window)> modem_link_start;
  std::function<void()> prepare_oscilloscope_picture;
  std::function<void()> distance_table_handlers;
  std::function<void()> imu_angle_lock_default;

  // ---- Close ----
  std::function<void()> close_test_benches;
  std::function<void()> debug_regs_log_close;
  std::function<void()> stream_logs_close;
  std::function<bool()> floors_exist;
  std::function<void()> floors_store;
  std::function<void()> network_settings_store;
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

}  // namespace vz
