// The devices (or submaps) that show one problem in one run of the system check: a count
// and the entries, each a radio address in its low 8 bits, optionally with the mark bit.
// Texts list them as "n3, n7" (device 0 as "modem" when it is one).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

struct address_list {
  static constexpr int kLimit = 100;      // address_list_add stops here
  static constexpr uint16_t kMark = 0x200;

  uint8_t count = 0;
  std::array<uint16_t, 256> entries{};

  void clear() { count = 0; }
  bool empty() const { return count == 0; }
  // Appends while fewer than kLimit entries are held; later ones are ignored.
  void add(uint16_t value) {
    if (count < kLimit) entries[count++] = value;
  }
  // Appends without the limit (submap numbers, at most 255 of them).
  void add_unlimited(uint16_t value) {
    if (count < 255) entries[count++] = value;
  }
};

// "n3, n7, modem": an entry equal to modem_address is "modem" when modem_address >= 0;
// cut at 255 characters.
std::string address_list_text(const address_list& list, int32_t modem_address);
// The same without the "modem" rule.
std::string address_list_text_plain(const address_list& list);
// Submap numbers: "1,2" (plain decimal numbers joined by ",").
std::string submap_list_text(const address_list& list);

}  // namespace vz
