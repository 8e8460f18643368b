// The radio settings the modem runs on while a device search moves it: its standing
// settings, a temporary radio profile (numbered command 49, whose arguments carry the
// profile), or a frequency offset (register 0x500A). A device can be put off the air
// except on one profile or one offset: until the modem is tuned there it answers nothing
// and the modem does not list it; afterwards it is there like any other device.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class radio_tuning : public register_behaviour {
 public:
  enum class kind { standing, temporary_profile, frequency_offset };
  struct tuning {
    kind how = kind::standing;
    int8_t offset = 0;              // frequency_offset: the offset in steps
    uint8_t flag = 0;               // frequency_offset: the command's flag byte
    uint16_t dwell_ms = 0;          // frequency_offset
    uint8_t searched = 0;           // frequency_offset: the address the modem looks for
    std::vector<uint8_t> profile;   // temporary_profile: the command's argument bytes
  };

  // Heard only on a temporary profile whose argument bytes hold `pattern` in a row.
  void hide_except_profile(uint8_t address, std::vector<uint8_t> pattern);
  // Heard only on this frequency offset.
  void hide_except_offset(uint8_t address, int8_t offset);

  tuning current() const;
  // Every tuning command taken, oldest first.
  std::vector<tuning> history() const;

  void observe(const request_info& rq) override;
  bool unreachable(uint8_t address) const override;

 private:
  struct heard_on {
    kind how;
    int8_t offset = 0;
    std::vector<uint8_t> pattern;
  };
  bool matches(const heard_on& h) const;

  mutable std::mutex lock_;
  tuning current_;
  std::vector<tuning> history_;
  std::map<uint8_t, heard_on> hidden_;
};

}  // namespace devsim
