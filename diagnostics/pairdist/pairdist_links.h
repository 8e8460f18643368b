// What the beacon-pair distance window needs of the rest of the program: the device
// list's units by radio address, told as the few facts the pair check looks at; the two
// factors a dump's distance is scaled by; and what a picture's name is made of. The
// wiring plugs the program's.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

struct pair_unit {
  bool found = false;  // the list holds a unit at the address
  bool active = false;
  bool sleeping = false;
  bool modem = false;  // a modem or a unit of its family hears no ultrasound
  uint8_t address = 0;
};

class pairdist_devices {
 public:
  virtual ~pairdist_devices() = default;
  virtual bool list_exists() = 0;
  virtual pair_unit unit_at(int32_t address) = 0;
  // 2 when a submap limits distances beyond 64 m, else 1.
  virtual float distance_range_factor() = 0;
  // Metres at 343 m/s to metres at the air's measured speed of sound.
  virtual float scale_by_speed_of_sound(float metres) = 0;
  // The unit's short CPU-id text, empty when unknown.
  virtual std::string cpu_id_text(uint8_t address) = 0;
  virtual std::string distances_folder() = 0;  // with its trailing separator
  virtual std::string today_stamp() = 0;       // 2024_03_05
};

}  // namespace vz
