// The map-build assistant's model: the one instance that holds the window's build state, the
// clusters, the progress tree, the conversion to the map and the merged result. It lives as
// long as the program once made; the predicates and feeds below reach it and answer "no"
// (or do nothing) while it does not exist, so the device rows, the map and the live data
// can ask at any time. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "map/assistant/abm_clusters.h"
#include "map/assistant/abm_progress.h"
#include "map/assistant/abm_solver.h"
#include "map/assistant/assistant_links.h"
#include "map/assistant/map_conversion.h"
#include "map/assistant/abm_window_state.h"
#include "tessaro.h"

namespace vz {

class tabm_assistant {
 public:
  tabm_assistant();
  tabm_assistant(const tabm_assistant&) = delete;
  tabm_assistant& operator=(const tabm_assistant&) = delete;

  abm_links links;
  abm_window_state window;
  tabm_beacons_clusters clusters;
  abm_progress_tree tree;
  tsimulate_map_conversion conversion;
  tauto_build_map_merged merged;
  tabm_solver solver{clusters, conversion};

  // The window closed: the located track leaves the map.
  void form_closed();
};

// The program's one assistant; none until made.
tabm_assistant* abm_assistant();
tabm_assistant& make_abm_assistant();
// Tests start afresh.
void drop_abm_assistant();

bool auto_map_build_running();
bool auto_map_build_visible();
bool auto_map_build_open();
// Visible and in the beacon set-up steps (1 and 2).
bool auto_map_build_in_setup();
bool modem_auto_build_map_enabled();
void auto_map_build_set_beacon_height(int32_t address, double z);
void auto_map_build_close_query();
// Every raw-distances packet / IMU-fusion packet of the stream, on the GUI thread.
void auto_map_build_feed_distances(const raw_distances& packet);
void auto_map_build_feed_position(const processed_imu& packet);
// The device-mode value that a device record's mode block carries while the assistant is open.
constexpr int32_t auto_map_build_device_mode_parameter() { return 30; }
// The beacon is some cluster's reference beacon while the assistant is shown.
bool auto_map_build_reference_beacon(int32_t address);

}  // namespace vz
