// The receive oscilloscope window as the self-test window reaches it, looked up at every
// call.
#pragma once

#include "diagnostics/selftest/selftest_window_links.h"

namespace vz {

class Tusound_rx_form;

// Opening the self-test closes the receive oscilloscope when it shows.
using rx_window_getter = Tusound_rx_form* (*)();
class selftest_receive_oscilloscope_on_rx_window final : public selftest_receive_oscilloscope {
 public:
  explicit selftest_receive_oscilloscope_on_rx_window(rx_window_getter window) : window_(window) {}
  void close_receive_oscilloscope() override;

 private:
  rx_window_getter window_;
};

}  // namespace vz
