// The radio channel of the modem as the radio commands see it: the carrier frequency of a
// channel, the band the modem's system profile allows, and the one way every command (and
// the channel sweep) moves the modem's main channel, journalling the move and the command
// that undoes it. GUI thread only.
#pragma once

#include <string>

#include "automation/commands/command_devices.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tsystem_profile;

// Base frequency + channel x spacing of the device's main radio block, MHz; 0 without one.
float channel_frequency_mhz(const trobot_vodudoduz_parameters* d, int channel);
// The system profile the device's "Profile" row selects; none when no profile is loaded.
const tsystem_profile* modem_system_profile(const trobot_vodudoduz_parameters* d);
// The highest channel whose carrier stays inside the profile's band (0..255); -1 without a
// profile, a main radio block or a positive spacing.
int highest_channel_in_band(const trobot_vodudoduz_parameters* d);

struct band_verdict {
  bool ok = true;
  float frequency = 0;
  std::string reason;  // empty when the band holds the channel
};
band_verdict band_check(const trobot_vodudoduz_parameters* d, int channel);

// Device 0, when it is an active modem with a main radio block: its channel row takes the
// new channel and the block is written by the polling tick. Answers the old channel, or -1
// when nothing was changed.
int modem_channel_switch(int new_channel, const std::string& reason);

// Device 0 when it exists, is active and is a modem; else none.
trobot_vodudoduz_parameters* active_modem();
// The value of the device's "Device address" row (its radio address).
int radio_address_of(const trobot_vodudoduz_parameters& d);

// The first unit on a port of its own that is an RHU; none when there is none.
trobot_vodudoduz_parameters* port_rhu();

// Arms the switch of the whole network to a radio profile (the system check carries it
// out, the beacons first and the modem last). Plugged by the wiring; false when nothing
// can carry a switch out.
class profile_switch_link {
 public:
  virtual ~profile_switch_link() = default;
  virtual bool arm_profile_switch(int profile_id) = 0;
};
profile_switch_link*& profile_switch_target();

}  // namespace vz
