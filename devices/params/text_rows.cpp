/*
 * Keeps the text, the no-data state and the editor of a text row in step. Starting an edit hands
 * the stored text to the editor and makes the row the grid's commit target; the edited text comes
 * back through take_editor_text, which cuts it and passes it to set_text. That method also ends
 * the no-data state. The masked row reuses this path and changes only the display and the kind of
 * editor, while the CPU-id row is read-only and formats its bytes on request.
 */
#include "devices/params/text_rows.h"

#include <cstdlib>

#include "base/device_helpers/device_type_helpers.h"
#include "base/strings/short_text.h"
#include "base/strings/string_ids.h"
#include "devices/params/devices_list_base.h"

namespace vz {

tvodudoduz_parameter_text::tvodudoduz_parameter_text(tsymb_vodudoduz_devices_list* list,
                                                     trobot_vodudoduz_parameters_basedev* device,
                                                     tmystrings_index caption_id, int32_t flags)
    : tvodudoduz_parameter(list, device, caption_id, flags) {
  // set_text clears no_data, so the flag is raised after it; in the other order a new row would
  // show its empty text as real data.
  set_text({});
  no_data = true;
}

// "No data" comes first here: a text row without data never reads "n/a".
std::string tvodudoduz_parameter_text::value_text() const {
  if (no_data && show_no_data) return kTextNoData;
  if (not_applicable || reserved) return kTextNotApplicable;
  return text;
}

bool tvodudoduz_parameter_text::begin_edit(int32_t row, editor_setup& editor) {
  const bool here = tvodudoduz_parameter::begin_edit(row, editor);
  tparameter_grid_sink* s = sink();
  if (!here || read_only || !s) return here;
  editor.kind = editor_kind::text;
  editor.text = text;
  s->set_commit_target(this);
  clear_tree_user_edit(row_device());
  user_edit = true;
  return here;
}

bool tvodudoduz_parameter_text::take_editor_text(const std::string& new_text) {
  if (!devices_list) return false;
  set_text(cut_text(new_text));
  return true;
}

void tvodudoduz_parameter_text::set_text(const std::string& new_text) {
  const bool changed = text != new_text;
  text = new_text;
  set_modified(changed);
  tparameter_grid_sink* s = sink();
  if (!read_only && s && s->text_editor_visible()) start_commit_countdown(kCommitTicksChoiceText);
  // Cleared before the refresh, so that a redraw reads the new text and not "No data".
  no_data = false;
  refresh_value_cell();
}

tvodudoduz_parameter_masked_text::tvodudoduz_parameter_masked_text(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
    tmystrings_index caption_id, int32_t flags)
    : tvodudoduz_parameter_text(list, device, caption_id, flags) {}

std::string tvodudoduz_parameter_masked_text::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  // One asterisk per byte of the text: "abcd" reads "****".
  if (is_masked() && !text.empty()) return std::string(text.size(), '*');
  return text;
}

bool tvodudoduz_parameter_masked_text::begin_edit(int32_t row, editor_setup& editor) {
  const bool here = tvodudoduz_parameter_text::begin_edit(row, editor);
  if (!here || read_only || !sink()) return here;
  // The base call has filled the editor under these same conditions, so only the kind changes
  // here; editor.text still holds the real text, not the asterisks.
  editor.kind = editor_kind::masked_text;
  editor.password = is_masked();
  return here;
}

tvodudoduz_parameters_cpu_id::tvodudoduz_parameters_cpu_id(tsymb_vodudoduz_devices_list* list,
                                                           trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter(list, device, s_dbparam_cpu_id, prf_read_only) {}

std::string tvodudoduz_parameters_cpu_id::value_text() const {
  if (no_data && show_no_data) return kTextNoData;
  return cpu_id_text();
}

bool tvodudoduz_parameters_cpu_id::begin_edit(int32_t row, editor_setup& editor) {
  return tvodudoduz_parameter::begin_edit(row, editor);
}

std::string tvodudoduz_parameters_cpu_id::cpu_id_text() const { return uid_short_hex(cpu_id.data()); }

uint32_t tvodudoduz_parameters_cpu_id::cpu_id_number() const {
  // Parsing stops at the first character that is not a hexadecimal digit, so "No data" gives 0.
  return uint32_t(std::strtoul(value_text().c_str(), nullptr, 16));
}

}  // namespace vz
