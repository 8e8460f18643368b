// The IMU log's post-processing on live data's real-time player.
#pragma once

#include <cstdint>
#include <vector>

#include "diagnostics/imupp/imupp_links.h"

namespace vz {

// The real-time player in its post-processing mode: the program-wide switches are on only
// for the length of one smoothing, so the live use of the players is unaffected.
class imupp_post_player_on_realtime_player final : public imupp_post_player {
 public:
  void begin() override;
  void add_output_time(int64_t t) override;
  // Nothing in the player reads it yet; kept for the window's display.
  void set_secondary_fix_ratio(int32_t ratio) override { ratio_ = ratio; }
  void add_point(int32_t address, float x, float y, float z, int64_t t) override;
  std::vector<imupp_smoothed_point> output(int32_t address) override;
  void end() override;

 private:
  int32_t ratio_ = 0;
};

}  // namespace vz
