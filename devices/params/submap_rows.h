// Rows of the devices list that show and edit the submap selected on the map: the value
// lives in the submap, never in the row, so every read goes to the selected submap and
// every set writes into it. Without a selected submap the rows show the list's defaults
// and a set changes nothing but the row. GUI thread only.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/state/submap_settings.h"
#include "devices/params/number_rows.h"

namespace vz {

// What the rows need of the map's submaps; the map data plugs its list in.
class tsubmap_store {
 public:
  virtual ~tsubmap_store() = default;
  // The selected submap, nullptr when none is selected.
  virtual tsubmap_settings* selected() = 0;
  // What the rows show without a selected submap.
  virtual const tsubmap_settings& defaults() const = 0;
  // Moves the heights of the selected submap's members by dz metres.
  virtual void shift_member_heights(double dz) = 0;
  // The selected submap's position changed by the operator: it goes with the next write.
  virtual void mark_position_edited() = 0;
  // The plane angles changed: the orientation follows them.
  virtual void orientation_changed() = 0;
};

// The store the rows use; until the map plugs its own, no submap is ever selected.
tsubmap_store& submap_store();
void set_submap_store(tsubmap_store* store);  // nullptr: back to the stand-in

// A floating-point setting of the selected submap.
template <auto Field>
class tvodudoduz_parameter_submap_float : public tvodudoduz_parameter_float_abstract {
 public:
  tvodudoduz_parameter_submap_float(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                    tmystrings_index caption_id, int32_t flags, tmystrings_index entry_name_id,
                                    double min, double max, double default_value, int32_t decimals)
      : tvodudoduz_parameter_float_abstract(list, device, caption_id, flags, entry_name_id, min, max, decimals,
                                            true) {
    (void)default_value;  // the submap list's default is shown
  }
  const char* kind_name() const override { return "submap_float"; }
  double value() const override {
    const tsubmap_store& s = submap_store();
    const tsubmap_settings* sel = const_cast<tsubmap_store&>(s).selected();
    return double(sel ? sel->*Field : s.defaults().*Field);
  }
  void set_value(double x) override;

 protected:
  void store(double x) override {
    if (tsubmap_settings* sel = submap_store().selected()) sel->*Field = std::remove_reference_t<decltype(sel->*Field)>(x);
  }
};

// An integer setting of the selected submap.
template <auto Field>
class tvodudoduz_parameter_submap_int : public tvodudoduz_parameter_int_abstract {
 public:
  tvodudoduz_parameter_submap_int(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                  tmystrings_index caption_id, int32_t flags, tmystrings_index entry_name_id,
                                  int32_t min, int32_t max, int32_t default_value)
      : tvodudoduz_parameter_int_abstract(list, device, caption_id, flags, entry_name_id, min, max, true) {
    (void)default_value;
  }
  const char* kind_name() const override { return "submap_int"; }
  int32_t value() const override {
    tsubmap_store& s = submap_store();
    const tsubmap_settings* sel = s.selected();
    return sel ? sel->*Field : s.defaults().*Field;
  }

 protected:
  void store(int32_t x) override {
    if (tsubmap_settings* sel = submap_store().selected()) sel->*Field = x;
  }
};

// The submap's rotation, kept in 1/100 degree.
class tvodudoduz_parameter_submap_angle_rot_deg : public tvodudoduz_parameter_float_abstract {
 public:
  tvodudoduz_parameter_submap_angle_rot_deg(tsymb_vodudoduz_devices_list* list,
                                            trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
                                            int32_t flags, tmystrings_index entry_name_id, double min, double max,
                                            double default_value, int32_t decimals);
  const char* kind_name() const override { return "submap_rotation"; }
  double value() const override;
  void set_value(double x) override;

 protected:
  void store(double x) override;
};

// One angle of the submap's plane orientation, shown in degrees and kept in radians.
template <double tsubmap_settings::*Field>
class tvodudoduz_parameter_submap_plane_rot : public tvodudoduz_parameter_float_abstract {
 public:
  tvodudoduz_parameter_submap_plane_rot(tsymb_vodudoduz_devices_list* list,
                                        trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
                                        int32_t flags, tmystrings_index entry_name_id, double min, double max,
                                        double default_value, int32_t decimals)
      : tvodudoduz_parameter_float_abstract(list, device, caption_id, flags, entry_name_id, min, max, decimals,
                                            true) {
    (void)default_value;
  }
  const char* kind_name() const override { return "submap_plane"; }
  double value() const override;
  // Without a selected submap nothing happens.
  void set_value(double x) override;

 protected:
  void store(double x) override;
};

using tvodudoduz_parameter_submap_x_shift = tvodudoduz_parameter_submap_float<&tsubmap_settings::x_shift>;
using tvodudoduz_parameter_submap_y_shift = tvodudoduz_parameter_submap_float<&tsubmap_settings::y_shift>;
using tvodudoduz_parameter_submap_z_shift = tvodudoduz_parameter_submap_float<&tsubmap_settings::z_shift>;
using tvodudoduz_parameter_submap_service_zone_top_height =
    tvodudoduz_parameter_submap_float<&tsubmap_settings::zone_top>;
using tvodudoduz_parameter_submap_service_zone_bottom_height =
    tvodudoduz_parameter_submap_float<&tsubmap_settings::zone_bottom>;
using tvodudoduz_parameter_submap_default_roviks_height =
    tvodudoduz_parameter_submap_float<&tsubmap_settings::roviks_height>;
using tvodudoduz_parameter_submap_helper_beacon_max_deviation =
    tvodudoduz_parameter_submap_float<&tsubmap_settings::helper_deviation>;
using tvodudoduz_parameter_submap_trilat_start_adr = tvodudoduz_parameter_submap_int<&tsubmap_settings::trilat_start>;
using tvodudoduz_parameter_submap_max_range_limit = tvodudoduz_parameter_submap_int<&tsubmap_settings::max_range>;
using tvodudoduz_parameter_submap_helper_beacon = tvodudoduz_parameter_submap_int<&tsubmap_settings::helper_beacon>;
using tvodudoduz_parameter_submap_attach_rovik = tvodudoduz_parameter_submap_int<&tsubmap_settings::attach_rovik>;
using tvodudoduz_parameter_submap_measure_temperature_interval =
    tvodudoduz_parameter_submap_int<&tsubmap_settings::measure_interval>;
using tvodudoduz_parameter_submap_measure_temperature_source_submap =
    tvodudoduz_parameter_submap_int<&tsubmap_settings::temperature_source_submap>;
using tvodudoduz_parameter_submap_plane_rot_x = tvodudoduz_parameter_submap_plane_rot<&tsubmap_settings::roll>;
using tvodudoduz_parameter_submap_plane_rot_y = tvodudoduz_parameter_submap_plane_rot<&tsubmap_settings::pitch>;
using tvodudoduz_parameter_submap_plane_rot_z = tvodudoduz_parameter_submap_plane_rot<&tsubmap_settings::yaw>;

// ---- template bodies ----

namespace submap_rows_detail {
// The shifts and the rotation: a change the operator made marks the submap's position
// edited; an unmodified row remembers the value as the device's.
void after_position_set(tvodudoduz_parameter_float_abstract& row, double x);
}  // namespace submap_rows_detail

template <auto Field>
void tvodudoduz_parameter_submap_float<Field>::set_value(double x) {
  constexpr bool is_shift = Field == &tsubmap_settings::x_shift || Field == &tsubmap_settings::y_shift ||
                            Field == &tsubmap_settings::z_shift;
  if constexpr (Field == &tsubmap_settings::z_shift) {
    // The members keep their place in the world: their heights move against the shift.
    if (submap_store().selected() && std::isfinite(x) && !busy) submap_store().shift_member_heights(-(x - value()));
  }
  tvodudoduz_parameter_float_abstract::set_value(x);
  if constexpr (is_shift) submap_rows_detail::after_position_set(*this, x);
}

template <double tsubmap_settings::*Field>
double tvodudoduz_parameter_submap_plane_rot<Field>::value() const {
  const tsubmap_settings* sel = submap_store().selected();
  return sel ? sel->*Field * 180.0 / 3.14159265358979323846 : 0.0;
}

template <double tsubmap_settings::*Field>
void tvodudoduz_parameter_submap_plane_rot<Field>::set_value(double x) {
  if (!submap_store().selected()) return;
  tvodudoduz_parameter_float_abstract::set_value(x);
}

template <double tsubmap_settings::*Field>
void tvodudoduz_parameter_submap_plane_rot<Field>::store(double x) {
  tsubmap_settings* sel = submap_store().selected();
  if (!sel) return;
  sel->*Field = x * 3.14159265358979323846 / 180.0;
  submap_store().orientation_changed();
}

}  // namespace vz
