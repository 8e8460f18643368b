// The radio test emission: the command bytes a unit takes (a continuous carrier or a
// modulated emission at a frequency, data rate and power, optionally with a carrier-sense
// threshold or a frequency-hopping test), the hopping byte and channel count of the
// hopping tests, and the frequency guard of the test window against the band profile of
// the selected unit. Plain C++; GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/radio/radio_links.h"

namespace vz {

constexpr size_t kTestEmissionBytes = 41;

// Bytes 0..2 the frequency in kHz (24 bits, little-endian), byte 3 the profile id × 2
// plus 1 when modulated, bytes 4 and 5 the power and the carrier-sense threshold (dBm,
// signed), byte 6 the hopping byte, byte 7 the transmit time (ms); the rest 0.
std::array<uint8_t, kTestEmissionBytes> test_emission_payload(const test_emission& e);
// Sends the emission to the device as its numbered command; false when nothing was queued.
bool send_test_emission(trobot_vodudoduz_parameters& device, const test_emission& e);

// The channel separation in tenths of a MHz (at most 63) in bits 2..7, the hopping test
// (0 none, 1 hopping channels, 2 dwell time) in bits 0..1.
uint8_t hopping_byte(double separation_mhz, int32_t hopping_index);
// How many channels of this separation fit the 902..928 MHz hopping band, counted in
// single precision as the units count them.
int32_t hopping_channel_count(float separation_mhz);

// The data-rate choices of the window ("38 Kbps", "200 Kbps", "400 Kbps"): the radio
// profile id of each, and the rate text that names it in a profile row's captions.
constexpr int32_t kRateChoices = 3;
uint8_t rate_profile_id(int32_t choice);
const char* rate_text(int32_t choice);
// The first caption holding the rate text, -1 when none does.
int32_t rate_entry(const std::vector<std::string>& captions, const std::string& text);

// The emission the window's controls make. A continuous carrier carries no carrier
// sense, hopping or transmit time, whatever the controls show.
struct emission_controls {
  float frequency_mhz = 921.3f;
  int32_t rate_choice = 1;
  int32_t tx_power_dbm = 10;
  bool carrier_sense = false;  // "ARIB STD T-108"
  int32_t carrier_sense_dbm = -80;
  int32_t hopping_index = 0;
  double separation_mhz = 0.7;
  int32_t tx_time_ms = 20;
};
test_emission emission_of(const emission_controls& c, bool modulated);

// The frequency guard: the last accepted frequency and the band limits last seen.
class frequency_guard {
 public:
  // A new entry: accepted when no band is known for the unit or it lies within the band
  // (limits included). Answers the frequency the edit is to show.
  struct check_result {
    bool accepted = true;
    float shown = 0;
  };
  check_result check(float entered, const std::optional<radio_band>& band);
  // A band seen by the periodic refresh: when its limits changed they are kept, and a
  // frequency outside them moves to the lower limit (answered; the accepted frequency
  // stays as it was). Unchanged limits change nothing.
  std::optional<float> refresh(const std::optional<radio_band>& band, float shown);

  float last_accepted = 921.3f;
  radio_band cached{};
};

}  // namespace vz
