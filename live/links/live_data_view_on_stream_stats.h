// The stream figures the main window's status bar shows: the mobile beacons' stream rate,
// the fix-rate summary, the modem's clock and the stream timing text, read from the live
// data's statistics at every call; and the UDP position server's port, from the data
// outputs when they exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/main_window_links.h"

namespace vz {

class live_data_view_on_stream_stats : public live_data_view {
 public:
  // The mobile beacons' frame rate while a mobile beacon is heard and the frame grid was
  // measured from 8 intervals or more; else 0.
  double rovik_stream_rate_hz() override;
  fix_rate_summary fix_rates() override;
  std::optional<int64_t> modem_clock_now_ms() override;
  std::string stream_timing_text() override;
  int32_t udp_position_server_port() override { return -1; }
  bool rovik_positions_streaming() override;
};

}  // namespace vz
