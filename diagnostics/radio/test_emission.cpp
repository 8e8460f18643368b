/*
 * Turns the test window's settings into command bytes and keeps the rules around them.
 * emission_of() gathers the controls into a test_emission, and send_test_emission() packs that
 * into the payload and queues it. The channel count, the caption search and the frequency guard
 * stand apart from this path; the guard alone keeps state between calls.
 */
#include "diagnostics/radio/test_emission.h"

#include <algorithm>
#include <cmath>

#include "devices/blocks/network_blocks.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {

constexpr float kHoppingBandLowMhz = 902.0f;
constexpr float kHoppingBandHighMhz = 928.0f;
constexpr long kSeparationTenthsMax = 63;

// Clamping comes before the cast so that a large value stops at the limit: 200 becomes 127 instead
// of wrapping to -56.
uint8_t signed_byte(int32_t v) { return uint8_t(int8_t(std::clamp(v, -128, 127))); }

}  // namespace

std::array<uint8_t, kTestEmissionBytes> test_emission_payload(const test_emission& e) {
  std::array<uint8_t, kTestEmissionBytes> b{};
  // NaN would pass through the clamp and make the cast undefined, so a non-finite frequency
  // becomes 0. 921.3 MHz gives 921300 kHz, sent as D4 0E 0E.
  const double khz = std::isfinite(e.frequency_mhz) ? std::round(e.frequency_mhz * 1000.0) : 0.0;
  const auto k = uint32_t(std::clamp(khz, 0.0, double(0xFFFFFF)));
  b[0] = uint8_t(k & 0xFF);
  b[1] = uint8_t((k >> 8) & 0xFF);
  b[2] = uint8_t((k >> 16) & 0xFF);
  b[3] = uint8_t(e.profile_id * 2 + (e.modulated ? 1 : 0));
  b[4] = signed_byte(e.tx_power_dbm);
  b[5] = signed_byte(e.carrier_sense_dbm);
  b[6] = e.hopping;
  b[7] = uint8_t(std::clamp(e.tx_time_ms, 0, 255));
  return b;
}

bool send_test_emission(trobot_vodudoduz_parameters& device, const test_emission& e) {
  const auto payload = test_emission_payload(e);
  return send_misc_command(device, tessaro::protocol::misc::kTestEmission, payload.data(), payload.size(), 0);
}

uint8_t hopping_byte(double separation_mhz, int32_t hopping_index) {
  // Six bits are left above the index, hence the limit of 63. 0.7 MHz with index 1 gives 7 * 4 + 1
  // = 29.
  const long tenths = std::clamp(std::lround(separation_mhz * 10.0), 0L, kSeparationTenthsMax);
  return uint8_t((tenths << 2) | (hopping_index & 3));
}

int32_t hopping_channel_count(float separation_mhz) {
  // Each step rounded to single precision, as in the unit: 0.1 MHz gives 259, not 260.
  // The stores through volatile keep the compiler from widening or fusing them.
  const float s = separation_mhz;
  // Written as a negation so that NaN is turned away too.
  if (!(s > 0)) return 0;
  volatile float f = kHoppingBandLowMhz + s;
  const volatile float last = kHoppingBandHighMhz - s;
  int32_t n = 0;
  // A separation too small to change f in single precision would loop forever without the cap.
  while (last > f && n < 100000) {
    ++n;
    f = f + s;
  }
  return n;
}

uint8_t rate_profile_id(int32_t choice) {
  // Indexed by the same choice as kTexts, so the two tables must keep one order; an unknown choice
  // takes the 200 entry in both.
  static constexpr uint8_t kIds[kRateChoices] = {0, 4, 3};
  return choice >= 0 && choice < kRateChoices ? kIds[choice] : kIds[1];
}

const char* rate_text(int32_t choice) {
  static constexpr const char* kTexts[kRateChoices] = {"38", "200", "400"};
  return choice >= 0 && choice < kRateChoices ? kTexts[choice] : kTexts[1];
}

int32_t rate_entry(const std::vector<std::string>& captions, const std::string& text) {
  for (size_t i = 0; i < captions.size(); ++i)
    if (captions[i].find(text) != std::string::npos) return int32_t(i);
  return -1;
}

test_emission emission_of(const emission_controls& c, bool modulated) {
  test_emission e;
  e.frequency_mhz = double(c.frequency_mhz);
  e.modulated = modulated;
  e.profile_id = rate_profile_id(c.rate_choice);
  e.tx_power_dbm = c.tx_power_dbm;
  // For a plain carrier these fields keep their zero defaults, so payload bytes 5 to 7 are 0.
  if (modulated) {
    e.carrier_sense_dbm = c.carrier_sense ? c.carrier_sense_dbm : 0;
    e.hopping = hopping_byte(c.separation_mhz, c.hopping_index);
    e.tx_time_ms = c.tx_time_ms;
  }
  return e;
}

frequency_guard::check_result frequency_guard::check(float entered, const std::optional<radio_band>& band) {
  if (band && !(band->freq_min <= entered && entered <= band->freq_max)) return {false, last_accepted};
  last_accepted = entered;
  return {true, entered};
}

std::optional<float> frequency_guard::refresh(const std::optional<radio_band>& band, float shown) {
  // The cached band starts as 0..0, so the first real band counts as a change. With 902..928 and
  // 868.3 shown the answer is 902; the same band next time answers nothing.
  if (!band || *band == cached) return std::nullopt;
  cached = *band;
  if (shown < cached.freq_min || shown > cached.freq_max) return cached.freq_min;
  return std::nullopt;
}

}  // namespace vz
