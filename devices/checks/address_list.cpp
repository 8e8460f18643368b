/*
 * Turns address lists into display text through one shared routine, whose arguments choose the
 * separator, the "n" prefix and the modem wording.
 */
#include "devices/checks/address_list.h"

#include "base/strings/short_text.h"

namespace vz {

namespace {

std::string joined(const address_list& list, int32_t modem_address, const char* separator, bool with_n) {
  std::string text;
  for (int i = 0; i < list.count; ++i) {
    // Drops the mark bit, so 0x203 prints as 3. The result is never negative, and a modem_address
    // of -1 switches the modem wording off.
    const int32_t a = list.entries[size_t(i)] & 0xFF;
    if (i > 0) text += separator;
    if (modem_address >= 0 && a == modem_address)
      text += "modem";
    else
      text += (with_n ? "n" : "") + std::to_string(a);
  }
  return cut_text(text);
}

}  // namespace

std::string address_list_text(const address_list& list, int32_t modem_address) {
  return joined(list, modem_address, ", ", true);
}

std::string address_list_text_plain(const address_list& list) { return joined(list, -1, ", ", true); }

std::string submap_list_text(const address_list& list) { return joined(list, -1, ",", false); }

}  // namespace vz
