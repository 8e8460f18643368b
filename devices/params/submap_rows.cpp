#include "devices/params/submap_rows.h"

#include <cmath>

namespace vz {

namespace {

// No map yet: no submap is ever selected, and the rows show the list's defaults.
class no_submaps : public tsubmap_store {
 public:
  tsubmap_settings* selected() override { return nullptr; }
  const tsubmap_settings& defaults() const override { return defaults_; }
  void shift_member_heights(double) override {}
  void mark_position_edited() override {}
  void orientation_changed() override {}

 private:
  tsubmap_settings defaults_;
};

no_submaps& stand_in_store() {
  static no_submaps s;
  return s;
}

tsubmap_store*& store_slot() {
  static tsubmap_store* store = &stand_in_store();
  return store;
}

}  // namespace

tsubmap_store& submap_store() { return *store_slot(); }

void set_submap_store(tsubmap_store* store) { store_slot() = store ? store : &stand_in_store(); }

void submap_rows_detail::after_position_set(tvodudoduz_parameter_float_abstract& row, double x) {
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
  return (sel ? sel->rotation_centideg : s.defaults().rotation_centideg) / 100.0;
}

void tvodudoduz_parameter_submap_angle_rot_deg::set_value(double x) {
  tvodudoduz_parameter_float_abstract::set_value(x);
  submap_rows_detail::after_position_set(*this, x);
}

void tvodudoduz_parameter_submap_angle_rot_deg::store(double x) {
  // The typed decimal rounds, not its binary neighbour below it (12.345 is 1235).
  const double centideg = x * 100.0 * (1.0 + 1e-12);
  if (tsubmap_settings* sel = submap_store().selected()) sel->rotation_centideg = int32_t(std::llround(centideg));
}

}  // namespace vz
