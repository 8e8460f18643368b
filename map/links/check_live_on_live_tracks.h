// What the system check asks of the live data and the map: the tracks of mobile beacons
// (fresh fixes, a track cleared from the map's ultrasound paths, the heading of the map
// item started again), the modem's clock offset, and the two supervisors that share the
// check's tick (the device-reset tracking and the rovik stream-channel diagnosis, run here
// only). The map view is looked up at every call: the checks run before it is made.
#pragma once

#include "devices/checks/check_links.h"

namespace vz {

class trobot_map_view;

class check_live_on_live_tracks final : public check_live {
 public:
  explicit check_live_on_live_tracks(trobot_map_view* (*view)()) : view_(view) {}
  bool map_view_exists() override;
  bool gui_stalled_recently() override;
  bool track_fix_fresh(int32_t address) override;
  // The address's dots leave the ultrasound tracks; the odometry and inertial tracks keep theirs.
  void clear_track(int32_t address) override;
  // The item of the address (made when missing; addresses 0 to 255) waits for a new heading.
  void restart_heading(int32_t address) override;
  bool time_sync_valid() override;
  double time_sync_offset_ms() override;
  void time_sync_mark_clock_written() override;
  void run_supervisors() override;

 private:
  trobot_map_view* (*view_)();
};

}  // namespace vz
