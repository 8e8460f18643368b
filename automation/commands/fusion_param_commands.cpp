// The fusion parameter commands: single settings of a mobile beacon's IMU/ultrasound
// fusion changed as the parameter panel changes them (the row set and marked, the device's
// IMU block, or for the EKF tracking its ultrasound block, queued), each change answered
// and journalled with the command that puts the old value back.
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "base/settings/global_params.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"

namespace vz {

namespace {

void answer(const std::string& text) { write_command_result(text); }


// Loop-set numbers by the loop-set row's entry.
constexpr int32_t kLoopSets[] = {20, 19, 11, 18, 21};

// Filled by fusion_device and meant for use only after it returned true: on a refusal the device
// can still be null, and the refusal has already been answered, so the caller just returns.
struct fusion_target {
  trobot_vodudoduz_parameters* device = nullptr;
  int32_t address = 0;
  std::string rest;  // the arguments after the address, trimmed
};

// The address word and the device (active, offering the fusion block where asked), or the
// refusal answered.
bool fusion_device(const std::string& raw, const std::string& word, bool fusion_block, fusion_target& t) {
  // The command arrives as one whole line. The first split drops the command word, the second
  // takes the address off what remains: for "loopset 12 fast" the address word is "12" and t.rest
  // becomes "fast". An empty rest is how the callers recognise a query.
  const command_rest r = split_at_first_blank(raw);
  const command_rest a = split_at_first_blank(r.rest);
  const auto address = radio_address_of(a.word);
  if (!address) {
    answer("ERROR " + word + ": bad address \"" + a.word + "\"");
    return false;
  }
  t.address = *address;
  t.rest = a.rest;
  t.device = find_active_device(*address);
  if (!t.device) {
    answer("ERROR " + word + ": no ACTIVE device at address " + std::to_string(*address));
    return false;
  }
  // Only ekftrack passes false here, because its setting travels in the ultrasound block and does
  // not need the fusion block.
  if (fusion_block && !t.device->fusion_block_available()) {
    answer("ERROR " + word + ": the fusion block is not available for device " + std::to_string(*address));
    return false;
  }
  return true;
}

// The loop set as its number in text, worked out from the row's entry together with imu_word84.
// Without the row the entry passed is 5, one past the entries 0..4 that kLoopSets covers.
// cmd_loopset puts this text into its return command, so it must be taken before the row changes.
std::string loopset_of(const trobot_vodudoduz_parameters& d) {
  const int32_t entry = d.rows.fusion_loop_profile ? d.rows.fusion_loop_profile->value() : 5;
  return std::to_string(imu_fusion_loopset_value(entry, d.imu_word84));
}

// Without a value this reports the row; with 0 or 1 it sets the row, marks it and queues the IMU
// block.
void cmd_usprefilter(const std::string& raw) {
  fusion_target t;
  if (!fusion_device(raw, "usprefilter", true, t)) return;
  trobot_vodudoduz_parameters& d = *t.device;
  tvodudoduz_parameter_enum* row = d.rows.ultrasound_prefilter_before_fusion;
  const std::string name = name_of(d);
  const int32_t old = row ? row->value() : 0;
  if (t.rest.empty()) {
    answer("OK usprefilter: " + name + " prefilter=" + std::to_string(old) + " (0 = Bypassed, 1 = Enabled)");
    return;
  }
  const int64_t wanted = number_or_minus_one(t.rest);
  // A -1 from number_or_minus_one fails both comparisons, so text that is no number gets the same
  // refusal as a 2. The limit to 0 and 1 also means the later cast to int32_t loses nothing.
  if ((wanted != 0 && wanted != 1) || !row) {
    answer("ERROR usprefilter: value must be 0|1");
    return;
  }
  const std::string back = "usprefilter " + std::to_string(t.address) + " " + std::to_string(old);
  // Journalled before the row is touched, so the command that undoes the change is on record
  // before the write is queued.
  command_journal("USPREFILTER: " + name + " " + std::to_string(old) + " -> " + std::to_string(wanted) +
                  " (return = " + back + ")");
  row->set_value(int32_t(wanted));
  mark_row_changed(*row);
  write_imu_params(d, 0);
  answer("OK usprefilter: " + name + " " + std::to_string(old) + " -> " + std::to_string(wanted) +
         " - IMU + fusion block write queued; return = \"" + back + "\"");
}

// Differs from the other commands here in its block: the change goes out with
// write_ultrasound_params, so the state that matters is ultrasound_read and not the fusion block's
// availability.
void cmd_ekftrack(const std::string& raw) {
  fusion_target t;
  if (!fusion_device(raw, "ekftrack", false, t)) return;
  trobot_vodudoduz_parameters& d = *t.device;
  tvodudoduz_parameter_enabling* row = d.rows.ekf_feature;
  // Tested ahead of the query as well as the write: until the ultrasound block has been read, the
  // row's on or off does not come from the device, so not even a status is given.
  if (!d.ultrasound_read || !row) {
    answer("ERROR ekftrack: the ultrasound block of device " + std::to_string(t.address) +
           " was not read yet (select it in the Vodudoduz / wait for the read)");
    return;
  }
  const std::string name = name_of(d);
  const std::string old = row->is_enabled() ? "on" : "off";
  // Lower-cased once here, so "ON" is accepted and the journal and the answer show the same
  // spelling as the return command.
  const std::string value = lower_ascii(t.rest);
  if (value.empty()) {
    answer("OK ekftrack: " + name + " EKF tracking=" + old + " (rovik algorOptions bit 6; advanced NIA only)");
    return;
  }
  if (value != "on" && value != "off") {
    answer("ERROR ekftrack: value must be on|off");
    return;
  }
  const std::string back = "ekftrack " + std::to_string(t.address) + " " + old;
  command_journal("EKFTRACK: " + name + " " + old + " -> " + value + " (return = " + back + ")");
  row->set_enabled(value == "on");
  mark_row_changed(*row);
  write_ultrasound_params(d);
  answer("OK ekftrack: " + name + " EKF tracking " + old + " -> " + value +
         " - ultrasound block write queued; return = \"" + back + "\"");
}

// Takes a word or a set number and brings both to the same form in two steps: word to set number,
// then set number to row entry. "fast" gives 18, which is entry 3; typing 18 ends at the same
// entry.
void cmd_loopset(const std::string& raw) {
  fusion_target t;
  if (!fusion_device(raw, "loopset", true, t)) return;
  trobot_vodudoduz_parameters& d = *t.device;
  tvodudoduz_parameter_enum* row = d.rows.fusion_loop_profile;
  const std::string name = name_of(d);
  const std::string old = loopset_of(d);
  const std::string value = lower_ascii(t.rest);
  if (value.empty()) {
    answer("OK loopset: " + name + " set=" + old + " (" + (row ? row->value_text() : "") + ")");
    return;
  }
  static const std::pair<const char*, int32_t> kWords[] = {
      {"auto", 20}, {"superslow", 19}, {"slow", 11}, {"fast", 18}, {"complementary", 21}};
  int64_t wanted = -1;
  for (const auto& [word, set] : kWords)
    if (value == word) wanted = set;
  // Numbers are tried only when no word matched. Text that is neither leaves -1, which is in no
  // table, so it falls through to the refusal below.
  if (wanted < 0) wanted = number_or_minus_one(value);
  int32_t entry = -1;
  // The row stores a position in kLoopSets, not the set number: 11 becomes entry 2. The bound 5
  // has to follow the length of that table, and the table's order has to follow the row's choices.
  for (int32_t i = 0; i < 5; ++i)
    if (kLoopSets[i] == wanted) entry = i;
  if (entry < 0 || !row) {
    answer("ERROR loopset: value must be auto|superslow|slow|fast|complementary (20|19|11|18|21); archive sets are "
           "not in the Vodudoduz");
    return;
  }
  const std::string back = "loopset " + std::to_string(t.address) + " " + old;
  command_journal("LOOPSET: " + name + " " + old + " -> " + std::to_string(wanted) + " (return = " + back + ")");
  row->set_value(entry);
  mark_row_changed(*row);
  write_imu_params(d, 0);
  // value_text is read after set_value, so the words in brackets describe the new set, while old
  // still holds the number from before.
  answer("OK loopset: " + name + " " + old + " -> " + std::to_string(wanted) + " (" + row->value_text() +
         ") - write queued; return = \"" + back + "\"");
}

// The time is handled in seconds with two decimals in all texts. A query shows the row's value
// together with the loop set in use.
void cmd_cftau(const std::string& raw) {
  fusion_target t;
  if (!fusion_device(raw, "cftau", true, t)) return;
  trobot_vodudoduz_parameters& d = *t.device;
  tvodudoduz_parameter_float* row = d.rows.trust_time_imu_ultrasound;
  const std::string name = name_of(d);
  // Rounded to two decimals, and the same text goes into the return command, so going back
  // restores the old time to the nearest 0.01 s.
  const std::string old = fixed_text(row ? row->value() : 0, 2);
  const std::string value = lower_ascii(t.rest);
  if (value.empty()) {
    answer("OK cftau: " + name + " tau=" + old + " s (last read; profile set=" + loopset_of(d) + ")");
    return;
  }
  // Unreadable text becomes -1 and is then caught by the range test, so there is one refusal for
  // both cases. The word "default" stands for 0.5 s.
  const double wanted = value == "default" ? 0.5 : decimal_number(value).value_or(-1);
  if (wanted < 0.01 || wanted > 2.55 || !row) {
    answer("ERROR cftau: value must be 0.01..2.55 s or default");
    return;
  }
  const std::string now = fixed_text(wanted, 2);
  command_journal("CFTAU: " + name + " " + old + " -> " + now + " s (return = cftau " + std::to_string(t.address) +
                  " " + old + ")");
  // The row gets the number as typed, not the rounded text: 0.123 is set as 0.123 but journalled
  // and answered as 0.12.
  row->set_value(wanted);
  mark_row_changed(*row);
  write_imu_params(d, 0);
  answer("OK cftau: " + name + " " + old + " -> " + now + " s - write queued; verify with imuread + cftau " +
         std::to_string(t.address));
}

// Three forms share this handler: no key or "status" lists the rows, a key alone reads one row,
// and a key with a value writes it. Reading works even when the blocks are switched off for the
// radio; only the write goes through the refusals further down.
void cmd_fparam(const std::string& raw) {
  fusion_target t;
  if (!fusion_device(raw, "fparam", true, t)) return;
  trobot_vodudoduz_parameters& d = *t.device;
  const command_rest kv = split_at_first_blank(t.rest);
  const std::string name = name_of(d);
  const std::string address = std::to_string(t.address);
  if (kv.word.empty() || lower_ascii(kv.word) == "status") {
    std::string valid;
    // fusion_blocks_valid starts at block 2, so block b sits at index b - 2 and this loop covers
    // indexes 3 to 10. It makes eight letters in block order: "YYnnnnnn" means that of blocks
    // 5..12 only 5 and 6 are valid.
    for (int b = 5; b <= 12; ++b) valid += d.fusion_blocks_valid[size_t(b - 2)] ? "Y" : "n";
    std::string text = "OK fparam status: " + name + " " + fusion_params_blocks_radio_text() +
                       " block2(0x1323) valid=" + true_false(d.fusion_blocks_valid[0]) +
                       " block3(0x1324) valid=" + true_false(d.fusion_blocks_valid[1]) +
                       " block4(0x1325) valid=" + true_false(d.fusion_blocks_valid[2]) +
                       " blocks5..12(0x1326..0x132D) valid=" + valid +
                       " (255 = firmware default; write: fparam " + address + " <key> <value|default>)";
    for (const tvodudoduz_parameter* row : d.fusion_params.rows) {
      if (!row) continue;
      const tfparam_desc& desc = fparam_row_desc(row);
      text += "\r\n  b" + std::to_string(desc.block) + "." + std::to_string(desc.byte) + "  " +
              fparam_row_status_line(row);
      // The radio switch is tested first because with it off the blocks are not asked for, and an
      // invalid block then says nothing about the device. The compile-time mark is added
      // separately, so a row can carry two marks.
      if (fparam_row_radio_off(row))
        text += "  [off (fusion_params_blocks_radio=0)]";
      else if (!d.fusion_blocks_valid[size_t(desc.block - 2)])
        text += "  [not applicable]";
      if (desc.compile_time) text += "  [compile-time in the rovik firmware, read-only]";
    }
    answer(text);
    return;
  }
  tvodudoduz_parameter* row = find_fparam_row(d.fusion_params, kv.word);
  if (!row) {
    answer("ERROR fparam: unknown key \"" + kv.word + "\" (fparam " + address + " status lists them)");
    return;
  }
  if (kv.rest.empty()) {
    answer("OK fparam: " + name + " " + fparam_row_status_line(row));
    return;
  }
  const tfparam_desc& desc = fparam_row_desc(row);
  // The refusals run from the widest cause to the narrowest: the program's setting, the device's
  // block, the single row. All come before the row is changed, so a refused write leaves no
  // changed mark and queues nothing.
  if (!gparams().fusion_params_blocks_radio) {
    answer("ERROR fparam " + kv.word + ": " + fusion_params_blocks_radio_text() +
           " - write refused. The blocks travel over the radio ONLY when global_params.ini "
           "fusion_params_blocks_radio=1 (default 0: the rows read \"off (fusion_params_blocks_radio=0)\", nothing is "
           "asked or written). To switch on: close the Vodudoduz, set fusion_params_blocks_radio=1 in "
           "global_params.ini, start it again.");
    return;
  }
  if (!d.fusion_blocks_valid[size_t(desc.block - 2)]) {
    answer("ERROR fparam: block " + std::to_string(desc.block) + " is not applicable for device " + address +
           " (rovik did not answer it - old firmware?)");
    return;
  }
  if (desc.compile_time) {
    answer("ERROR fparam " + kv.word +
           ": compile-time in the rovik firmware - read-only (stored only; a firmware build changes the macro)");
    return;
  }
  // Has to be read before fparam_row_set_value_text, which puts the new value into the row;
  // afterwards the text for the return command would be gone.
  const std::string old = fparam_row_status_text(row);
  std::string error;
  if (!fparam_row_set_value_text(row, kv.rest, error)) {
    answer("ERROR fparam " + kv.word + ": " + error);
    return;
  }
  mark_row_changed(*row);
  // Read back from the row instead of repeating the typed text, so the journal and the answer show
  // the value in the row's own form.
  const std::string now = fparam_row_status_text(row);
  const std::string back = "fparam " + address + " " + kv.word + " " + old;
  command_journal("FPARAM: " + name + " " + kv.word + " " + old + " -> " + now + " (return = " + back + ")");
  write_imu_params(d, 0);
  answer("OK fparam: " + name + " " + kv.word + " " + old + " -> " + now + " - write queued; return = \"" + back +
         "\"");
}

}  // namespace

void add_fusion_param_commands(command_dispatcher& d) {
  d.set_handler("usprefilter", cmd_usprefilter);
  d.set_handler("ekftrack", cmd_ekftrack);
  d.set_handler("loopset", cmd_loopset);
  d.set_handler("cftau", cmd_cftau);
  d.set_handler("fparam", cmd_fparam);
  // A second name for the same handler. Its answers, refusals and return commands all say
  // "fparam".
  d.set_handler("fparam2", cmd_fparam);
}

}  // namespace vz
