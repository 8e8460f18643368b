#include "devices/records/radio_row_facts.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/records/device_record.h"
#include "tessaro.h"

namespace vz {

int32_t trecord_radio_facts::radio_chip() const { return d_.radio_chip_kind; }

bool trecord_radio_facts::old_gen_beacon_or_rovik() const {
  return device_type_is_beacon_or_rovik(d_.type_code) && !device_type_is_new_gen(d_.type_code, d_.variant);
}

bool trecord_radio_facts::is_modem() const { return ::device_type_is_modem(d_.type_code); }

int32_t trecord_radio_facts::reported_address() const { return d_.reported_address; }

void make_radio_rows(trobot_vodudoduz_parameters& d, tsymb_vodudoduz_devices_list* list) {
  size_t i = 0;
  for (tradio_settings_set* block : {&d.radio_block, &d.radio_tx_block}) {
    block->facts = std::make_unique<trecord_radio_facts>(d);
    block->rows = std::make_unique<tradio_set_rows>(list, &d, block->facts.get(), block->block_selector);
    d.rows.radio_rows[i++] = block->rows.get();
  }
}

}  // namespace vz
