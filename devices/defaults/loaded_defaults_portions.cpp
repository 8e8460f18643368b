/*
 * Cuts the device's loaded defaults images into upload portions, each framed by one helper that
 * adds the id, an optional sub-index and the CRC. Plain groups are byte ranges between layout
 * offsets, and optional tables are left out unless their loaded flag is set. Radio portions
 * combine the channel bytes of the defaults with register slots of a system profile, so they
 * depend on both having been loaded. An empty optional means that there is nothing to send for
 * that request.
 */
#include "devices/defaults/loaded_defaults_portions.h"

#include "devices/defaults/defaults_settings.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/records/device_record.h"
#include "wire/crc16.h"

namespace vz {

namespace {

// The CRC covers the data alone and goes low byte first. Three data bytes with a sub-index make 1
// + 1 + 3 + 2 = 7 bytes, of which the CRC covers 3. The sub-index starts as 0 and may be changed
// afterwards without a new CRC.
portion_bytes make_portion(int id, const uint8_t* data, size_t length, bool sub_index) {
  portion_bytes p;
  p.push_back(uint8_t(id));
  if (sub_index) p.push_back(0);
  p.insert(p.end(), data, data + length);
  const size_t covered = p.size() - (sub_index ? 2 : 1);
  const uint16_t crc = tessaro::crc16(p.data() + (sub_index ? 2 : 1), covered);
  p.push_back(uint8_t(crc & 0xFF));
  p.push_back(uint8_t(crc >> 8));
  return p;
}


// Most groups end where the next offset begins, so the lengths follow from the order of the layout
// constants; moving a group in the image changes what its neighbour sends.
std::optional<portion_bytes> beacon_portion(const tdefaults_beacon& d, int id) {
  const uint8_t* b = d.bytes.data();
  switch (id) {
    case portion_modes:
      return make_portion(id, b + kBeaconMode, kBeaconUs - kBeaconMode, false);
    case portion_ultrasound:
      return make_portion(id, b + kBeaconUs, kBeaconMisc - kBeaconUs, false);
    case portion_misc:
      return make_portion(id, b + kBeaconMisc, kBeaconImu - kBeaconMisc, false);
    case portion_imu:
      return make_portion(id, b + kBeaconImu, kBeaconTrigger1 - kBeaconImu, false);
    case portion_ekf:
      return make_portion(id, b + kBeaconEkf, kBeaconDefaultsSize - kBeaconEkf, false);
    case portion_gradient_a:
      // A table that no file filled is held back, so its unset bytes are never sent as if they
      // were values.
      if (!b[kBeaconTrigger1Loaded]) return std::nullopt;
      return make_portion(id, b + kBeaconTrigger1, kTriggerTableSize, true);
    case portion_gradient_b:
      if (!b[kBeaconTrigger2Loaded]) return std::nullopt;
      return make_portion(id, b + kBeaconTrigger2, kTriggerTableSize, true);
    case portion_abc:
      if (!b[kBeaconFiltersLoaded]) return std::nullopt;
      return make_portion(id, b + kBeaconFilters, kFilterTableSize, true);
    case portion_distance_calibration: {
      const uint8_t* cal = b + kBeaconCalibration;
      // The limit keeps the copy within the table's entries. The length is the count byte plus 6
      // bytes for each entry: 5 entries give 31 bytes.
      const size_t n = std::min<size_t>(cal[kCalCount], kCalEntryMax);
      return make_portion(id, cal + kCalCount, 1 + 6 * n, true);
    }
    default:
      return std::nullopt;
  }
}

// The router timings with their masks and the two tails' values.
portion_bytes timings_portion(const modem_defaults_image& d) {
  const uint8_t* m = d.bytes.data();
  // The three ranges are joined into one block because the tails are stored apart from the
  // timings; each tail stops before its presence byte, which is not sent.
  std::vector<uint8_t> data(m + kModemTimings, m + kModemTail1);
  data.insert(data.end(), m + kModemTail1, m + kModemTail1Present);
  data.insert(data.end(), m + kModemTail2, m + kModemTail2Present);
  return make_portion(portion_modem_router_timings, data.data(), data.size(), false);
}

std::optional<portion_bytes> modem_portion(const modem_defaults_image& d, int id) {
  const uint8_t* m = d.bytes.data();
  switch (id) {
    case portion_modem_modes:
      return make_portion(id, m + kModemModes, kModemRouter - kModemModes, false);
    case portion_modem_router:
      return make_portion(id, m + kModemRouter, kModemRouterExtra - kModemRouter, false);
    case portion_modem_router_extra:
      return make_portion(id, m + kModemRouterExtra, kModemTimings - kModemRouterExtra, false);
    case portion_modem_router_timings:
      return timings_portion(d);
    case portion_modem_floors:
      // The record marks floors that lack a value, and the whole group is then withheld rather
      // than sent in part.
      if (d.floors_without_value) return std::nullopt;
      return make_portion(id, m + kModemFloors, kModemDefaultsSize - kModemFloors, false);
    default:
      return std::nullopt;
  }
}

constexpr uint8_t kApplyRadioId = 10;
constexpr uint8_t kNoValue = 255;

// The row's value is used as a position in the profile list, not as a profile id or band code. A
// position outside the list, such as -1, gives null just as a record without the row does.
const tsystem_profile* selected_profile(const trobot_vodudoduz_parameters& d) {
  const tsystem_profiles* all = system_profiles();
  if (!all || !d.rows.system_profile) return nullptr;
  const int32_t index = d.rows.system_profile->value();
  return index >= 0 && index < all->count() ? all->item(index) : nullptr;
}

// channel: the three radio-channel bytes of the defaults (data rate, fallback, channel
// list index). Data after the id and the block: profile id, band, chip, slot, the slot.
std::optional<portion_bytes> data_rate_portion(const tsystem_profile* profile, const uint8_t* channel, int chip,
                                               int block, bool apply) {
  radio_profile_registers regs;
  if (!profile || !profile->chip_registers(chip, regs)) return std::nullopt;
  int slot = -1;
  // The range test has to come before slot_loaded in both branches. The default rate wins when its
  // slot is loaded: with rates 2 and 1 and only slot 1 loaded, slot 1 is sent.
  if (channel[0] < kRadioSlotCount && regs.slot_loaded(channel[0])) {
    slot = channel[0];
  } else if (channel[1] < kRadioSlotCount && regs.slot_loaded(channel[1])) {
    slot = channel[1];
  }
  if (slot < 0) return std::nullopt;
  std::vector<uint8_t> data = {uint8_t(profile->profile_id), regs.band(), uint8_t(chip), uint8_t(slot)};
  const uint8_t* s = regs.slot(size_t(slot));
  // The number of slot bytes depends on the chip, with one length for the CC1101 and another for
  // the rest.
  data.insert(data.end(), s, s + (chip == chip_cc1101 ? kCc1101SlotSent : kCc1200SlotSent));
  // The CC1200 and CC1120 take their channel from the profile's channel list.
  constexpr size_t kChannelAt = 4;
  // Four leading bytes precede the slot, so index 4 is the slot's first byte. An index of 255 or
  // past the end of the list leaves the slot's own byte. The change must be made before framing,
  // as the CRC covers it.
  if (chip != chip_cc1101 && channel[2] != kNoValue && channel[2] < profile->channels.size())
    data[kChannelAt] = profile->channels[channel[2]].number;
  portion_bytes p = make_portion(apply ? kApplyRadioId : 0, data.data(), data.size(), true);
  // Can be set after framing because the CRC skips the sub-index.
  p[1] = uint8_t(block);
  return p;
}

}  // namespace

// Repeats the slot test of data_rate_portion for the first radio channel, so the two must change
// together. They differ when no profile is selected: this check passes, while the portion is
// empty.
bool default_data_rate_usable(const trobot_vodudoduz_parameters& d) {
  const tsystem_profile* profile = selected_profile(d);
  radio_profile_registers regs;
  if (!profile || !profile->chip_registers(d.radio_chip_kind, regs)) return true;
  const bool modem = has_modem_defaults(d.type_code) && !has_beacon_defaults(d.type_code);
  const uint8_t* channel = modem ? d.modem_defaults.bytes.data() + kModemChannel1
                                 : d.beacon_defaults.bytes.data() + kBeaconChannel1;
  return (channel[0] < kRadioSlotCount && regs.slot_loaded(channel[0])) ||
         (channel[1] < kRadioSlotCount && regs.slot_loaded(channel[1]));
}

std::optional<portion_bytes> loaded_defaults_portions::portion(const trobot_vodudoduz_parameters& device, int id) {
  if (has_beacon_defaults(device.type_code)) return beacon_portion(device.beacon_defaults, id);
  if (has_modem_defaults(device.type_code)) return modem_portion(device.modem_defaults, id);
  return std::nullopt;
}

std::optional<portion_bytes> loaded_defaults_portions::radio_portion(const trobot_vodudoduz_parameters& device,
                                                                    int block, bool apply) {
  // Block 0 takes the first radio channel and block 1 the second; the number also becomes the
  // portion's sub-index. Any other block gives nothing.
  if (!has_beacon_defaults(device.type_code) || block < 0 || block > 1) return std::nullopt;
  const uint8_t* channel = device.beacon_defaults.bytes.data() + (block == 0 ? kBeaconChannel1 : kBeaconChannel2);
  return data_rate_portion(selected_profile(device), channel, device.radio_chip_kind, block, apply);
}

std::optional<portion_bytes> loaded_defaults_portions::modem_radio_portion(const trobot_vodudoduz_parameters& device,
                                                                          int chip_kind, bool apply) {
  if (!has_modem_defaults(device.type_code)) return std::nullopt;
  // The chip comes from the caller rather than from the device record, and the sub-index is fixed
  // at 0 because only the first channel is used.
  return data_rate_portion(selected_profile(device), device.modem_defaults.bytes.data() + kModemChannel1, chip_kind,
                           0, apply);
}

// The device search loads each scan file into the general profile; the modem takes the
// chosen data rate of that profile for a while and falls back on its own, so the standing
// profile row is never touched.
std::optional<portion_bytes> loaded_defaults_portions::rf_scan_profile_portion(const trobot_vodudoduz_parameters& device,
                                                                              int chip_kind) {
  tsystem_profiles* all = system_profiles();
  if (!all || !has_modem_defaults(device.type_code)) return std::nullopt;
  // The channel bytes still come from the device's own modem defaults; only the registers come
  // from the general profile. Passing false for apply gives the portion id 0.
  return data_rate_portion(&all->general(), device.modem_defaults.bytes.data() + kModemChannel1, chip_kind, 0, false);
}

// Gives the same bytes as asking for the router timings by id, but tests only for modem defaults,
// without the beacon test first.
std::optional<portion_bytes> loaded_defaults_portions::router_timings(const trobot_vodudoduz_parameters& device) {
  if (!has_modem_defaults(device.type_code)) return std::nullopt;
  return timings_portion(device.modem_defaults);
}

}  // namespace vz
