// What the units of a running network report in their state answers over time. Every
// unit's time since reset runs (the short telemetry's bytes 0..3, the state's bytes
// 30..33), so the program takes each answer as a fresh one, and starts again at 0 when a
// reset command restarts the unit; the modem's state names the
// device it last reached by radio (byte 5) with the level it hears it at (byte 12, the
// chip's raw RSSI), as a modem reports the link to the unit it talks to.
//
// With the radio test on, the modem runs its radio test firmware: it counts the test
// packets it receives and its state carries the counters instead (little-endian): error
// packets at bytes 0..3, skipped packets at 4..7, bits received at 14..17 and error bits at
// 18..21. Packets arrive 20 a second of the size the program keeps in the router block's
// byte 0 (1..100; 100 while it holds none); one bit in 2000 arrives wrong, every 50th packet
// has an error and every 200th is skipped. An erase-map command to the modem clears them.
//
// Devices with a supply of their own (beacon_supply) and moving units (imu_motion) answer
// through those behaviours when they come first.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

class live_state : public register_behaviour {
 public:
  static constexpr uint32_t kTestPacketsPerSecond = 20;

  explicit live_state(sim_network& net) : net_(net) {}

  // The level (dBm) the modem hears a device at: a fair link, a little weaker further up
  // the addresses (-58 to -65 dBm).
  static int link_dbm(uint8_t address);

  void set_radio_test(bool on);
  struct radio_test_counters {
    uint32_t error_packets = 0, skipped_packets = 0, bits = 0, error_bits = 0;
  };
  // The counters the modem reports now.
  radio_test_counters radio_test_now();
  // How often an erase-map command cleared them.
  int radio_test_clears();

  void observe(const request_info& rq) override;
  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;

 private:
  static double seconds_since(std::chrono::steady_clock::time_point t);

  sim_network& net_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex lock_;
  uint8_t last_reached_ = 0;  // 0: none yet
  bool radio_test_ = false;
  int clears_ = 0;
  std::chrono::steady_clock::time_point counting_since_ = start_;
};

// The network's live state behaviour, added on first use.
// The unit's state answers report its accelerometer and gyroscope as failed from now on.
void report_imu_failure(sim_device& dev);
live_state& add_live_state(sim_network& net);

}  // namespace devsim
