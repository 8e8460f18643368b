// Tests that stream a simulated modem's packets over a pty through the library's reader
// thread: each starts from the default settings and fresh loggers, and leaves no stream
// callback, error callback or live link behind for the next test.
#pragma once

#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "live/live_links.h"
#include "live/log/loggers.h"
#include "support/sim_port.h"
#include "tessaro.h"
#include "tessaro/stream/stream_decoders.h"

namespace testsupport {

class stream_over_pty_test : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    vz::set_global_params_defaults();
    vz::reset_loggers();
  }
  void TearDown() override {
    serial_stream_read_pause_name("");
    for (uint16_t code : tessaro::kStreamTypeCodes) serial_stream_add_callback_name("", code, nullptr);
    serial_stream_add_error_callback(nullptr);
    serial_stream_add_error_callback_name("", nullptr);
    vz::reset_live_links();
    library_test::TearDown();
  }
};

}  // namespace testsupport
