// What the device code asks of the library's current port: whether it is open, whether
// its stream reader would swallow an exchange, and the one-request port selection and
// reader pause that the units on ports of their own need. In the program these are the
// library's own exports (tessaro_port); tests put a fake in their place.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

class port_link {
 public:
  virtual ~port_link() = default;

  // The main port's stream reader runs: an exchange on that port would be swallowed.
  virtual bool main_stream_active() = 0;
  // The current port is a UDP link that refused the last request (its modem stopped answering).
  virtual bool udp_link_down_refused() = 0;
  virtual bool port_opened() = 0;
  // The number of the current serial port; 1 without a port.
  virtual int32_t modem_comport_num() = 0;
  // A one-request port selection is armed and not yet used.
  virtual bool single_exchange_pending() = 0;
  // Drops an armed selection; true when one was armed.
  virtual bool single_exchange_cancel() = 0;
  // Arms the selection for the zero-padded 16-byte port name.
  virtual void select_port_single_exchange(const std::array<uint8_t, 16>& name) = 0;
  // Pauses the named port's stream reader for tenths / 10 seconds and waits (at most
  // 500 ms) for the reader to take the pause.
  virtual void pause_stream_reader(const std::string& port, float tenths) = 0;
};

// The library's exports.
class tessaro_port : public port_link {
 public:
  bool main_stream_active() override;
  bool udp_link_down_refused() override;
  bool port_opened() override;
  int32_t modem_comport_num() override;
  bool single_exchange_pending() override;
  bool single_exchange_cancel() override;
  void select_port_single_exchange(const std::array<uint8_t, 16>& name) override;
  void pause_stream_reader(const std::string& port, float tenths) override;
};

}  // namespace vz
