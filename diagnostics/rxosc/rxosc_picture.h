// The receive oscilloscope's picture: the test conditions of its band (the receiver's
// channels, mode, amplifier and filter; the transmitter's channels, frequency and pulse
// count; the units with their firmware, signal strength and CPU ids; the health of the
// unit under test) and the picture's file name (plain C++).
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/selftest/picture_band.h"

namespace vz {

class trobot_vodudoduz_parameters;

struct oscilloscope_picture_units {
  int32_t mode = 1;  // window mode 1 … 3
  int32_t kind = 0;  // 0 single receiver, 1 transmitter n-channel, 2 receiver n-channel
  const trobot_vodudoduz_parameters* selected = nullptr;
  const trobot_vodudoduz_parameters* beacon = nullptr;
  const trobot_vodudoduz_parameters* modem = nullptr;
  std::string filter_text;  // the filter box's text (the multichannel window: its first entry)
  std::string program_version;
  std::string date_time;
};

// The receiver and the transmitter of a picture: mode 1 the selected device hears the
// beacon, mode 2 the other way round, the transmitter n-channel test the beacon hears the
// device, the receiver n-channel test the device hears the beacon.
struct picture_roles {
  const trobot_vodudoduz_parameters* receiver = nullptr;
  const trobot_vodudoduz_parameters* transmitter = nullptr;
};
picture_roles roles_of(const oscilloscope_picture_units& u);

// The whole band: receiver, transmitter and units columns.
void put_oscilloscope_band(picture_band& band, const oscilloscope_picture_units& u);

// prefix + "oscilloscope_" + CPU id + "_" + date + "_o" (single view) or "_n" (channel
// test) + "_n" + the selected device's address + "_n" + the beacon address + "_" + counter.
std::string oscilloscope_picture_name(const std::string& prefix, const std::string& cpu_id_text,
                                      const std::string& date_stamp, bool single_view, int32_t device_address,
                                      int32_t beacon_address, int32_t counter);

}  // namespace vz
