/*
 * Shows and edits the settings of the selected submap through one exchangeable store, which
 * submap_store hands to each row on every access. Reads take the submap's value or a default;
 * number rows write through store(), while choice and switch rows share set_in_submap. Because the
 * base kinds work from the row's own index, choice and switch rows first copy the submap's entry
 * into it before a click, step or set. The beacon height row has a second source, the assistant's
 * height, and its value, store and read-only state must agree on which of the two is in use.
 */
#include "devices/params/submap_rows.h"

#include <cmath>

#include "base/util/text_format.h"
#include "devices/params/devices_list_base.h"

namespace vz {

namespace {

// Built on first use, so rows can ask for a store before a map exists.
no_submap_store& stand_in_store() {
  static no_submap_store s;
  return s;
}

// Returns the pointer itself by reference so that set_submap_store can replace it. The slot is
// never null, which lets submap_store dereference it unchecked.
tsubmap_store*& store_slot() {
  static tsubmap_store* store = &stand_in_store();
  return store;
}

}  // namespace

// The submap list's own answers without a selection.
int32_t no_submap_store::choice(submap_choice which) {
  switch (which) {
    case submap_choice::navigation_3d:
    case submap_choice::thickness_mode:
    case submap_choice::max_range_mode:
    case submap_choice::stat_beacons_visible:
    case submap_choice::service_areas_visible:
      return 1;
    default:
      return 0;
  }
}

tsubmap_store& submap_store() { return *store_slot(); }

// The store is not owned: whoever plugs one in must pass nullptr, or another store, before
// destroying it.
void set_submap_store(tsubmap_store* store) { store_slot() = store ? store : &stand_in_store(); }

void submap_rows_detail::after_position_set(tvodudoduz_parameter_float_abstract& row, double x) {
  // Must run after the base set_value, since it relies on the modified flag as that call leaves
  // it. A value that arrives without operator input never marks the position edited.
  if (!row.modified) row.device_value = x;
  if (row.editor_input && row.modified && submap_store().selected()) submap_store().mark_position_edited();
}

tvodudoduz_parameter_submap_angle_rot_deg::tvodudoduz_parameter_submap_angle_rot_deg(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
    int32_t flags, tmystrings_index entry_name_id, double min, double max, double default_value, int32_t decimals)
    : tvodudoduz_parameter_float_abstract(list, device, caption_id, flags, entry_name_id, min, max, decimals, true) {
  (void)default_value;
}

double tvodudoduz_parameter_submap_angle_rot_deg::value() const {
  tsubmap_store& s = submap_store();
  const tsubmap_settings* sel = s.selected();
  // Dividing by 100.0 keeps the fraction: 1235 reads as 12.35, where an integer division would
  // give 12.
  return (sel ? sel->rotation_centideg : s.defaults().rotation_centideg) / 100.0;
}

void tvodudoduz_parameter_submap_angle_rot_deg::set_value(double x) {
  tvodudoduz_parameter_float_abstract::set_value(x);
  submap_rows_detail::after_position_set(*this, x);
}

void tvodudoduz_parameter_submap_angle_rot_deg::store(double x) {
  // The typed decimal rounds, not its binary neighbour below it (12.345 is 1235).
  const double centideg = x * 100.0 * (1.0 + 1e-12);
  // Both the factor and llround work away from zero, so -12.345 becomes -1235 just as 12.345
  // becomes 1235. At 180 degrees the factor adds less than a millionth of a unit, too little to
  // disturb other values. Without a selection nothing is stored.
  if (tsubmap_settings* sel = submap_store().selected()) sel->rotation_centideg = int32_t(std::llround(centideg));
}

// ---- Choices and switches of the selected submap ----

namespace {

// With three entries, 5 becomes 2 and -1 becomes 0; an empty list also gives 0, so the result is
// never negative.
int32_t clamp_entry(int32_t v, int32_t count) {
  if (v < 0 || count <= 0) return 0;
  return v >= count ? count - 1 : v;
}

// The entry text of a choice row whose entry lives in the submap.
std::string entry_text(const tvodudoduz_parameter_enum& row, int32_t entry) {
  // The entry comes in as an argument because row.index may lag behind the submap. The checks are
  // ordered: a row that does not apply says so even when it also has no data.
  if (row.not_applicable || row.reserved) return kTextNotApplicable;
  if (row.no_data && row.show_no_data) return kTextNoData;
  return row.values ? row.values->caption(entry) : "unknown";
}

// The kind's set works from the submap's entry, so a change is what differs from the
// submap; a value that differs marks the row even where the kind itself would not.
template <class Row, class KindSet>
void set_in_submap(Row& row, int32_t new_index, KindSet kind_set) {
  const int32_t v = clamp_entry(new_index, row.entry_count());
  // Suppose the submap holds 1, the row still has 2 from another submap, and 2 is set. Without
  // this line the kind would compare 2 with 2 and miss the change.
  row.index = row.value();
  row.differs = row.index != v;
  kind_set(v);
  if (row.differs && !row.mark_on_change) row.set_modified(true);
  // Stored after the kind's set, so value() still gives the old entry while that set runs.
  submap_store().set_choice(row.which, v);
  // The text is read from the submap, so only a redraw after the store shows the new entry.
  row.refresh_value_cell();
}

}  // namespace

std::string tvodudoduz_parameter_submap_choice::value_text() const { return entry_text(*this, value()); }

bool tvodudoduz_parameter_submap_choice::click(int32_t column, int32_t row, bool& relayout) {
  // The selection may have changed since the last set, and the kind would otherwise act on the
  // entry of the earlier submap.
  follow_submap();
  return tvodudoduz_parameter_enum::click(column, row, relayout);
}

bool tvodudoduz_parameter_submap_choice::begin_edit(int32_t row, editor_setup& editor) {
  follow_submap();
  return tvodudoduz_parameter_enum::begin_edit(row, editor);
}

bool tvodudoduz_parameter_submap_choice::step(int32_t row, bool up) {
  follow_submap();
  return tvodudoduz_parameter_enum::step(row, up);
}

void tvodudoduz_parameter_submap_choice::set_value(int32_t new_index) {
  // Nothing is written to the submap either while the row is busy.
  if (busy) return;
  // The qualified call reaches the base version directly; a virtual call would come back here and
  // recurse.
  set_in_submap(*this, new_index, [this](int32_t v) { tvodudoduz_parameter_enum::set_value(v); });
  // A new range mode or calibrating pair shows or hides rows of the group.
  const bool relayouts =
      which == submap_choice::max_range_mode || which == submap_choice::calibrating_beacons;
  // Asked for only when the entry really changed, so a device repeating its present mode causes no
  // new layout.
  if (relayouts && differs && devices_list)
    if (tparameter_grid_sink* s = sink()) s->relayout_on_tick();
  differs = false;
}

std::string tvodudoduz_parameter_submap_switch::value_text() const { return entry_text(*this, value()); }

bool tvodudoduz_parameter_submap_switch::click(int32_t column, int32_t row, bool& relayout) {
  // A toggle starts from the submap's state, not from what the row last held.
  index = value();
  return tvodudoduz_parameter_enabling::click(column, row, relayout);
}

bool tvodudoduz_parameter_submap_switch::step(int32_t row, bool up) {
  index = value();
  return tvodudoduz_parameter_enabling::step(row, up);
}

void tvodudoduz_parameter_submap_switch::set_value(int32_t new_index) {
  if (busy) return;
  set_in_submap(*this, new_index, [this](int32_t v) { tvodudoduz_parameter_enabling::set_value(v); });
  // The flag describes a single set and must not outlive it.
  differs = false;
}

// ---- The selected submap's beacons as text ----

std::string tvodudoduz_parameter_submap_tril4first::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  std::array<uint8_t, 4> starting{};
  std::vector<uint8_t> extra;
  // No selection gives an empty text, unlike the no-data text of the height row below.
  if (!submap_store().beacon_sets(starting, extra)) return {};
  return std::to_string(starting[0]) + ";  " + std::to_string(starting[1]) + ";" +
         std::to_string(starting[2]) + ";" + std::to_string(starting[3]);
}

std::string tvodudoduz_parameter_submap_extra_beacons::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  std::array<uint8_t, 4> starting{};
  std::vector<uint8_t> extra;
  if (!submap_store().beacon_sets(starting, extra)) return {};
  std::string text;
  // The separator goes in front of each address but the first, so 5 and 7 give "5;7" and no extra
  // beacons give an empty text.
  for (uint8_t a : extra) text += (text.empty() ? "" : ";") + std::to_string(a);
  return text;
}

// ---- A beacon's height in the selected submap ----

tvodudoduz_parameter_beacon_submap_height::tvodudoduz_parameter_beacon_submap_height(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
    tmystrings_index caption_id, int32_t flags, tmystrings_index entry_name_id, double min, double max,
    double default_value, int32_t decimals)
    : tvodudoduz_parameter_float_abstract(list, device, caption_id, flags, entry_name_id, min, max, decimals,
                                          true),
      assistant_height(default_value) {}

bool tvodudoduz_parameter_beacon_submap_height::has_member_height() const {
  double h = 0;
  // Only the answer counts here; the height itself is dropped. A row without a device has no
  // address to look up and is no member.
  return device && submap_store().member_height(device->address, h);
}

std::string tvodudoduz_parameter_beacon_submap_height::caption() {
  std::string text = tvodudoduz_parameter_float_abstract::caption();
  const int32_t number = submap_store().selected_number();
  // Zero is a valid submap number; only a negative one means no selection.
  if (!submap_store().assistant_open() && number >= 0 && !reserved)
    text += " in submap " + std::to_string(number);
  return text;
}

// The submap, not the device, decides whether there is a height to show.
std::string tvodudoduz_parameter_beacon_submap_height::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (!submap_store().assistant_open() && !has_member_height()) return kTextNoData;
  return float_to_text(value(), decimals, false);
}

bool tvodudoduz_parameter_beacon_submap_height::is_read_only() const {
  // The row's own read-only state comes first, so even an open assistant does not make such a row
  // editable.
  if (tvodudoduz_parameter_float_abstract::is_read_only()) return true;
  tsubmap_store& submaps = submap_store();
  if (submaps.assistant_open()) return false;
  // No height to edit, or one that a frozen submap holds fixed.
  return !has_member_height() || submaps.selected_frozen();
}

double tvodudoduz_parameter_beacon_submap_height::value() const {
  if (!device) return 0;
  // Asked before the submap, in the same order as in store(), so that a height is read back from
  // where it was written.
  if (submap_store().assistant_open()) return assistant_height;
  double h = 0;
  return submap_store().member_height(device->address, h) ? h : 0;
}

void tvodudoduz_parameter_beacon_submap_height::set_value(double x) {
  if (busy || !device) return;
  tsubmap_store& submaps = submap_store();
  if (submaps.assistant_open()) {
    // The assistant's height belongs to no submap, so neither the zone top nor the modem is
    // touched.
    tvodudoduz_parameter_float_abstract::set_value(x);
    return;
  }
  // Refused before the base set, so that a beacon outside the submap does not end up with a
  // changed row and no height behind it.
  if (!has_member_height()) return;
  tvodudoduz_parameter_float_abstract::set_value(x);
  // A zone top that follows the beacons moved with this height: the modem takes it now;
  // else a written height commits what the map still holds back.
  if (submaps.fit_service_top() || (pending_write() && submaps.map_changed())) submaps.apply_map_changes();
}

void tvodudoduz_parameter_beacon_submap_height::store(double x) {
  if (!device) return;
  if (submap_store().assistant_open()) {
    assistant_height = x;
    return;
  }
  submap_store().set_member_height(device->address, x);
}

}  // namespace vz
