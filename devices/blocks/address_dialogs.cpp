/*
 * Asks the operator for a new device address and carries it out in one of two ways. A device's own
 * change goes through its address row and a write of its main radio block. A unit sharing an
 * address is reached by a command through device 0 that carries its short CPU id. The input box is
 * reached through a replaceable link and reports by callback, so the work happens in the
 * callbacks. Both command senders log the change before sending, so the log line exists whatever
 * the send returns.
 */
#include "devices/blocks/address_dialogs.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/state/stand_ins.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {

class integer_input_box_stand_in final : public integer_input_box, public stand_in {
 public:
  integer_input_box_stand_in() : stand_in("devices -> the shell's integer input box") {}
  void ask_int(const std::string&, int32_t, int32_t, int32_t, std::function<void(int32_t)>) override {}
};

std::string caption_of(const trobot_vodudoduz_parameters& d) {
  return "Enter new address for device n" + std::to_string(d.radio_address);
}

}  // namespace

// Returns a reference to the static pointer, so assigning to the result installs another box for
// all later calls.
integer_input_box*& integer_input_box_link() {
  static integer_input_box* link = &shared_stand_in<integer_input_box_stand_in>();
  return link;
}

void change_address_dialog(trobot_vodudoduz_parameters& d, bool with_cpu_id) {
  std::string caption = caption_of(d);
  if (with_cpu_id && d.rows.cpu_id) caption += ", CPU ID: " + d.rows.cpu_id->cpu_id_text();
  const int32_t current = netgate::int_of(d.rows.device_address, d.radio_address);
  // The callback holds d by reference, so the record must outlive the open box. The row is looked
  // up again on confirmation, and without it the entry is dropped. The value has to be in the row
  // before the block write is requested.
  integer_input_box_link()->ask_int(caption, current, 1, 254, [&d](int32_t entered) {
    if (!d.rows.device_address) return;
    d.rows.device_address->set_value(entered);
    d.rows.device_address->set_modified_as(true, true);
    write_radio_block(d, d.radio_block, true);
  });
}

void change_duplicate_address_dialog(trobot_vodudoduz_parameters& d, const short_cpu_id& unit) {
  const std::string caption = caption_of(d) + ", CPU ID: " + cpu_id_hex(unit.data());
  const uint8_t address = uint8_t(d.radio_address);
  trobots_list* list = netgate::list_of(d);
  // The list pointer, address and CPU id are copied, so the callback does not depend on d itself.
  // Device 0 is looked up only on confirmation; with no list or no device 0 nothing is sent.
  integer_input_box_link()->ask_int(caption, address, 1, 254, [list, address, unit](int32_t entered) {
    trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    if (d0) send_cpu_gated_address_change(*d0, address, unit, uint8_t(entered));
  });
}

bool send_cpu_gated_address_change(trobot_vodudoduz_parameters& device0, uint8_t address, const short_cpu_id& unit,
                                   uint8_t new_address) {
  // An unchanged address gives false with neither a log line nor a command.
  if (new_address == address) return false;
  const std::string before = std::to_string(address), after = std::to_string(new_address);
  radio_change_log_row(rc_radio_address, "DEVICE", cpu_id_hex(unit.data()), address, "radio.address", before, after,
                       replay_command_text(rc_radio_address, before, after),
                       "CPU-gated address change (queued dup-window path); cpu id is the SHORT 6-hex form", "");
  // Moving unit 1A 2B 3C from address 5 to 9 sends 5, 1A, 2B, 3C, 9.
  const uint8_t payload[5] = {address, unit[0], unit[1], unit[2], new_address};
  return send_misc_command(device0, tessaro::protocol::misc::kCpuGated, payload, sizeof payload, 0);
}

// Unlike the function above, this one does not compare addresses, so a change to the same address
// is still logged and sent.
bool send_cpu_gated_command(trobot_vodudoduz_parameters& device0, uint8_t address, const short_cpu_id& unit,
                            uint8_t kind, uint8_t parameter) {
  const std::string cpu = cpu_id_hex(unit.data());
  if (kind == kCpuGatedAddressChange) {
    const std::string before = std::to_string(address), after = std::to_string(parameter);
    radio_change_log_row(rc_radio_address, "DEVICE", cpu, address, "radio.address", before, after,
                         replay_command_text(rc_radio_address, before, after),
                         "CPU-gated address change (DIRECT mode)", "");
  } else if (kind == kCpuGatedSleep) {
    radio_change_log_row(rc_power_state, "DEVICE", cpu, address, "power.state", "awake", "sleeping",
                         replay_command_text(rc_power_state, "awake", "sleeping"),
                         "CPU-gated sleep of ONE unit on a duplicated address (DIRECT mode)", "");
  } else {
    // Any other kind is still sent; its log line has no earlier value and says MANUAL where the
    // others carry a replay command.
    radio_change_log_row(rc_note, "DEVICE", cpu, address, "radio.cpu_gated_cmd", "", std::to_string(kind), "MANUAL",
                         "CPU-gated command (DIRECT mode), unknown reverse", "");
  }
  // The first five bytes match the shorter payload, with the parameter in the new address's place.
  // An address change to 9 therefore ends in 9, 1, 1.
  const uint8_t payload[7] = {address, unit[0], unit[1], unit[2], parameter, 1, kind};
  return send_misc_command(device0, tessaro::protocol::misc::kCpuGated, payload, sizeof payload, 0);
}

}  // namespace vz
