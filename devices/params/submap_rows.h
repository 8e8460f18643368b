// Rows of the devices list that show and edit the submap selected on the map: the value
// lives in the submap, never in the row, so every read goes to the selected submap and
// every set writes into it. Without a selected submap the rows show the list's defaults
// and a set changes nothing but the row. GUI thread only.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/state/submap_settings.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/text_rows.h"

namespace vz {

// The selected submap's settings that choice and on/off rows edit: an entry index, or 1/0.
enum class submap_choice : uint8_t {
  navigation_3d,
  thickness_mode,
  use_for_z,
  max_range_mode,
  measure_temperature,
  temperature_source,
  calibrating_beacons,
  stat_beacons_visible,
  service_areas_visible,
};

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

  // The selected submap's entry, the list's default without a selected submap.
  virtual int32_t choice(submap_choice which) = 0;
  // Nothing is stored without a selected submap.
  virtual void set_choice(submap_choice which, int32_t value) = 0;
  // Every submap of the list shows or hides its beacons (stat_beacons_visible) or its
  // service area (service_areas_visible).
  virtual void set_all(submap_choice which, bool on) = 0;
  // The selected submap's four starting beacons and its extra beacons, in the submap's
  // order; false without a selected submap.
  virtual bool beacon_sets(std::array<uint8_t, 4>& starting, std::vector<uint8_t>& extra) = 0;

  // ---- A beacon's height in the selected submap ----
  // The selected submap's number, -1 without one.
  virtual int32_t selected_number() = 0;
  // False without a selected submap or when the beacon is not one of its members.
  virtual bool member_height(int32_t address, double& metres) = 0;
  // Stores a member's height (nothing for a beacon that is no member); a height that
  // differs from the member's becomes an edit the devices are sent.
  virtual void set_member_height(int32_t address, double metres) = 0;
  // The selected submap's service zone top follows its beacons; true when it moved.
  virtual bool fit_service_top() = 0;
  // The map holds changes not applied to the modem yet.
  virtual bool map_changed() = 0;
  // Device 0 commits the pending submap changes to the modem.
  virtual void apply_map_changes() = 0;
  // The map-build assistant is open: heights are the assistant's, not a submap's.
  virtual bool assistant_open() = 0;
  // The selected submap is frozen: its members' heights stay as they are.
  virtual bool selected_frozen() { return false; }
};

// No map yet: no submap is ever selected, and the rows show the list's defaults.
class no_submap_store : public tsubmap_store {
 public:
  tsubmap_settings* selected() override { return nullptr; }
  const tsubmap_settings& defaults() const override { return defaults_; }
  void shift_member_heights(double) override {}
  void mark_position_edited() override {}
  void orientation_changed() override {}
  int32_t choice(submap_choice which) override;
  void set_choice(submap_choice, int32_t) override {}
  void set_all(submap_choice, bool) override {}
  bool beacon_sets(std::array<uint8_t, 4>&, std::vector<uint8_t>&) override { return false; }
  int32_t selected_number() override { return -1; }
  bool member_height(int32_t, double&) override { return false; }
  void set_member_height(int32_t, double) override {}
  bool fit_service_top() override { return false; }
  bool map_changed() override { return false; }
  void apply_map_changes() override {}
  bool assistant_open() override { return false; }

 private:
  tsubmap_settings defaults_;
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

// A choice of the selected submap (2D/3D, thickness mode, limitation distances, calibration
// source, calibrating beacons): the entry shown is always the submap's.
class tvodudoduz_parameter_submap_choice : public tvodudoduz_parameter_enum {
 public:
  tvodudoduz_parameter_submap_choice(tsymb_vodudoduz_devices_list* list,
                                     trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
                                     int32_t flags, const tenumsvals* values, int32_t default_index,
                                     bool mark_on_change, submap_choice which)
      : tvodudoduz_parameter_enum(list, device, caption_id, flags, values, default_index, mark_on_change),
        which(which) {}
  const char* kind_name() const override { return "submap_choice"; }
  int32_t value() const override { return submap_store().choice(which); }
  std::string value_text() const override;
  bool click(int32_t column, int32_t row, bool& relayout) override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  bool step(int32_t row, bool up) override;
  // A value that differs from the submap's marks the row; stored into the selected submap.
  void set_value(int32_t new_index) override;

  const submap_choice which;
  bool differs = false;  // set while a set carries a value the submap does not hold

 private:
  // The row's own entry follows the submap before the kind's rules work from it.
  void follow_submap() { index = value(); }
};

// An on/off setting of the selected submap (only for Z, self-calibration, and the
// submap's own beacons and service-zone visibility).
class tvodudoduz_parameter_submap_switch : public tvodudoduz_parameter_enabling {
 public:
  tvodudoduz_parameter_submap_switch(tsymb_vodudoduz_devices_list* list,
                                     trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
                                     int32_t flags, int32_t default_index, bool mark_on_change,
                                     submap_choice which)
      : tvodudoduz_parameter_enabling(list, device, caption_id, flags, default_index, mark_on_change),
        which(which) {}
  const char* kind_name() const override { return "submap_switch"; }
  int32_t value() const override { return submap_store().choice(which) != 0 ? 1 : 0; }
  std::string value_text() const override;
  bool click(int32_t column, int32_t row, bool& relayout) override;
  bool step(int32_t row, bool up) override;
  void set_value(int32_t new_index) override;

  const submap_choice which;
  bool differs = false;
};

// Each choice and switch row names the setting it edits by its type.
template <class Kind, submap_choice Which>
class tsubmap_row_of : public Kind {
 public:
  tsubmap_row_of(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                 tmystrings_index caption_id, int32_t flags, const tenumsvals* values, int32_t default_index,
                 bool mark_on_change) requires std::is_same_v<Kind, tvodudoduz_parameter_submap_choice>
      : Kind(list, device, caption_id, flags, values, default_index, mark_on_change, Which) {}
  tsubmap_row_of(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                 tmystrings_index caption_id, int32_t flags, int32_t default_index,
                 bool mark_on_change) requires std::is_same_v<Kind, tvodudoduz_parameter_submap_switch>
      : Kind(list, device, caption_id, flags, default_index, mark_on_change, Which) {}
};

using tvodudoduz_parameter_submap_2d3dnav =
    tsubmap_row_of<tvodudoduz_parameter_submap_choice, submap_choice::navigation_3d>;
using tvodudoduz_parameter_submap_thickness_mode =
    tsubmap_row_of<tvodudoduz_parameter_submap_choice, submap_choice::thickness_mode>;
using tvodudoduz_parameter_submap_max_range_mode =
    tsubmap_row_of<tvodudoduz_parameter_submap_choice, submap_choice::max_range_mode>;
using tvodudoduz_parameter_submap_temperature_source =
    tsubmap_row_of<tvodudoduz_parameter_submap_choice, submap_choice::temperature_source>;
using tvodudoduz_parameter_submap_calibrating_beacons =
    tsubmap_row_of<tvodudoduz_parameter_submap_choice, submap_choice::calibrating_beacons>;
using tvodudoduz_parameter_submap_use_for_z =
    tsubmap_row_of<tvodudoduz_parameter_submap_switch, submap_choice::use_for_z>;
using tvodudoduz_parameter_submap_measure_temperature =
    tsubmap_row_of<tvodudoduz_parameter_submap_switch, submap_choice::measure_temperature>;
using tvodudoduz_parameter_submap_stat_beacons_visible =
    tsubmap_row_of<tvodudoduz_parameter_submap_switch, submap_choice::stat_beacons_visible>;
using tvodudoduz_parameter_submap_service_areas_visible =
    tsubmap_row_of<tvodudoduz_parameter_submap_switch, submap_choice::service_areas_visible>;

// The switches of every submap at once: the row keeps its own state and passes it to each
// submap of the list.
template <submap_choice Which>
class tvodudoduz_parameter_all_submaps_switch : public tvodudoduz_parameter_enabling {
 public:
  using tvodudoduz_parameter_enabling::tvodudoduz_parameter_enabling;
  const char* kind_name() const override { return "all_submaps_switch"; }
  void set_value(int32_t new_index) override {
    if (busy) return;
    submap_store().set_all(Which, new_index != 0);
    tvodudoduz_parameter_enabling::set_value(new_index);
  }
};
using tvodudoduz_parameter_stat_beacons_visible =
    tvodudoduz_parameter_all_submaps_switch<submap_choice::stat_beacons_visible>;
using tvodudoduz_parameter_service_areas_visible =
    tvodudoduz_parameter_all_submaps_switch<submap_choice::service_areas_visible>;

// The selected submap's beacons as text, never edited in place: the four starting beacons
// ("a;  b;c;d") and the extra beacons ("a;b;..."); empty without a selected submap.
class tvodudoduz_parameter_submap_tril4first : public tvodudoduz_parameter_text {
 public:
  using tvodudoduz_parameter_text::tvodudoduz_parameter_text;
  const char* kind_name() const override { return "submap_beacons"; }
  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override {
    return tvodudoduz_parameter::begin_edit(row, editor);
  }
};
class tvodudoduz_parameter_submap_extra_beacons : public tvodudoduz_parameter_text {
 public:
  using tvodudoduz_parameter_text::tvodudoduz_parameter_text;
  const char* kind_name() const override { return "submap_extra_beacons"; }
  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override {
    return tvodudoduz_parameter::begin_edit(row, editor);
  }
};

// A beacon's height in the selected submap (a row of the beacon's own tree). While the
// map-build assistant is open the row keeps the height it is given, for the assistant.
class tvodudoduz_parameter_beacon_submap_height : public tvodudoduz_parameter_float_abstract {
 public:
  tvodudoduz_parameter_beacon_submap_height(tsymb_vodudoduz_devices_list* list,
                                            trobot_vodudoduz_parameters_basedev* device,
                                            tmystrings_index caption_id, int32_t flags,
                                            tmystrings_index entry_name_id, double min, double max,
                                            double default_value, int32_t decimals);
  const char* kind_name() const override { return "submap_height"; }
  std::string caption() override;
  // "No data" while the beacon is no member of the selected submap (or none is selected).
  std::string value_text() const override;
  bool is_read_only() const override;
  double value() const override;
  // Refused while the beacon is no member of the selected submap.
  void set_value(double x) override;

  double assistant_height = 0;

 protected:
  void store(double x) override;

 private:
  bool has_member_height() const;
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
