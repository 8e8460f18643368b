// The multichannel channel test: the five receive channels of the selected device hear the
// beacon-address unit, then its five transmit channels are heard by that unit, one channel
// after the other. Each channel's curve goes to a series of its own; a pass visits every
// checked channel once, and repeating passes each take a fresh set of ten series. The test
// stands between the frames and their drawing: a stale frame, another channel's frame and
// the first frames after a start or after the switch to the transmit channels are dropped.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/frames/frame_display.h"

namespace vz {

constexpr int32_t kTestChannels = 10;  // 0 … 4 receive, 5 … 9 transmit
// Frames dropped after a start and after the change to the transmit channels.
constexpr int32_t kSkipAtStart = 3, kSkipAtTransmit = 2;

// The channels' names and their series colours (0xRRGGBB).
const char* channel_name(int32_t channel);
uint32_t channel_colour(int32_t channel);
// The series of a channel within its pass: the receive channels first, then the transmit
// channels, the fifth receiver after them.
int32_t channel_series_slot(int32_t channel);

class tchannel_test : public frame_gate {
 public:
  using clock = std::chrono::steady_clock;
  explicit tchannel_test(tsignal_frames& frames);
  ~tchannel_test() override;

  // The channel boxes; the fifth receiver's box may be hidden (then the steps skip it).
  std::array<bool, kTestChannels> checked{};
  bool rx5_shown = true;
  bool infinite = false;

  bool running = false;
  int32_t channel = 0;  // 0 … 10
  int32_t pass = 0;
  int32_t frames_to_skip = 0;
  clock::time_point settle_until{};  // frames before it are dropped (a bench just closed)
  std::string stage_text;            // "<pass>/<step>"
  // A single pass ended: the bench reads this as the completion of the test.
  bool completed = false;

  void start();
  void stop();
  // None checked stops a running test: there is nothing to test.
  int32_t checked_count() const;
  void checks_changed();
  // Every series, pass by pass, ten to a pass.
  const std::vector<std::vector<chart_point>>& series() const { return series_; }
  // Empties the ten series of the first pass (the benches before a test).
  void clear_chart_series();

  bool admit(const signal_header& header) override;
  void drawn(const frame_series& set) override;

 private:
  void advance();
  void end_pass();

  tsignal_frames& frames_;
  std::vector<std::vector<chart_point>> series_;
  int32_t draw_slot_ = -1;  // the series the admitted frame goes to
};

}  // namespace vz
