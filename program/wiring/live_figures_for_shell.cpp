/*
 * Answers the shell's questions about the live data from the stream modules' shared objects,
 * turning a figure that is not available into 0 or an empty optional.
 */
#include "program/wiring/live_figures_for_shell.h"

#include "live/stream/fix_rate.h"
#include "live/stream/gap_fill.h"
#include "live/stream/stream_state.h"
#include "live/stream/time_sync.h"

namespace vz {

double live_figures_for_shell::rovik_stream_rate_hz() {
  if (stream_status().modem_stream_state() != modem_stream_hearing::hears) return 0;
  int32_t samples = 0;
  const double grid_ms = stream_gap_fill().grid_period(0, samples);
  // A 50 ms grid gives 20 Hz; fewer than 8 samples or a period of 0.5 ms or less gives 0, which
  // also keeps a zero period out of the division.
  return samples >= 8 && grid_ms > 0.5 ? 1000.0 / grid_ms : 0;
}

fix_rate_summary live_figures_for_shell::fix_rates() {
  trate_result own, fusion;
  vz::fix_rates().rovik_fix_rates(own, fusion);
  return {.text = vz::fix_rates().rovik_rate_text(), .has_result = own.valid, .rate_hz = own.rate};
}

std::optional<int64_t> live_figures_for_shell::modem_clock_now_ms() {
  int64_t ms = 0;
  if (!time_sync().modem_clock_now_ms(ms)) return std::nullopt;
  return ms;
}

std::string live_figures_for_shell::stream_timing_text() { return tr_cycle_text(); }

}  // namespace vz
