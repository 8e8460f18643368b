// The receive oscilloscope's neighbours: the self-test window (only one ultrasound
// oscilloscope runs at a time), looked up among the top-level windows at every call.
#pragma once

#include <functional>
#include <utility>

#include "diagnostics/rxosc/rxosc_links.h"

namespace vz {

// The self-test window among the top-level windows, and the map window's stream capture
// through the functions the wiring hands in (none: no map window to ask).
class rxosc_neighbours_on_top_windows final : public rxosc_neighbours {
 public:
  struct stream_capture {
    std::function<bool()> on;
    std::function<void()> release;
  };
  rxosc_neighbours_on_top_windows() = default;
  explicit rxosc_neighbours_on_top_windows(stream_capture capture) : capture_(std::move(capture)) {}
  bool selftest_visible() override;
  void close_selftest() override;
  // The capture holds the modem's line for the stream: the dumps wait behind it.
  void release_stream_capture(double) override {
    if (capture_.release) capture_.release();
  }
  bool stream_capture_on() override { return capture_.on && capture_.on(); }

 private:
  stream_capture capture_;
};

}  // namespace vz
