// The beacon and modem bench's stage 4 on the RSSI test window: opened beside the bench,
// its worst value read back once the test counted one. The window is looked up at every
// call: without it the stage opens nothing and reads no value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "bench/multitest/devices_bench_links.h"
#include "bench/rssi/window/rssi_test_form.h"

namespace vz {

class devices_bench_rssi_window_on_rssi_test_form final : public devices_bench_rssi_window {
 public:
  explicit devices_bench_rssi_window_on_rssi_test_form(std::function<Trssi_test_form*()> window)
      : window_(std::move(window)) {}

  void open_beside(int32_t bench_right_edge) override {
    Trssi_test_form* w = window_ ? window_() : nullptr;
    if (!w) return;
    w->start_test();
    if (w->isVisible()) w->move(bench_right_edge, w->y());
  }

  std::optional<int32_t> rssi() override {
    Trssi_test_form* w = window_ ? window_() : nullptr;
    if (!w || !w->test().counted()) return std::nullopt;
    return w->test().worst_rssi;
  }

 private:
  std::function<Trssi_test_form*()> window_;
};

}  // namespace vz
