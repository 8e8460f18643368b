// The last location status reports of one mobile beacon: a ring of 100 entries, each kept
// as the texts the window shows (running number, time, three-digit code, description).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

// The description of a status code (the status byte's low 7 bits); "unknown" for codes
// the devices do not define.
std::string rovik_status_description(int32_t code);

struct rovik_status_entry {
  bool valid = false;
  std::string number, time, code, description;
};

class trovik_status_log {
 public:
  static constexpr int32_t kEntries = 100;
  // No real address matches until a device is chosen.
  static constexpr int32_t kNoDevice = -2;

  // Another address clears the ring and restarts the numbering; the same address keeps both.
  void set_device(int32_t address);
  // A status report (time as local date-time); false when it is for another device.
  bool add_status(int32_t address, double time, uint8_t status_byte);

  int32_t address() const { return address_; }
  int32_t running_number() const { return running_; }
  // The entry shown in grid row 1 + age: age 0 is the newest.
  const rovik_status_entry& newest(int32_t age) const;

 private:
  int32_t address_ = kNoDevice;
  int32_t next_ = 0;
  int32_t running_ = 0;
  std::array<rovik_status_entry, kEntries> ring_{};
};

}  // namespace vz
