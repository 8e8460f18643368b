// The checks of firmware versions, the positioning architecture (NIA, IA, MF NIA) and what
// the modem at the workstation can do.
#include "base/device_helpers/device_type_helpers.h"
#include "base/messages/message_slots.h"
#include "base/state/busy_predicates.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "devices/checks/check_helpers.h"
#include "devices/checks/system_check.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/supported_versions.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"

namespace vz {

using namespace checks;

namespace {

// Value of the architecture row for MF NIA. In the same row 1 stands for IA and 0 for NIA, as the
// texts in architecture_firmware_check show.
constexpr int32_t kArchitectureMfNia = 2;

// Gives "name (model)". Leading spaces are stripped from the model text so that none follows the
// opening bracket; a model of nothing but spaces leaves "()".
std::string message_label(const trobot_vodudoduz_parameters& d) {
  std::string model = model_text(d);
  while (!model.empty() && model.front() == ' ') model.erase(model.begin());
  return device_display_name(&d) + " (" + model + ")";
}

}  // namespace

void tsystem_check::post_version_warning(const trobot_vodudoduz_parameters& d, const std::string& text) {
  // The slot is picked by request address, so each address has its own line and a later warning
  // for it reuses that line.
  left().put_message(message_slot(22, d.request_address()), text, 2, check_colour::red);
}

void tsystem_check::firmware_version_check(trobot_vodudoduz_parameters& d) {
  // A table set on the object wins over the program's own, so a caller can have devices judged by
  // other limits.
  const tdevice_supported_versions* table = versions ? versions : supported_versions();
  if (!table) return;
  const std::string label = message_label(d);
  const int32_t s = fw_version_status(*table, d.type_code, d.variant, d.firmware_major, d.firmware_minor,
                                      d.firmware_build, 0);
  if (s == 1) {
    post_version_warning(d, ml_string(s_chk_device) + label + ml_string(s_chk_not_supported));
  } else if (s == 2) {
    post_version_warning(d, label + " " + ml_string(s_chk_too_old));
  } else if (s == 3) {
    post_version_warning(d, label + " " + ml_string(s_chk_newer));
  } else if (device_type_is_hubrex_or_tarnex(d.type_code)) {
    // Reached when the main firmware has status 0, so one device posts at most one warning per
    // run. Key variant 1 looks the embedded version up under type + 2000. Status 1, no table entry
    // or no version, stays silent here, unlike for the main firmware.
    const int32_t s2 = fw_version_status(*table, d.type_code, d.variant, d.embedded_major, d.embedded_minor,
                                         d.embedded_build, 1);
    if (s2 == 2) post_version_warning(d, "hubrex high level software - too old. Update software");
    if (s2 == 3) post_version_warning(d, "hubrex high level software " + ml_string(s_chk_newer));
  }
}

void tsystem_check::single_messages() {
  if (tessaro_api_mismatch())
    left().put_message(message_slot(72),
                       "API version mismatch: found v" + std::to_string(tessaro_api_version()) + ", required v" +
                           std::to_string(kApiVersion) + ". Use tessaro.dll from same software package",
                       100, check_colour::red);
  if (links_.window->usb_connection_missing())
    left().put_message(message_slot(33), ml_string(s_drvf_info), 1, check_colour::amber);
  // The flag comes from the device scan, which therefore has to run earlier in the same run.
  if (flags_.capture) right().put_message(message_slot(35), "Stream capture mode enabled", 1, check_colour::blue);
  const trobot_vodudoduz_parameters* d0 = device0();
  if (list_.ia_modem_count > 0 && list_.nia_modem_count > 0 && !(d0 && d0->embedded_absent) && !busy_any())
    left().put_message(message_slot(36),
                       "Mixed IA and NIA devices: " + list_.modem_kind_text + ", IA beacons: " + list_.ia_list_text +
                           ", NIA beacons: " + list_.nia_list_text,
                       1, check_colour::red);
}

// Judges a choice of MF NIA in device 0's architecture row. An early return leaves
// mf_previous_chosen_ untouched, so the next full pass compares with the last state that was
// judged.
void tsystem_check::mf_nia_check() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || d0->ia_flag || !d0->rows.architecture) return;
  tvodudoduz_parameters_architecture& row = *d0->rows.architecture;
  const bool chosen = row.value() == kArchitectureMfNia;
  mf_modified_at_start_ = row.modified;
  // True on the run where a modified row first shows MF NIA. While the value stays,
  // mf_previous_chosen_ keeps later runs from taking it for a new choice.
  mf_just_chosen_ = chosen && row.modified && !mf_previous_chosen_;
  // A new choice starts without the refusal of an earlier one; the branches below may set it
  // again.
  if (mf_just_chosen_) row.mf_nia_refused = false;
  auto refusal = [&] {
    if (mf_just_chosen_) {
      row.mf_nia_refused = true;
      mf_nia_refusal_until = 0;
    }
    // The clock counts in days, so 15.0 / 86400.0 is 15 seconds. Zero means no deadline is set. A
    // new choice has just zeroed it and gets a full 15 seconds; on later runs the non-zero value
    // is kept, so repeated calls don't push it back.
    if (mf_nia_refusal_until == 0 && mf_modified_at_start_) mf_nia_refusal_until = messages_clock()() + 15.0 / 86400.0;
  };
  tmessages_list_item* slot = message_slot(7);
  // The modem hardware is tested before the device count, so on such a modem its message is the
  // one shown however few beacons there are.
  if (is_modem(*d0) && device_type_is_modem_hw27(d0->type_code)) {
    if (mf_just_chosen_ || mf_nia_refusal_until != 0) {
      left().put_message(slot, "Modem HW v2.7 doesn't support MF NIA", 15, check_colour::orange);
      refusal();
    }
  } else if (flags_.active_beacons_roviks < 3) {
    if (mf_just_chosen_ || mf_nia_refusal_until != 0) {
      left().put_message(slot, "You need at least 3 beacons for MF NIA. Add beacons.", 15, check_colour::orange);
      refusal();
    }
  } else {
    left().remove(slot);
    if (mf_nia_refusal_until != 0) refusal();
  }
  // The check has judged the choice: the row no longer waits for it.
  row.mf_nia_confirmed = chosen;
  // Must come after the judgement above, which needs the value of the previous run.
  mf_previous_chosen_ = chosen;
}

void tsystem_check::architecture_firmware_check() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !d0->router_params_written) return;
  // The flag is used up before the remaining tests, so each router write is judged once, even when
  // the next line returns.
  d0->router_params_written = false;
  if (device_type_is_hubrex_or_tarnex(d0->type_code) || !d0->rows.architecture) return;
  const int32_t value = d0->rows.architecture->value();
  // IA needs IA firmware, while NIA and MF NIA share the other kind. Value 2 with ia_flag false
  // compares false with false and passes; value 0 with ia_flag true differs and is reported.
  if ((value == 1) == d0->ia_flag) return;
  const char* text = value == 1   ? "IA architecture can't be selected. Upload IA firmware to modem"
                     : value == 0 ? "NIA architecture can't be selected. Upload NIA firmware to modem"
                                  : "MF NIA architecture can't be selected. Upload NIA firmware to modem";
  left().put_message(message_slot(6), text, 15, check_colour::orange);
}

void tsystem_check::readout_per_cycle_check() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !d0->rows.max_roviks_readout) return;
  tvodudoduz_parameter_int& row = *d0->rows.max_roviks_readout;
  const int32_t n = row.value();
  // Zero readouts warn with or without pairing, one readout warns when the scan found rovik
  // pairing, and two or more never warn.
  const bool warn = d0->ia_flag && is_modem(*d0) && d0->bootloader_status_word < 0 &&
                    !device_type_is_uwb_modem(d0->type_code) && !d0->has_capability_bit5() && (n == 0 || n == 1) &&
                    (n != 1 || flags_.rovik_pairing) && !flags_.rhu_modem;
  tmessages_list_item* slot = message_slot(4);
  if (warn) {
    left().put_message(slot,
                       n == 0 ? "Zero roviks readout per cycle - increase the value and refreeze the map"
                              : "Single rovik readout per cycle - increase the value and refreeze the map",
                       3, check_colour::orange);
    row.custom_colour = check_colour::yellow;
  } else {
    // Colour and message are both reset as soon as the condition ends, so the row doesn't stay
    // yellow and the text doesn't wait out its 3 seconds.
    row.custom_colour = 0;
    left().remove(slot);
  }
}

void tsystem_check::uwb_presence_check() {
  const trobot_vodudoduz_parameters* d0 = device0();
  // The readout check demands that this capability bit be clear, so one run can't raise both
  // warnings for the same device state.
  if (d0 && d0->has_capability_bit5() && device_type_is_modem_hw32(d0->type_code))
    left().put_message(message_slot(3), "Not found UWB device - connect UWB beacon or UWB modem to modem HW v3.2", 2,
                       check_colour::orange);
}

}  // namespace vz
