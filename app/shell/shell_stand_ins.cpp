/*
 * Gives the pointers of both link structs an object at construction, so callers can go through
 * them without a null test before the wiring replaces them.
 */
#include "app/shell/shell_stand_ins.h"

namespace vz {

main_window_links::main_window_links()
    : connection(&shared_stand_in<connection_stand_in>()),
      devices(&shared_stand_in<device_list_view_stand_in>()),
      panels(&shared_stand_in<parameter_panels_stand_in>()),
      map(&shared_stand_in<map_window_stand_in>()),
      map_data(&shared_stand_in<map_data_view_stand_in>()),
      side_windows(&shared_stand_in<side_windows_stand_in>()),
      imu_windows(&shared_stand_in<imu_windows_stand_in>()),
      live(&shared_stand_in<live_data_stand_in>()),
      firmware(&shared_stand_in<firmware_update_stand_in>()),
      bench_lock(&shared_stand_in<bench_lock_stand_in>()),
      handover(&shared_stand_in<port_handover_stand_in>()),
      ports(&shared_stand_in<modem_port_menu_stand_in>()) {}

// The names ports, devices, panels, map, live and side_windows occur in both structs but stand for
// different interfaces, so replacing one in the main window's links leaves the start-up's link as
// it was.
startup_links::startup_links()
    : shell(&shared_stand_in<startup_shell_stand_in>()),
      ports(&shared_stand_in<startup_port_stand_in>()),
      devices(&shared_stand_in<startup_device_stand_in>()),
      panels(&shared_stand_in<startup_panel_stand_in>()),
      map(&shared_stand_in<startup_map_stand_in>()),
      live(&shared_stand_in<startup_live_stand_in>()),
      side_windows(&shared_stand_in<startup_side_window_stand_in>()) {}

}  // namespace vz
