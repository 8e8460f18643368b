// The beacon-pair distance window's device side for tests that set only the answers they
// look at: no list, no units, no submap range limit, sound at 343 m/s, no CPU-id texts, and
// the program's distances folder and today's date for a picture's name.
#pragma once

#include <cstdint>
#include <string>

#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "diagnostics/pairdist/pairdist_links.h"

namespace testsupport {

class pairdist_devices_base : public vz::pairdist_devices {
 public:
  bool list_exists() override { return false; }
  vz::pair_unit unit_at(int32_t) override { return {}; }
  float distance_range_factor() override { return 1; }
  float scale_by_speed_of_sound(float metres) override { return metres; }
  std::string cpu_id_text(uint8_t) override { return {}; }
  std::string distances_folder() override { return vz::distances_folder(); }
  std::string today_stamp() override { return vz::file_stamp_date(); }
};

}  // namespace testsupport
