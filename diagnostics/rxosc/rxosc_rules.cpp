/*
 * Small decisions of the receive oscilloscope window, kept apart from it: which unit is asked for
 * a dump and with what options, the texts naming the units, the pace of the dumps, and reading or
 * changing a unit's amplifier and filter. The setters change the parameter row first and then call
 * for a write of the ultrasound parameters. rxosc_frames_device offers the same operations for its
 * current unit and copes with having none.
 */
#include "diagnostics/rxosc/rxosc_rules.h"

#include <cstdio>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/records/device_record.h"
#include "devices/requests/block_requests.h"

namespace vz {

rxosc_unit dump_reader(int32_t mode, int32_t channel) {
  if (mode == kToBeacon) return rxosc_unit::beacon;
  if (mode == kMultichannel && channel >= kRxChannels) return rxosc_unit::beacon;
  return rxosc_unit::device;
}

// The peer's address travels in the field named channel, while the channel under test goes into
// receiver and is 0 outside the multichannel mode. The single_tx flag has no effect in the
// multichannel mode.
ultrasound_rcv_request rxosc_request_options(int32_t mode, uint8_t peer, uint8_t channel, bool ext_delay,
                                             bool single_tx) {
  ultrasound_rcv_request r{};
  r.mode = uint8_t(mode);
  r.channel = peer;  // byte 1
  r.receiver = mode == kMultichannel ? channel : 0;
  r.start_flag_a = ext_delay ? 1 : 0;
  r.start_flag_b = single_tx && mode != kMultichannel ? 1 : 0;
  r.options = 0;
  return r;
}

// Three is the least width, not a limit: 7 gives "007", 1234 stays "1234".
std::string three_digits(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", int(n));
  return text;
}

// With beacon 7 and selected device 12 the first label is "012==>007" in the to-beacon mode and
// "007==>012" otherwise; the second is its reverse. A negative selected address stands for none
// and shows as "000".
rxosc_unit_labels unit_labels_of(int32_t mode, int32_t beacon_address, int32_t selected_address) {
  const std::string a = three_digits(beacon_address);
  const std::string s = selected_address < 0 ? "000" : three_digits(selected_address);
  if (mode == kToBeacon) return {s + "==>" + a, a + "==>" + s};
  return {a + "==>" + s, s + "==>" + a};
}

const char* const kNoDeviceSelected = "no device selected";
std::string not_exist_text(int32_t address) { return "N" + std::to_string(address) + " not exist"; }
std::string sleeping_text(int32_t address) { return "N" + std::to_string(address) + " is sleeping"; }
std::string no_signal_text(int32_t address) { return "N" + std::to_string(address) + " sent no signal"; }

bool rxosc_turn_pacer::take(bool every_turn) {
  if (every_turn) {
    // Clearing the count makes a later change to paced turns wait the full kTurnsPerDump calls.
    turns_ = 0;
    return true;
  }
  if (++turns_ < kTurnsPerDump) return false;
  turns_ = 0;
  return true;
}

bool has_amplifier_row(const trobot_vodudoduz_parameters& d) { return d.rows.receiver_amplifier != nullptr; }

// 0 can also mean that the row is missing; has_amplifier_row tells the two apart.
int32_t amplifier_of(const trobot_vodudoduz_parameters& d) {
  return d.rows.receiver_amplifier ? d.rows.receiver_amplifier->value() : 0;
}

bool amplifier_is_agc(const trobot_vodudoduz_parameters& d) {
  return d.rows.amplification && d.rows.amplification->value() == 1;
}

bool set_receiver_amplifier(trobot_vodudoduz_parameters& d, int32_t value) {
  auto* row = d.rows.receiver_amplifier;
  // An unchanged value ends here, so repeated calls with the same setting cause no further writes
  // to the unit.
  if (!row || row->value() == value) return false;
  row->set_value(value);
  row->set_modified_as(true, true);
  write_ultrasound_params(d);
  return true;
}

// -1 means that the unit has no filter row.
int32_t filter_code_of(const trobot_vodudoduz_parameters& d) {
  return d.rows.filter_selection ? d.rows.filter_selection->value() : -1;
}

bool set_filter_code(trobot_vodudoduz_parameters& d, int32_t code) {
  auto* row = d.rows.filter_selection;
  if (!row || row->value() == code) return false;
  row->set_value(code);
  row->set_modified_as(true, true);
  write_ultrasound_params(d);
  return true;
}

bool ultrasound_write_queued(trobot_vodudoduz_parameters& d) {
  return d.request<trobot_async_ultrasound_parameters_write>().is_queued();
}

bool rxosc_frames_device::newer_layout() {
  return current && device_type_is_new_gen(current->type_code, current->variant);
}

// The vz:: prefix is needed: without it the name would find this member, which hides the free
// function.
bool rxosc_frames_device::ultrasound_write_queued() { return current && vz::ultrasound_write_queued(*current); }

// Without a current unit the receiver's address is 0.
unit_pair rxosc_frames_device::units() {
  return {current ? current->request_address() : uint8_t(0), transmitting};
}

void rxosc_frames_device::write_amplifier(int32_t value) {
  if (current) set_receiver_amplifier(*current, value);
}

}  // namespace vz
