// The radio register block of a device: the image a register read brings back decoded
// into the block's rows by the chip it names, and a change written back, the whole block
// or only the radio address, with what an address change drags along.
#include <array>
#include <string>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/blocks/system_profile.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/links/device_links.h"
#include "devices/params/radio_chip.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/radio_requests.h"

namespace vz {

using namespace netgate;

namespace {

// Tells whether a cc1101's power is handled in dBm, judged by device 0 and not by the device
// itself. Without a list or a device 0 the answer is no, and the PATABLE row is used.
bool port_unit_writes_dbm(const trobot_vodudoduz_parameters& d) {
  trobots_list* list = list_of(d);
  const trobot_vodudoduz_parameters* unit = list ? list->device0() : nullptr;
  if (!unit) return false;
  return (unit->type_code >= 51 && unit->type_code <= 53) || unit->has_capability_bit5();
}

int32_t chip_of_image(const uint8_t* image) {
  if (image[0] == 'I' && image[1] == 0xA6) return chip_cc1200;
  if (image[0] == 'I' && image[1] == 0xA7) return chip_cc1120;
  // The cc1101 is the fallback: an image that starts with neither of the two marks is decoded as
  // one.
  return chip_cc1101;
}

void show_power_rows(trobot_vodudoduz_parameters& d, tradio_set_rows& rows, int32_t chip) {
  // One kind of power row fits at a time: PATABLE or the device's own dBm row for a cc1101,
  // tx_power_dbm for the other chips. build_write picks item3 by the same test, so the row shown
  // is the row sent.
  const bool dbm_row = chip == chip_cc1101 && port_unit_writes_dbm(d);
  if (rows.patable) rows.patable->set_visible(chip == chip_cc1101 && !dbm_row);
  if (d.rows.own_tx_power_db) d.rows.own_tx_power_db->set_visible(dbm_row);
  if (rows.tx_power_dbm) rows.tx_power_dbm->set_visible(chip != chip_cc1101);
}

void decode_cc1101(trobot_vodudoduz_parameters& d, tradio_set_rows& r, const uint8_t* img) {
  // The image is indexed by the cc1101's own register addresses: 0x0A is the channel, and 0x0D to
  // 0x0F hold the base frequency, high byte first.
  if (r.channel) r.channel->set_channel(img[0x0A]);
  if (r.freq_if[chip_cc1101]) r.freq_if[chip_cc1101]->set_reg(uint8_t(img[0x0B] & 0x1F));
  if (r.offset_cc1101) r.offset_cc1101->set_reg(img[0x0C]);
  if (r.fbase) r.fbase->set_regs(img[0x0F], img[0x0E], img[0x0D]);
  // Register 0x10 is shared. With 0x5B the low nibble gives the data rate exponent 11, and the two
  // upper bit pairs give 1 and 1 for the channel bandwidth.
  if (r.datarate) r.datarate->set_regs(img[0x10] & 0x0F, img[0x11]);
  if (r.chanbw[chip_cc1101]) r.chanbw[chip_cc1101]->set_regs((img[0x10] >> 6) & 3, (img[0x10] >> 4) & 3);
  if (r.modulation) r.modulation->set_reg((img[0x12] >> 4) & 7);
  // Bit 7 turns the DC filter off, so it is inverted: 0x93 gives modulation 1, no DC blocking and
  // Manchester off.
  take(r.dc_blocking, (img[0x12] & 0x80) ? 0 : 1);
  take(r.manchester, int32_t((img[0x12] >> 3) & 1));
  take(r.whitening, int32_t((img[0x08] >> 6) & 1));
  if (r.chan_spacing) r.chan_spacing->set_regs(img[0x13] & 3, img[0x14]);
  take(r.fec, int32_t((img[0x13] >> 7) & 1));
  if (r.deviation[chip_cc1101]) r.deviation[chip_cc1101]->set_regs((img[0x15] >> 4) & 7, img[0x15] & 7);
  take(r.cca_mode, int32_t((img[0x17] >> 4) & 0x0F));
  if (r.patable) r.patable->set_reg(img[0x2F]);
  // The same byte fills the PATABLE row as a raw register and this row as signed dBm, where 0xF6
  // reads as -10.
  take(d.rows.own_tx_power_db, int32_t(int8_t(img[0x2F])));
}

void decode_cc1200_cc1120(tradio_set_rows& r, const uint8_t* img, int32_t chip) {
  // The indexes here differ from the cc1101 image, so the chip must be settled before decoding.
  // Byte 6 is shared by the deviation and, in bits 3 to 5, the modulation.
  if (r.deviation[chip]) r.deviation[chip]->set_regs(img[6], img[5]);
  if (r.modulation) r.modulation->set_reg((img[6] >> 3) & 7);
  take(r.dc_blocking, (img[7] & 0x40) ? 0 : 1);
  if (r.chanbw[chip]) r.chanbw[chip]->set_reg(img[10]);
  if (chip == chip_cc1200 && r.freq_if[chip_cc1200]) r.freq_if[chip_cc1200]->set_reg(img[27], img[10]);
  if (chip == chip_cc1120 && r.freq_if[chip_cc1120]) r.freq_if[chip_cc1120]->set_reg(img[41]);
  take(r.manchester, int32_t((img[11] >> 5) & 1));
  // The high nibble of byte 13 is the exponent and the rest a 20-bit mantissa: 0x43, 0xA9, 0x2A
  // give 4 and 0x3A92A.
  if (r.datarate) r.datarate->set_regs(img[13] >> 4, (img[13] & 0x0F) << 16 | img[14] << 8 | img[15]);
  if (r.fbase) {
    r.fbase->band = img[21];
    r.fbase->set_regs(img[32], img[31], img[30]);
  }
  take(r.whitening, int32_t((img[23] >> 6) & 1));
  // Only a cc1200 has this bit read; a cc1120 shows 0, and build_write sends 0 for it too.
  take(r.fec, chip == chip_cc1200 ? int32_t((img[23] >> 7) & 1) : 0);
  take(r.tx_power_dbm, radio_conv::tx_power_dbm(img[25]));
  take(r.cca_mode2, img[43] != 0 ? 1 : 0);
  if (r.offset_cc1200_cc1120) r.offset_cc1200_cc1120->set_reg(img[44]);
  if (r.chan_spacing) {
    // Hundredths of a kHz, low byte first: 0x20, 0x4E make 20000, which is 200 kHz. build_write
    // scales by the same 100 on the way back.
    r.chan_spacing->khz = float((img[45] | img[46] << 8) / 100.0);
    settle(r.chan_spacing);
  }
  if (r.channel) r.channel->set_channel(img[47]);
}

// The three "Device address" rows (one value, shown in three groups).
std::array<tvodudoduz_parameter*, 3> address_rows(const tdevice_rows& r) {
  return {r.device_address, r.main_device_address, r.stream_device_address};
}

bool any_address_modified(const tdevice_rows& r) {
  for (tvodudoduz_parameter* row : address_rows(r))
    if (modified(row)) return true;
  return false;
}

void settle_address_rows(const tdevice_rows& r) {
  for (tvodudoduz_parameter* row : address_rows(r)) settle(row);
}

// The robot pairs' re-addressing sequence, armed here and stepped by the map window.
struct readdressing_record {
  bool active = false;
  int step = 0;
  double armed_at = 0;
  int32_t paired = 0, paired_next = 0, new_address = 0, new_previous = 0;
};
readdressing_record& readdressing() {
  static readdressing_record r;
  return r;
}

radio_parameters_regs build_write(const trobot_vodudoduz_parameters& d, const tradio_settings_set& set) {
  // The rows are used without a test, so the caller must have checked them, as write_radio_block
  // does.
  const tradio_set_rows& r = *set.rows;
  const int32_t chip = d.radio_chip_kind;
  radio_parameters_regs w{};
  w.item0_address = uint8_t(int_of(d.rows.device_address));
  // The data rate goes out only for a cc1101; for the other chips this flag marks the item as left
  // out.
  w.omit_item1 = chip == chip_cc1101 ? 0 : 1;
  if (chip == chip_cc1101 && r.datarate) w.item1 = uint32_t(r.datarate->get_regs());
  w.item2 = uint8_t(r.modulation ? r.modulation->reg : 0);
  if (chip == chip_cc1101)
    w.item3 = uint8_t(port_unit_writes_dbm(d) ? int_of(d.rows.own_tx_power_db) : (r.patable ? r.patable->reg : 0));
  else
    w.item3 = uint8_t(int_of(r.tx_power_dbm));
  w.item4 = on(r.dc_blocking) ? 0 : 1;
  // Items 4 and 11 come with a marker that is set only when their row was edited.
  w.send_item4 = modified(r.dc_blocking) ? 1 : 0;
  w.item5 = on(r.manchester) ? 1 : 0;
  w.item6 = on(r.whitening) ? 1 : 0;
  w.item7 = uint32_t(r.fbase ? r.fbase->word : 0) & 0xFFFFFF;
  if (chip == chip_cc1101)
    w.item8 = uint16_t(r.chan_spacing ? r.chan_spacing->get_regs() : 0);
  else
    w.item8 = uint16_t(scaled(r.chan_spacing ? r.chan_spacing->khz : 0, 100));
  w.item9 = uint8_t(r.channel ? r.channel->raw : 0);
  w.item10 = uint8_t(chip == chip_cc1101 && r.freq_if[chip_cc1101] ? r.freq_if[chip_cc1101]->get_reg() : 0);
  const tvodudoduz_parameter_frequency_offset* offset =
      chip == chip_cc1101 ? r.offset_cc1101 : r.offset_cc1200_cc1120;
  w.item11_present = modified(offset) ? 1 : 0;
  w.item11 = offset ? offset->get_reg() : 0;
  w.item12 = uint8_t(r.deviation[chip] ? r.deviation[chip]->get_regs() : 0);
  w.item13 = uint8_t(r.chanbw[chip] ? r.chanbw[chip]->get_regs() : 0);
  // A cc1101 mode goes back to the high nibble it was decoded from, so mode 3 becomes 0x30; the
  // other chips carry a plain 0 or 1.
  w.item14 = chip == chip_cc1101 ? uint8_t(int_of(r.cca_mode) * 16) : uint8_t(on(r.cca_mode2) ? 1 : 0);
  w.item15 = chip == chip_cc1120 ? 0 : uint8_t(on(r.fec) ? 1 : 0);
  if (dynamic_cast<const trobot_vodudoduz_parameters_ext_rhr*>(&d))
    w.item16 = uint32_t(d.cpu_id[0]) | uint32_t(d.cpu_id[2]) << 8 | uint32_t(d.cpu_id[4]) << 16;
  w.block = set.block_selector;
  return w;
}

// Another active plain device answers at the address already.
bool address_taken(const trobot_vodudoduz_parameters& d, int32_t address) {
  trobots_list* list = list_of(d);
  trobot_vodudoduz_parameters* other = list ? list->device(address) : nullptr;
  return other && other != &d && other->active && !is_ext_unit(other);
}

}  // namespace

bool radio_rows_pending_change(const trobot_vodudoduz_parameters& d) {
  const tradio_set_rows* rows = d.radio_block.rows.get();
  if (rows) {
    for (const tvodudoduz_parameter* row : rows->all_rows()) {
      if (row == rows->channel2) continue;  // the stream channel travels with the TX block
      if (row->pending_write()) return true;
    }
  }
  // A waiting profile change counts as a radio change too, and so rules out an address-only write.
  return d.rows.radio_profile && d.rows.radio_profile->pending_write();
}

void apply_radio_regs(trobot_vodudoduz_parameters& d, tradio_settings_set& set) {
  if (!set.rows) return;
  tradio_set_rows& rows = *set.rows;
  const uint8_t* img = set.registers.data();
  const int32_t chip = chip_of_image(img);
  // Compared before set_chip_kind, as afterwards the change could no longer be seen.
  const bool chip_changed = chip != d.radio_chip_kind;
  set_chip_kind(d, chip);
  show_power_rows(d, rows, chip);
  // Only the main block, selector 0, sets the device address. Its byte lies at 0x09 for a cc1101
  // and at 2 for the others, and the caption is rebuilt here only when the address differs.
  if (set.block_selector == 0 && d.rows.device_address) {
    const int32_t address = chip == chip_cc1101 ? img[0x09] : img[2];
    if (d.rows.device_address->value() != address) {
      take(d.rows.device_address, address);
      d.update_button();
    }
  }
  if (chip == chip_cc1101) {
    decode_cc1101(d, rows, img);
  } else {
    decode_cc1200_cc1120(rows, img, chip);
    apply_system_profile(d);
  }
  apply_tx_power_limit(d, true);
  set.mark_answered();
  // The control block's layout follows the chip: it is read again.
  if (chip_changed) d.control_read = false;
  d.update_button();
}

bool write_radio_block(trobot_vodudoduz_parameters& d, tradio_settings_set& set, bool from_dialog) {
  if (!set.rows) return false;
  tdevice_rows& r = d.rows;
  const bool main_block = set.block_selector == 0;
  const bool address_change = from_dialog || any_address_modified(r);
  // Sending the address alone needs the main block, the program's switch, an address change and no
  // other radio edit waiting, since such an edit would not travel with it.
  const bool address_only =
      main_block && gparams().radio_address_only_write && address_change && !radio_rows_pending_change(d);
  // Journalled before the checks below, so an attempt that is then refused is recorded as well.
  if (from_dialog || modified(r.device_address)) {
    journal("RADIO WRITE " + display_name_of(d) + "\n: address " + std::to_string(int_of(r.device_address)) + " - " +
            (address_only ? "ADDRESS ONLY" : "the whole radio block") +
            " (switch=" + (gparams().radio_address_only_write ? "1" : "0") + ", dialog=" + (from_dialog ? "1" : "0") +
            ", other radio rows modified=" + (radio_rows_pending_change(d) ? "1" : "0") + ")");
  }
  if (!link_ready() || !d.init_confirmed()) return false;
  // Each block selector has its own request slot, so a write of one block does not hold up the
  // other. A write that is queued but not started does not stop a new one here.
  auto& write = d.request_in_slot<trobot_async_write_cc1101_parameters_regs>(set.block_selector, set.block_selector);
  if (write.is_queued() && write.started) return false;  // a write of this block is under way

  const int32_t new_address = int_of(r.device_address);
  bool retune = false;
  if (address_change) {
    if (device_type_is_rovik(d.type_code) && int_of(r.pairing_mode) == 1) {
      write.follow_up_address = int_of(r.address_of_paired_rovik);
      write.follow_up_value = new_address;
    }
    if (device_is_kubrel2_slave_beacon(d.type_code, d.variant)) {
      // The slave is re-addressed through its master, which takes the next address.
      trobots_list* list = list_of(d);
      // A pair sits on neighbouring addresses: moving slave 5 to 20 looks up the master at 6, sets
      // it to 21 and writes the master's block as if the dialog had asked.
      trobot_vodudoduz_parameters* master = list ? list->device(d.radio_address + 1) : nullptr;
      if (master && device_is_kubrel2_master_beacon(master->type_code, master->variant)) {
        master->rows.device_address->set_value(new_address + 1);
        master->rows.device_address->set_modified_as(true, true);
        write_radio_block(*master, master->radio_block, true);
      }
      // The slave's own block is not written. Its address row returns to the present address, and
      // the result is false even when the master's write has started.
      settle_address_rows(r);
      take(r.device_address, d.radio_address);
      return false;
    }
    if (device_is_kubrel2_master_beacon(d.type_code, d.variant)) {
      readdressing_record& seq = readdressing();
      if (seq.active) return false;
      const int32_t paired = int_of(r.address_of_paired_rovik);
      // For a master moving to 21 whose partner is 5, this stores 5 and 6 as the paired addresses
      // and 21 and 20 as the new ones, 20 being the slave's.
      seq = {true, 1, mono_now(), paired, paired + 1, new_address, new_address - 1};
      // Skips the address check below. A pair moving from 5 and 6 to 4 and 5 would otherwise be
      // refused, as the master's new address is still held by its slave.
      retune = true;
    }
  }
  if (!retune && !is_ext_unit(&d) && address_change && address_taken(d, new_address)) {
    message_dlg("Device with this address already in network: " + std::to_string(new_address), dlg_error, btn_ok);
    // The row goes back to the address the device has now and is settled, so the refused address
    // does not stay behind as an edit.
    take(r.device_address, d.radio_address);
    settle_address_rows(r);
    set.write_pending = false;
    return false;
  }
  if (main_block) write.address_only = address_only;
  // The registers are built last, from the rows as the steps above left them.
  return write.start(build_write(d, set), &set);
}

}  // namespace vz
