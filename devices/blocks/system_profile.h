// The radio system profile a device runs and what it does to the device's rows: which
// radio profiles the "Radio profile" rows offer, which radio settings the operator may
// not change, the channel names, the hopping mode and the transmit power limit; and the
// record operations that sit beside them (the IMU recorder switch, the calibrated
// amplifier limit of the current sensor set). GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters;
class tsystem_profile;

// The profile the device's "Profile" row selects; nullptr when the row selects none or no
// profiles are loaded.
const tsystem_profile* selected_system_profile(const trobot_vodudoduz_parameters& d);

// Narrows and locks the radio rows of the main block (and the stream block of the units
// that have one) by the selected profile, then runs the read-only and applicability
// passes. Does nothing without a selected profile or when the profile has no radio
// settings for the device's chip; answers whether it applied the profile.
bool apply_system_profile(trobot_vodudoduz_parameters& d);

// The profile's transmit power limit of the device's radio profile: maximum of the "Power
// of TX, dBm" rows; with set_value a row above it takes the limit and its block is marked
// for writing. Answers the limit (14 dBm without a profile).
int32_t apply_tx_power_limit(trobot_vodudoduz_parameters& d, bool set_value);

// The on-device IMU recorder through the IMU block: on/off, mode (-1 unchanged) and the
// stop and drain flags (flags > 0, flags > 1; -1 unchanged). False with the refusal text
// when the device is not active or has no fusion block (nothing changes then), or when the
// block cannot be written now (the rows keep the change for the next write).
bool set_fusion_block(trobot_vodudoduz_parameters& d, bool on, std::string& refusal, int32_t mode, int32_t flags);

// The receive sensors' combinations in the order the self-calibration stores their
// limits: the sensor mask of each (0 outside 0 .. kSelfcalCombinations - 1).
constexpr int32_t kSelfcalCombinations = 31;
uint8_t selfcal_combination_mask(int32_t index);
// A stored limit byte counts in units of this; byte 80, a limit of 4000, is the default.
constexpr int32_t kSelfcalLimitUnit = 50;
constexpr int32_t kSelfcalDefaultLimit = 4000;
// The calibrated amplifier limit the self-calibration stored for a 5-bit sensor mask
// (bit n = receive sensor n + 1): byte × 50, 4000 for a mask the calibration has no entry
// for (0 and anything above 0x1F).
int32_t combination_limit(uint8_t mask, const std::array<uint8_t, 34>& state);
// The receive sensors the device uses now (the submap set while every submap is frozen)
// as the 5-bit mask.
uint8_t selfcal_sensor_mask(const trobot_vodudoduz_parameters& d);
// "Amplifier limitation (calibrated)" follows the limit of the current sensor set.
void sync_selfcal_sensor_mask(trobot_vodudoduz_parameters& d);

}  // namespace vz
