/*
 * Runs one smoothing at a time on the shared IMU player. begin() empties the player and turns the
 * timestamps mode on, the output times and points are then added, output() reads the stream of an
 * address, and end() turns the mode off.
 */
#include "diagnostics/links/imupp_post_player_on_realtime_player.h"

#include "live/realtime/realtime_player.h"

namespace vz {

void imupp_post_player_on_realtime_player::begin() {
  rtp_player_imu().clear();
  rtp_control_state& c = rtp_control();
  c.no_jitter = true;
  c.timestamps.clear();
  // Reset along with the emptied list, so that nothing of an earlier run's progress carries over.
  c.next_timestamp = 0;
  c.timestamps_mode = true;
  ratio_ = 0;
}

void imupp_post_player_on_realtime_player::add_output_time(int64_t t) { rtp_control().timestamps.push_back(t); }

void imupp_post_player_on_realtime_player::add_point(int32_t address, float x, float y, float z, int64_t t) {
  bool ok = false;
  rtp_player_imu().add_point_by_mode(address, x, y, z, t, kRtpModeImuSmoothed, 0, ok);
}

std::vector<imupp_smoothed_point> imupp_post_player_on_realtime_player::output(int32_t address) {
  std::vector<imupp_smoothed_point> out;
  // An address without a stream in the player gives an empty vector.
  if (const trealtime_player_stream* s = rtp_player_imu().find_stream(address))
    for (const trealtime_player_log_item& p : s->output()) out.push_back({p.time, {p.x, p.y, p.z}});
  return out;
}

void imupp_post_player_on_realtime_player::end() {
  rtp_control_state& c = rtp_control();
  c.timestamps.clear();
  c.timestamps_mode = false;
}

}  // namespace vz
