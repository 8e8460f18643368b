// The map's submap model as the network blocks see it, held in a plain map of submap
// numbers to their state bits: for the tests and the fuzz target of the network blocks.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "devices/blocks/network_blocks.h"

namespace testsupport {

class fake_submaps : public vz::network_submaps {
 public:
  std::vector<uint8_t> submap_numbers() override {
    std::vector<uint8_t> out;
    for (const auto& [n, bits] : states) out.push_back(n);
    return out;
  }
  void create_submap(uint8_t n) override { states[n] = 0; }
  void remove_submap(uint8_t n) override { states.erase(n); }
  uint8_t state_bits(uint8_t n) override { return states.count(n) ? states[n] : 0; }
  void set_state_bits(uint8_t n, uint8_t bits) override { states[n] = bits; }
  void submaps_changed(bool added) override { added_reported |= added; }
  bool params_write_in_progress() override { return writing; }
  void mark_submap_for_read(uint8_t n) override { to_read.push_back(n); }
  void device_submap_height(uint8_t address, uint8_t n, double height_m) override {
    heights.push_back({address, n, height_m});
  }

  bool map_frozen() override { return frozen; }
  void set_map_frozen_from_modem(bool on) override { frozen = on; }

  std::map<uint8_t, uint8_t> states;
  bool frozen = false;
  bool writing = false;
  bool added_reported = false;
  std::vector<uint8_t> to_read;
  struct device_height {
    uint8_t address;
    uint8_t submap;
    double metres;
    bool operator==(const device_height&) const = default;
  };
  std::vector<device_height> heights;
};

}  // namespace testsupport
