/*
 * Answers what the radio register rows ask about a device by reading its record at the moment of
 * the call. Nothing is copied here, so a new type code or another selected profile shows in the
 * next answer. Channel and frequency answers go through the record's selected profile, and
 * make_radio_rows() gives each of the two radio blocks its own facts and rows.
 */
#include "devices/records/radio_row_facts.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/system_profile.h"
#include "devices/defaults/system_profiles.h"
#include "devices/records/device_record.h"
#include "tessaro.h"

namespace vz {

int32_t trecord_radio_facts::radio_chip() const { return d_.radio_chip_kind; }

bool trecord_radio_facts::old_gen_beacon_or_rovik() const {
  return device_type_is_beacon_or_rovik(d_.type_code) && !device_type_is_new_gen(d_.type_code, d_.variant);
}

int32_t trecord_radio_facts::profile_channel_code(int32_t entry) const {
  const tsystem_profile* p = selected_system_profile(d_);
  // A negative entry must be refused before the cast to size_t, which would turn it into a huge
  // index.
  if (!p || entry < 0 || size_t(entry) >= p->channels.size()) return -1;
  return p->channels[size_t(entry)].number;
}

int32_t trecord_radio_facts::profile_channel_entry(int32_t code) const {
  const tsystem_profile* p = selected_system_profile(d_);
  if (!p) return -1;
  for (size_t i = 0; i < p->channels.size(); ++i)
    if (p->channels[i].number == code) return int32_t(i);
  return -1;
}

bool trecord_radio_facts::profile_allows_frequency(double mhz) const {
  const tsystem_profile* p = selected_system_profile(d_);
  return !p || p->frequency_in_range(float(mhz));
}

bool trecord_radio_facts::is_modem() const { return ::device_type_is_modem(d_.type_code); }

int32_t trecord_radio_facts::reported_address() const { return d_.reported_address; }

void make_radio_rows(trobot_vodudoduz_parameters& d, tsymb_vodudoduz_devices_list* list) {
  size_t i = 0;
  for (tradio_settings_set* block : {&d.radio_block, &d.radio_tx_block}) {
    // The rows keep working through a raw pointer to the facts, so the facts are made first.
    block->facts = std::make_unique<trecord_radio_facts>(d);
    block->rows = std::make_unique<tradio_set_rows>(list, &d, block->facts.get(), block->block_selector);
    d.rows.radio_rows[i++] = block->rows.get();
  }
}

}  // namespace vz
