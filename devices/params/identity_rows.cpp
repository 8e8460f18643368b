/*
 * Shows mostly what the device record says, asked for anew at each call, with a fallback text when
 * there is no record. The architecture row carries the most logic: its colours method compares the
 * choice with the firmware, may run the system check through a row hook, and keeps the outcome in
 * warning_shown. Its value_text reads that flag, so the text follows the last colouring, and a
 * change of the flag asks for a relayout to bring the two together.
 */
#include "devices/params/identity_rows.h"

#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "base/util/colors.h"
#include "devices/params/devices_list_base.h"

namespace vz {

namespace {

constexpr const char* kNotReadYet = "not read yet";

// Rows that only show: the panel opens no editor over them.
bool no_editor(tvodudoduz_parameter& row, int32_t grid_row, editor_setup& editor) {
  // The setup is emptied first so that nothing from an earlier row is left in it. The qualified
  // call goes straight to the base class; a plain virtual call would come back to the override
  // that called this helper and recurse without end. The result still says whether the row was
  // found.
  editor = editor_setup{};
  return row.tvodudoduz_parameter::begin_edit(grid_row, editor);
}

// The ultrasonic-frequency caution of the build.
bool frequency_caution() { return current_profile().feature(1); }

}  // namespace

// ---- firmware version ----

tvodudoduz_parameters_version::tvodudoduz_parameters_version(tsymb_vodudoduz_devices_list* list,
                                                             trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter(list, device, s_dbparam_fw_version, prf_read_only) {}

std::string tvodudoduz_parameters_version::value_text() const {
  const std::optional<row_record_facts> facts = record_facts(device);
  // A missing record and a record without a version answer read the same to the operator.
  if (!facts || !facts->identified) return kNotReadYet;
  return facts->firmware_text + (facts->intermediate ? " INTERMEDIATE" : "");
}

bool tvodudoduz_parameters_version::begin_edit(int32_t row, editor_setup& editor) {
  return no_editor(*this, row, editor);
}

// ---- embedded computer version ----

tvodudoduz_parameters_version_rpi::tvodudoduz_parameters_version_rpi(tsymb_vodudoduz_devices_list* list,
                                                                     trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter(list, device, s_dbparam_rpi_version, prf_read_only) {
  // Starts hidden and stays so until set_visible(true) is called.
  set_visible(false);
}

std::string tvodudoduz_parameters_version_rpi::value_text() const {
  // Tested before the record, so a computer that does not answer is reported as missing even when
  // the record still holds a version text.
  if (no_data) return "Embedded computer not found";
  const std::optional<row_record_facts> facts = record_facts(device);
  return facts ? facts->embedded_text : kNotReadYet;
}

bool tvodudoduz_parameters_version_rpi::begin_edit(int32_t row, editor_setup& editor) {
  return no_editor(*this, row, editor);
}

bool tvodudoduz_parameters_version_rpi::colours(int32_t row, color_t& background, color_t& font) {
  // The base class has to go first: it decides whether the grid row is this one, and the white
  // font then replaces the one it chose.
  if (!tvodudoduz_parameter::colours(row, background, font)) return false;
  if (no_data) font = kColourWhite;
  return true;
}

// ---- architecture ----

tvodudoduz_parameters_architecture::tvodudoduz_parameters_architecture(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
    int32_t flags, const tenumsvals* values, int32_t default_index, bool mark_on_change)
    : tvodudoduz_parameter_enum(list, device, caption_id, flags, values, default_index, mark_on_change) {}

std::string tvodudoduz_parameters_architecture::value_text() const {
  const std::optional<row_record_facts> facts = record_facts(device);
  if (gparams().rhu_arch_system && facts && facts->rhu && values) {
    // An RHU runs the architecture the system last ran, whatever its own row holds.
    const int32_t last = gparams().system_architecture_last;
    // The stored index may lie outside this row's list; the row then falls through to its own
    // value.
    if (last >= 0 && last < entry_count()) return values->caption(last);
  }
  const std::string text = tvodudoduz_parameter_enum::value_text();
  // warning_shown comes from the last call of colours, so the suffix appears with the repaint that
  // colours requests.
  return warning_shown ? text + " (can't select)" : text;
}

// All three conditions count: a row that is no longer modified stops being pending even if no
// check confirmed it.
bool tvodudoduz_parameters_architecture::mf_nia_pending() const {
  return index == kMfNia && !mf_nia_confirmed && modified;
}

bool tvodudoduz_parameters_architecture::colours(int32_t row, color_t& background, color_t& font) {
  if (!tvodudoduz_parameter_enum::colours(row, background, font)) return false;
  const std::optional<row_record_facts> facts = record_facts(device);
  // Leaves before the firmware comparison, since the text of such a unit comes from the system and
  // its own index says nothing about a mismatch.
  if (facts && facts->rhu) {
    warning_shown = false;
    font = kColourBlack;
    return true;
  }
  if (facts) {
    font = kColourBlack;
    // The architecture must match the firmware: IA firmware runs only IA, NIA firmware
    // anything but IA. The hubrex and tarnex choose for the system and are never warned.
    if ((facts->ia && index != 1) || (!facts->ia && index == 1)) {
      if (!facts->hubrex_or_tarnex) background = kColourYellow;
    } else if (mf_nia_refused && index == kMfNia) {
      background = kColourYellow;
    }
    if (mf_nia_pending()) {
      // A pending choice starts from white, replacing whatever was set above, so the check's
      // outcome decides the colour.
      background = kColourWhite;
      // The check paints nothing here; the guard only keeps a repaint it causes from
      // running it again.
      if (devices_list && !checking_) {
        checking_ = true;
        run_row_hook(device, row_hook::system_check, index);
        checking_ = false;
      }
      // Both flags are read after the hook, which may have changed them. A refusal gives yellow; a
      // choice still modified takes the colours of a queued row; otherwise white stays.
      if (mf_nia_refused) {
        background = kColourYellow;
      } else if (modified) {
        background = kRowQueued;
        font = kRowQueuedText;
      }
    }
  }
  // Taken back from the final colour, so the yellow branches above need not set the flag
  // themselves. The relayout is requested on a change alone, as asking at each paint would keep
  // the grid laying itself out, and it waits for the tick because this code runs while the grid is
  // being painted.
  const bool warning = background == kColourYellow;
  if (warning != warning_shown) {
    warning_shown = warning;
    if (devices_list && devices_list->presenter) devices_list->presenter->relayout_on_tick();
  }
  return true;
}

// ---- calibrated amplifier limit ----

tvodudoduz_parameters_amplifier_limit::tvodudoduz_parameters_amplifier_limit(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter(list, device, s_dbparam_usound_rx_amplifier_limit, prf_commit_without_write) {}

std::string tvodudoduz_parameters_amplifier_limit::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  return std::to_string(limit);
}

bool tvodudoduz_parameters_amplifier_limit::begin_edit(int32_t row, editor_setup& editor) {
  return no_editor(*this, row, editor);
}

bool tvodudoduz_parameters_amplifier_limit::click(int32_t column, int32_t row, bool& relayout) {
  if (!tvodudoduz_parameter::click(column, row, relayout)) return false;
  // Column 1 of a row that can be written opens the window. A click elsewhere on the row is still
  // claimed.
  if (column == 1 && !is_read_only()) run_row_hook(device, row_hook::selfcal_window, 0);
  return true;
}

// Does not ask the base class, so states such as modified or no data leave these colours
// unchanged.
bool tvodudoduz_parameters_amplifier_limit::colours(int32_t row, color_t& background, color_t& font) {
  if (row != grid_row) return false;
  background = is_read_only() ? kSysColourBtnFace : kColourYellow;
  font = kColourBlack;
  return true;
}

// The row is not marked as modified: the value comes from the device, so there is nothing to write
// back.
void tvodudoduz_parameters_amplifier_limit::set_limit(int32_t value) {
  limit = value;
  no_data = false;
  refresh_value_cell();
}

// ---- ultrasonic frequency ----

std::string tvodudoduz_parameter_usound_frequency::hint() const {
  return "r - Ultrasonic frequency is an attribute of beacon hardware. Make sure you enter correct frequency. Click "
         "to modify";
}

bool tvodudoduz_parameter_usound_frequency::colours(int32_t row, color_t& background, color_t& font) {
  if (!tvodudoduz_parameter_int::colours(row, background, font)) return false;
  // Tints the plain editable colour and no other, so a background that shows another state stays
  // recognisable.
  if (frequency_caution() && background == kRowEditable) background = color_blend(kRowGrey, kRowEditable, 0.7f);
  return true;
}

}  // namespace vz
