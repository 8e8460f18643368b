// Defaults whose portions say what they are, and the short names the tests give the
// numbered commands carrying them, for the tests of the default-settings sequences.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devices/requests/defaults_portions.h"
#include "tessaro.h"
#include "tools/devsim/command_registers.h"

namespace testsupport {

// Portions whose third byte says what they are: 'P' a numbered portion, 'R' a beacon
// radio block, 'M' a modem radio portion for a chip kind. The second byte of a radio
// portion comes junk, so that the block number stamped into it shows.
class fake_defaults : public vz::defaults_portions {
 public:
  std::set<int> provided = {1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 17};
  bool rf_profile = false;

  std::optional<vz::portion_bytes> portion(const vz::trobot_vodudoduz_parameters&, int id) override {
    if (!provided.count(id)) return std::nullopt;
    return vz::portion_bytes{uint8_t(id), 0, 'P'};
  }
  std::optional<vz::portion_bytes> radio_portion(const vz::trobot_vodudoduz_parameters&, int block,
                                                 bool apply) override {
    return vz::portion_bytes{uint8_t(apply ? 10 : 0), 0x77, 'R', uint8_t(block)};
  }
  std::optional<vz::portion_bytes> modem_radio_portion(const vz::trobot_vodudoduz_parameters&, int chip,
                                                       bool apply) override {
    return vz::portion_bytes{uint8_t(apply ? 10 : 0), 0, 'M', uint8_t(chip)};
  }
  std::optional<vz::portion_bytes> rf_scan_profile_portion(const vz::trobot_vodudoduz_parameters&,
                                                           int chip) override {
    if (!rf_profile) return std::nullopt;
    return vz::portion_bytes{0x31, 0, 'S', uint8_t(chip)};
  }
  std::optional<vz::portion_bytes> router_timings(const vz::trobot_vodudoduz_parameters&) override {
    return vz::portion_bytes(125, 0x17);
  }
};

// "34:2" a numbered portion, "34:radio1" a radio block, "36:chip2" a modem radio
// portion, "36:id10" the portion id where it matters, "29" a plain command.
inline std::string describe(const misc_command& c, bool with_id = false) {
  std::string s = std::to_string(c.code);
  const uint8_t id = c.args[0];
  switch (c.args[2]) {
    case 'P': return s + ":" + std::to_string(id);
    case 'R': s += ":radio" + std::to_string(c.args[3]); break;
    case 'M': s += ":chip" + std::to_string(c.args[3]); break;
    case 'S': return s + ":profile";
    default: return s;
  }
  return with_id ? s + "/id" + std::to_string(id) : s;
}

// The numbered commands a simulated device took, described as above.
inline std::vector<std::string> arrived_commands(const devsim::command_registers& registers, uint8_t address) {
  std::vector<std::string> arrived;
  for (const auto& c : registers.accepted(address)) {
    misc_command m{};
    m.code = c.code;
    std::memcpy(m.args, c.args.data(), std::min(c.args.size(), sizeof(m.args)));
    arrived.push_back(describe(m));
  }
  return arrived;
}

}  // namespace testsupport
