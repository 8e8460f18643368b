// A battery test's devices that answer nothing of their own: a list that exists, a fixed
// clock and day, and no picture folder, for a window made off screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bench/battery/battery_links.h"

namespace testsupport {

class quiet_battery_devices : public vz::battery_test_devices {
 public:
  bool list_exists() override { return true; }
  void prepare_group(int32_t, int32_t) override {}
  void write_modem_settings() override {}
  std::optional<std::string> cpu_text(uint8_t) override { return std::nullopt; }
  double now() override { return clock; }
  std::string today_stamp() override { return "2026_12_16"; }
  std::string picture_folder() override { return "/nonexistent/"; }
  double clock = 46000.5;
};

}  // namespace testsupport
