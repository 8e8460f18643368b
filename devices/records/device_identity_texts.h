// The caption a device is named by, from its model: what its button, the connection text
// and the messages that name a device show. Radio-to-USB units (RHU) are counted through
// the device list so that several of them are told apart.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

// What a device's caption says of its kind; the button's tint follows it.
enum class device_caption_kind : uint8_t { plain, rovik, hubrex, other };

struct device_caption {
  std::string caption;
  device_caption_kind kind = device_caption_kind::plain;
};

// The variant byte of a radio-to-USB unit (high four bits 2 or 3).
bool hw_variant_is_rhu(uint8_t variant);
// A modem-type unit whose variant's high four bits are 0.
bool device_is_plain_modem(const trobot_vodudoduz_parameters& d);
// A radio-to-USB unit: on a USB port of its own, every modem-type unit that is not a
// plain modem; elsewhere a modem-type unit with an RHU variant.
bool device_is_rhu(const trobot_vodudoduz_parameters* d);

device_caption device_caption_and_kind(const trobot_vodudoduz_parameters& d);
std::string device_button_caption(const trobot_vodudoduz_parameters& d);

}  // namespace vz
