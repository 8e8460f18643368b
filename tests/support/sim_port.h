// A simulated network on a pseudo-terminal, opened by the library as its main port.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tessaro/core/library.h"
#include "support/temp_folder.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_discovery.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/transport/transport_state.h"
#include "tools/devsim/pty_link.h"
#include "tools/devsim/sim_network.h"

namespace testsupport {

class sim_port {
 public:
  sim_port() : link(net) {
    std::string error;
    started = link.start(&error);
    EXPECT_TRUE(started) << error;
  }
  ~sim_port() { link.stop(); }

  // Makes the pseudo-terminal a known serial port of the registry and opens it.
  tessaro::tserial_port_item* open_in_registry(const std::string& name = "ttySIM0") {
    auto& reg = tessaro::port_registry();
    auto* item = reg.find_or_add_serial_port(name);
    item->device_path = link.slave_path();
    EXPECT_EQ(item->open_device(), 0);
    return item;
  }

  devsim::sim_network net;
  devsim::pty_link link;
  bool started = false;
};

// Streams nothing but framing errors (every byte a zero) on a simulated port's line for
// as long as it lives.
class framing_errors {
 public:
  explicit framing_errors(sim_port& sim)
      : thread_([this, &sim] {
          const std::vector<uint8_t> bytes(256, 0x00);
          while (on_) sim.link.send_raw(bytes);
        }) {}
  ~framing_errors() {
    on_ = false;
    thread_.join();
  }

 private:
  std::atomic<bool> on_{true};
  std::thread thread_;
};

// Every test starts from a loaded library with no ports and cleared counters, and
// with nothing to discover: no test reaches the machine's own serial ports.
class library_test : public ::testing::Test {
 protected:
  // In the constructor, so that a fixture's own made-up tree (a member) comes after it.
  library_test() : saved_roots_(tessaro::port_discovery_roots()) {
    tessaro::port_discovery_roots().sysfs = nothing_.path();
    tessaro::port_discovery_roots().dev = nothing_.path();
  }
  ~library_test() override { tessaro::port_discovery_roots() = saved_roots_; }

  void SetUp() override {
    tessaro::library_init();
    tessaro::port_registry().reset();
    tessaro::port_control().reset();
    tessaro::transport_state::instance().reset();
  }
  void TearDown() override { tessaro::port_registry().reset(); }

 private:
  temp_folder nothing_;
  tessaro::discovery_roots saved_roots_;
};

}  // namespace testsupport
