#include "devices/blocks/system_profile.h"

#include <map>
#include <memory>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/strings/enum_values.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/links/device_links.h"
#include "devices/params/value_lists.h"
#include "devices/records/device_record.h"

namespace vz {

using namespace netgate;

namespace {

constexpr int32_t kRadioProfileCodes = 5;

// The five receive sensors' combinations in the order the self-calibration stores them:
// singles, pairs, triples, fours, all five.
constexpr uint8_t kCombinations[kSelfcalCombinations] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x03, 0x05, 0x09, 0x11, 0x06, 0x0A,
                                       0x12, 0x0C, 0x14, 0x18, 0x07, 0x0B, 0x13, 0x0D, 0x15, 0x19, 0x0E,
                                       0x16, 0x1A, 0x1C, 0x0F, 0x17, 0x1B, 0x1D, 0x1E, 0x1F};

// A channel rows' value list per distinct set of channel names. Rows keep a pointer to
// their list, so a list is never dropped, also when the profiles are scanned again.
const tenumsvals& channel_values_of(const tsystem_profile& p) {
  if (p.channels.empty()) return value_lists().radio_channel_values;
  static std::map<std::vector<std::string>, std::unique_ptr<tenumsvals>> lists;
  std::vector<std::string> names;
  for (const profile_channel& c : p.channels) names.push_back(c.name);
  auto& held = lists[names];
  if (!held) held = std::make_unique<tenumsvals>(names);
  return *held;
}

// The radio sets the profile applies to: the main block and, for units with one, the
// stream block.
std::vector<tradio_set_rows*> profiled_sets(const trobot_vodudoduz_parameters& d) {
  std::vector<tradio_set_rows*> sets;
  if (d.rows.radio_rows[0]) sets.push_back(d.rows.radio_rows[0]);
  if (has_second_radio_block(d) && d.rows.radio_rows[1]) sets.push_back(d.rows.radio_rows[1]);
  return sets;
}

// Each radio profile entry allowed when the profile holds registers for its code; a
// forbidden current entry steps down (from the first to the last) to the nearest allowed
// one, once round the list at most.
void narrow_radio_profiles(tvodudoduz_parameter_enum* row, const radio_profile_registers& regs) {
  if (!row) return;
  const int32_t n = row->entry_count();
  if (int32_t(row->allowed.size()) != n) row->allowed.assign(size_t(n), 1);
  for (int32_t e = 0; e < n; ++e) {
    const int32_t code = row->code_at(e);
    row->set_allowed(e, code >= 0 && code < kRadioProfileCodes && regs.slot_loaded(size_t(code)));
  }
  if (n == 0 || row->allowed[size_t(row->index)]) return;
  int32_t e = row->index;
  for (int32_t step = 1; step < n; ++step) {
    e = e == 0 ? n - 1 : e - 1;
    if (row->allowed[size_t(e)]) {
      row->set_value(e);
      return;
    }
  }
}

void lock_radio_rows(tradio_set_rows& b, const tsystem_profile& p) {
  const auto lock = [](tvodudoduz_parameter* row, bool locked) {
    if (row) row->profile_lock = locked;
  };
  lock(b.fbase, p.base_frequency_read_only);
  lock(b.modulation, p.modulation_read_only);
  lock(b.chan_spacing, p.channel_spacing_read_only);
  lock(b.offset_cc1101, p.offset_frequency_read_only);
  lock(b.offset_cc1200_cc1120, p.offset_frequency_read_only);
  lock(b.cca_mode, p.cca_mode_read_only);
  lock(b.cca_mode2, p.cca_mode_read_only);
  lock(b.dc_blocking, p.dc_blocking_filter_read_only);
  lock(b.manchester, p.manchester_read_only);
  lock(b.whitening, p.whitening_read_only);
  lock(b.fec, p.fec_read_only);
}

// The channel rows name the profile's channels; the entry shown follows the channel the
// device runs, which is the device's value and stays unmodified. A second channel row
// that shows the first one's channel follows it.
void offer_channels(tradio_set_rows& b, const tenumsvals& values) {
  for (tvodudoduz_parameter_channel* row : {b.channel, b.channel2}) {
    if (!row) continue;
    row->values = &values;
    row->reset_entries();
  }
  for (tvodudoduz_parameter_channel* row : {b.channel, b.channel2}) {
    if (!row || (row == b.channel2 && b.channel && row->linked_row == b.channel)) continue;
    const bool was_modified = row->modified;
    row->set_channel(row->raw);
    if (!was_modified) settle(row);
  }
}

}  // namespace

const tsystem_profile* selected_system_profile(const trobot_vodudoduz_parameters& d) {
  const tsystem_profiles* profiles = system_profiles();
  if (!profiles || !d.rows.system_profile) return nullptr;
  return profiles->item(d.rows.system_profile->value());
}

bool apply_system_profile(trobot_vodudoduz_parameters& d) {
  const tsystem_profile* p = selected_system_profile(d);
  radio_profile_registers regs;
  if (!p || !p->chip_registers(d.radio_chip_kind, regs)) return false;
  bool any_slot = false;
  for (size_t i = 0; i < kRadioSlotCount; ++i) any_slot = any_slot || regs.slot_loaded(i);
  if (!any_slot) return false;  // the profile says nothing of this chip

  narrow_radio_profiles(d.rows.radio_profile, regs);
  if (has_second_radio_block(d)) narrow_radio_profiles(d.rows.radio_profile_stream, regs);
  const tenumsvals& channels = channel_values_of(*p);
  for (tradio_set_rows* set : profiled_sets(d)) {
    lock_radio_rows(*set, *p);
    offer_channels(*set, channels);
  }
  if (tvodudoduz_parameter_enum* hopping = d.rows.hopping_mode) {
    hopping->profile_lock = p->hopping_mode_read_only;
    hopping->set_value(p->hopping_mode_default);
  }
  d.update_applicability();
  return true;
}

int32_t apply_tx_power_limit(trobot_vodudoduz_parameters& d, bool set_value) {
  const tsystem_profile* p = selected_system_profile(d);
  const int32_t code = d.rows.radio_profile ? d.rows.radio_profile->code() : -1;
  const int32_t limit = p ? p->maximum_tx_power[size_t(code >= 0 && code <= 2 ? code : 3)] : 14;
  tradio_settings_set* blocks[2] = {&d.radio_block, &d.radio_tx_block};
  for (size_t i = 0; i < 2; ++i) {
    if (i == 1 && !has_second_radio_block(d)) break;
    tradio_set_rows* set = blocks[i]->rows.get();
    tvodudoduz_parameter_int* power = set ? set->tx_power_dbm : nullptr;
    if (!power) continue;
    power->set_range(power->min, limit);
    if (set_value && limit < power->value()) {
      power->set_value(limit);
      mark_radio_block_for_write(d, *blocks[i]);
    }
  }
  return limit;
}

bool set_fusion_block(trobot_vodudoduz_parameters& d, bool on, std::string& refusal, int32_t mode, int32_t flags) {
  refusal.clear();
  const std::string address = std::to_string(d.radio_address);
  if (!d.active) {
    refusal = "device " + address + " is not active";
    return false;
  }
  if (!d.fusion_block_available()) {
    refusal = "the fusion block is not available for device " + address;
    return false;
  }
  // A program change that counts as modified, whatever the row held.
  const auto set_modified_value = [](tvodudoduz_parameter_enum* row, int32_t value) {
    if (!row) return;
    row->set_value(value);
    row->force_modified = true;
    row->set_modified(true);
    row->force_modified = false;
  };
  tdevice_rows& r = d.rows;
  set_modified_value(r.imu_recorder_on, on ? 1 : 0);
  if (mode >= 0) set_modified_value(r.imu_recorder_mode, mode);
  // The stop and drain flags have no rows: they travel in the block's word as read.
  if (flags >= 0) {
    constexpr uint32_t kStop = 1u << 22, kDrain = 1u << 21;
    d.imu_word84 = (d.imu_word84 & ~(kStop | kDrain)) | (flags > 0 ? kStop : 0) | (flags > 1 ? kDrain : 0);
  }
  // A write the block gates refuse is no switch the recorder may count on; the rows keep
  // the change for the next write.
  if (!write_imu_params(d, 0)) {
    refusal = "the IMU block of device " + address + " cannot be written now";
    return false;
  }
  return true;
}

uint8_t selfcal_combination_mask(int32_t index) {
  return index >= 0 && index < kSelfcalCombinations ? kCombinations[index] : 0;
}

int32_t combination_limit(uint8_t mask, const std::array<uint8_t, 34>& state) {
  for (size_t i = 0; i < std::size(kCombinations); ++i)
    if (kCombinations[i] == mask) return int32_t(state[1 + i]) * kSelfcalLimitUnit;
  return kSelfcalDefaultLimit;
}

uint8_t selfcal_sensor_mask(const trobot_vodudoduz_parameters& d) {
  const int first = device_links().map_data->submaps_all_frozen() ? 6 : 1;
  uint8_t mask = 0;
  for (int n = 0; n < 5; ++n)
    if (d.us_sensor[size_t(first + n)]) mask |= uint8_t(1u << n);
  return mask;
}

void sync_selfcal_sensor_mask(trobot_vodudoduz_parameters& d) {
  tvodudoduz_parameters_amplifier_limit* row = d.rows.amplifier_limitation_calibrated;
  if (!row) return;
  const int32_t limit = combination_limit(selfcal_sensor_mask(d), d.selfcal_state);
  if (limit != row->limit) row->set_limit(limit);
}

}  // namespace vz
