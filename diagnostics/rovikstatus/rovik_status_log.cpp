/*
 * Keeps the latest status reports of one device as ready-made texts and translates status codes
 * into words. Reports are taken after set_device has chosen the address; add_status then
 * overwrites the oldest slot of the ring, and newest counts back from the write position.
 */
#include "diagnostics/rovikstatus/rovik_status_log.h"

#include "base/util/file_stamps.h"
#include "base/util/text_format.h"

namespace vz {

std::string rovik_status_description(int32_t code) {
  struct known {
    int32_t code;
    const char* text;
  };
  static constexpr known table[] = {
      {0, "OK"},
      {1, "not measured"},
      {2, "no time reset"},
      {3, "no location: invalid triangles"},
      {4, "hard handover"},
      {11, "IMU filter"},
      {12, "time reset process not finished"},
      {41, "ultrasonic filter"},
      {42, "outside service zone"},
      {43, "leaving submap"},
      {45, "helper beacon deviation"},
      {46, "helper submap override"},
      {60, "no candidates: 19 kHz"},
      {61, "no candidates: 25 kHz"},
      {62, "no candidates: 31 kHz"},
      {63, "no candidates: 37 kHz"},
      {64, "no candidates: 45 kHz"},
      {65, "no candidates: 22 kHz"},
      {66, "no candidates: 28 kHz"},
      {67, "no candidates: 34 kHz"},
  };
  // Codes are matched by value because the numbering has gaps; 44, for example, ends as "unknown".
  for (const known& k : table)
    if (k.code == code) return k.text;
  return "unknown";
}

void trovik_status_log::set_device(int32_t address) {
  if (address == address_) return;
  address_ = address;
  next_ = 0;
  running_ = 0;
  // Resets the valid flags too, so newest cannot return the former device's reports.
  ring_.fill(rovik_status_entry{});
}

bool trovik_status_log::add_status(int32_t address, double time, uint8_t status_byte) {
  if (address != address_) return false;
  // Status byte 0xAA becomes 42, "outside service zone".
  const int32_t code = status_byte & 0x7F;  // bit 7 carries nothing for the log
  rovik_status_entry& e = ring_[size_t(next_)];
  e.valid = true;
  // Counts from 0 and goes on growing after the ring wraps, so it is no slot index.
  e.number = std::to_string(running_);
  e.time = file_stamp_ms(time);
  e.code = int_to_str_pad3(code);
  e.description = rovik_status_description(code);
  ++running_;
  next_ = (next_ + 1) % kEntries;
  return true;
}

const rovik_status_entry& trovik_status_log::newest(int32_t age) const {
  static const rovik_status_entry none;
  if (age < 0 || age >= kEntries) return none;
  // Adding 2 * kEntries keeps the dividend positive: next_ = 0 with age 99 gives 100 % 100 = slot
  // 0, and age 0 gives slot 99.
  return ring_[size_t((next_ - 1 - age + 2 * kEntries) % kEntries)];
}

}  // namespace vz
