#include "bench/autogain/auto_gain_list.h"

#include "devices/blocks/debug_block.h"
#include "devices/blocks/system_profile.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/signal_dump_requests.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr int32_t kAmplifierMask = 0x1FFF;
constexpr int32_t kManualAmplification = 0, kAutomaticAmplification = 1;

}  // namespace

trobots_list* auto_gain_list_devices::list() const { return list_ ? list_ : robots_list(); }

std::vector<uint8_t> auto_gain_list_devices::awake(uint8_t (*kind)(uint32_t)) {
  std::vector<uint8_t> out;
  trobots_list* l = list();
  if (!l) return out;
  for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
    const trobot_vodudoduz_parameters* d = l->device_record(a);
    if (d && d->is_awake() && kind(d->type_code)) out.push_back(uint8_t(d->radio_address));
  }
  return out;
}

std::vector<uint8_t> auto_gain_list_devices::awake_beacons() { return awake(device_type_is_beacon); }
std::vector<uint8_t> auto_gain_list_devices::awake_roviks() { return awake(device_type_is_rovik); }

int32_t auto_gain_list_devices::amplifier_limit(uint8_t beacon) {
  trobots_list* l = list();
  trobot_vodudoduz_parameters* d = l ? l->find_device_by_address(beacon) : nullptr;
  if (!d || !d->rows.amplifier_limitation_calibrated) return kAutoGainInitial;
  // A calibration the beacon never reported (the newer beacons are not asked for theirs)
  // gives no limit: its table is all zero, and a test set-up that switched the beacon's
  // sensors on would make the search end at gain 0. Such a beacon is searched up to the
  // full gain, as one the list does not know.
  if (!d->kept_answer<ultrasound_ampl_selfcal_state>()) return kAutoGainInitial;
  sync_selfcal_sensor_mask(*d);
  return d->rows.amplifier_limitation_calibrated->limit;
}

std::optional<int32_t> auto_gain_list_devices::stored_gain(uint8_t beacon) {
  trobots_list* l = list();
  const trobot_vodudoduz_parameters* d = l ? l->find_device_by_address(beacon) : nullptr;
  if (!d || !d->selfcal_flag_set()) return std::nullopt;
  return d->selfcal_value();
}

void auto_gain_list_devices::request_measurement(uint8_t beacon, uint8_t rovik, uint16_t gain) {
  trobots_list* l = list();
  trobot_vodudoduz_parameters* d0 = l ? l->device0() : nullptr;
  if (!d0) return;
  auto& item = d0->request<trobot_async_ultrasound_autogain_data_read>();
  if (!item.is_queued()) item.start_pair(beacon, rovik, gain);
}

auto_gain_devices::save_outcome auto_gain_list_devices::save_gain(uint8_t beacon, uint32_t gain, bool manual) {
  trobots_list* l = list();
  trobot_vodudoduz_parameters* d = l ? l->find_device_by_address(beacon) : nullptr;
  if (!d) return save_outcome::no_record;
  if (!send_autogain_value(*d, uint16_t(gain))) return save_outcome::not_sent;
  if (d->rows.amplification) d->rows.amplification->set_value(manual ? kManualAmplification : kAutomaticAmplification);
  if (d->rows.receiver_amplifier) d->rows.receiver_amplifier->set_value(int32_t(gain) & kAmplifierMask);
  write_ultrasound_params(*d);
  return save_outcome::sent;
}

}  // namespace vz
