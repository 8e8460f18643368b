// The polling scheduler's two sides for tests that drive a robot's exchanges themselves:
// requests that never go out, and a host whose map window exists (so robot polling runs).
#pragma once

#include "devices/polling/polling_scheduler.h"

namespace testsupport {

struct no_poll_requests : vz::poll_requests {
  void start(vz::trobot_vodudoduz_parameters&, vz::poll_request, int32_t, int32_t) override {}
  double state_answer_age(vz::trobot_vodudoduz_parameters&) override { return 0; }
  int32_t queue_length() override { return 0; }
  bool port_opened() override { return true; }
};

struct map_window_shown_host : vz::polling_host_stand_in {
  bool map_window_exists() override { return true; }
};

}  // namespace testsupport
