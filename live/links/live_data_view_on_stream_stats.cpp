#include "live/links/live_data_view_on_stream_stats.h"

#include "live/stream/fix_rate.h"
#include "live/stream/stream_state.h"
#include "live/stream/time_sync.h"

namespace vz {

double live_data_view_on_stream_stats::rovik_stream_rate_hz() { return vz::rovik_stream_rate_hz(); }

fix_rate_summary live_data_view_on_stream_stats::fix_rates() {
  trate_result own, fusion;
  const int32_t address = vz::fix_rates().rovik_fix_rates(own, fusion);
  std::string text = vz::fix_rates().rovik_rate_text();
  // No own fix ever came, yet the modem's positions of the mobile beacons do: "no data"
  // would deny a stream the map is drawing.
  if (address < 0 && vz::rovik_positions_streaming())
    text = "Rovik rate: no own fixes, modem positions used";
  return {.text = text, .has_result = own.valid, .rate_hz = own.rate};
}

bool live_data_view_on_stream_stats::rovik_positions_streaming() { return vz::rovik_positions_streaming(); }

std::optional<int64_t> live_data_view_on_stream_stats::modem_clock_now_ms() {
  int64_t ms = 0;
  if (!time_sync().modem_clock_now_ms(ms)) return std::nullopt;
  return ms;
}

std::string live_data_view_on_stream_stats::stream_timing_text() { return tr_cycle_text(); }

}  // namespace vz
