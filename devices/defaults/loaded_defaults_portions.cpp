#include "devices/defaults/loaded_defaults_portions.h"

#include "devices/defaults/defaults_settings.h"
#include "devices/records/device_record.h"
#include "wire/crc16.h"

namespace vz {

namespace {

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
      return make_portion(id, m + kModemFloors, kModemDefaultsSize - kModemFloors, false);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<portion_bytes> loaded_defaults_portions::portion(const trobot_vodudoduz_parameters& device, int id) {
  if (has_beacon_defaults(device.type_code)) return beacon_portion(device.beacon_defaults, id);
  if (has_modem_defaults(device.type_code)) return modem_portion(device.modem_defaults, id);
  return std::nullopt;
}

std::optional<portion_bytes> loaded_defaults_portions::router_timings(const trobot_vodudoduz_parameters& device) {
  if (!has_modem_defaults(device.type_code)) return std::nullopt;
  return timings_portion(device.modem_defaults);
}

}  // namespace vz
