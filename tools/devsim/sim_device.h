// One simulated unit: its identity and a register map that stores what is written and
// answers reads.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "tools/devsim/device_registers.h"

namespace devsim {

struct identity {
  uint8_t type_code = 24;  // a modem
  uint8_t fw_major = 5;
  uint8_t fw_minor = 12;
  uint8_t fw_build = 3;
  uint8_t hw_code = 0;     // bit 0: inverse system
  uint8_t hw_code2 = 0;
  uint8_t hw_variant = 1;
  uint8_t sbc_major = 0, sbc_minor = 0, sbc_build = 0;
  uint8_t byte23 = 0;
  uint8_t status = 0;
  std::array<uint8_t, 12> cpu_id{};
  bool family_marker = true;  // a foreign device answers without it
};

class sim_device {
 public:
  explicit sim_device(uint8_t address = 255, identity id = {});

  uint8_t address() const { return address_; }
  // The reserved word (bytes 4 and 5) of this device's write answers.
  std::atomic<uint16_t> write_reserved{0};
  // Put to sleep by a command that named it (the modem lists it sleeping).
  std::atomic<bool> asleep{false};
  identity& id() { return id_; }

  // Seconds since the unit last started. It was switched on some time before the network
  // served, as units are that were on before the program, and starts again at 0 when a
  // reset command restarts it.
  static constexpr uint32_t kUptimeAtStart = 100;
  uint32_t uptime_s() const;
  void restart();

  // Data bytes of a read of `length` bytes (mode and sub-index from the frame).
  std::vector<uint8_t> read(uint16_t reg, uint8_t mode, uint8_t sub, size_t length);
  // Stores written data; false when the device refuses the write.
  bool write(uint16_t reg, uint8_t mode, uint8_t sub, const uint8_t* data, size_t length);

  void set_register(uint16_t reg, std::vector<uint8_t> bytes);
  // Data of one page of a paged register, chosen by the request's byte 5; pages that
  // were not set read as zeros.
  void set_page(uint16_t reg, uint8_t page, std::vector<uint8_t> bytes);
  std::vector<uint8_t> get_register(uint16_t reg) const;
  size_t write_count(uint16_t reg) const;

  // The version answer (32 data bytes) and its short form (8 bytes).
  std::vector<uint8_t> version_answer() const;

  // The settings, dump and movement registers of the unit's kind.
  device_registers& registers() { return registers_; }

 private:
  uint8_t address_;
  identity id_;
  mutable std::mutex lock_;
  std::map<uint16_t, std::vector<uint8_t>> regs_;
  std::map<std::pair<uint16_t, uint8_t>, std::vector<uint8_t>> pages_;
  std::map<uint16_t, size_t> writes_;
  std::chrono::steady_clock::time_point started_ =
      std::chrono::steady_clock::now() - std::chrono::seconds(kUptimeAtStart);  // under lock_
  device_registers registers_{*this};
};

}  // namespace devsim
