// The rules of the rows the device list owns (the selected submap's settings and the
// real-time player), the locks that follow the frozen map, and the panel's controls that
// sit on rows of the shown tree.
#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/util/date_time.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

// The modem of hardware version 2.7 has no boost and no helper or attached beacons.
constexpr uint8_t kModemHw27 = 24;

// The row setters here accept a null row and do nothing, so the rules below can name rows without
// testing each one.
void set_row_visible(tvodudoduz_parameter* row, bool visible) {
  if (row) row->set_visible(visible);
}
void set_row_na(tvodudoduz_parameter* row, bool not_applicable) {
  if (row) row->not_applicable = not_applicable;
}
void set_row_read_only(tvodudoduz_parameter* row, bool read_only) {
  if (row) row->set_read_only(read_only);
}

// A missing row matches no index; a limit that depends on it is then neither marked as not
// applicable nor locked by it.
bool enum_index_is(const tvodudoduz_parameter_enum* row, int32_t index) { return row && row->value() == index; }
bool switched_on(const tvodudoduz_parameter_enabling* row) { return row && row->is_enabled(); }

}  // namespace

// Sets the state of the list's own rows from the selected submap, the selected device and device
// 0. Submap rows need a selected submap and no selected device. The hardware pass calls this when
// a record's identity changes.
void trobots_list::prepare_relayout() {
  tlist_rows& r = list_rows_;
  const selected_submap_facts sub = map_data->selected_submap();
  const bool no_device = selected_device() == nullptr;
  const bool shown = sub.present && no_device;
  const trobot_vodudoduz_parameters* d0 = device0();
  const bool ia = d0 && d0->ia_flag;
  // Without a device 0 both flags are false, which leaves attach_rovik applicable and the two
  // helper rows not.
  const bool hw27 = d0 && d0->type_code == kModemHw27;

  for (tvodudoduz_parameter* row : std::initializer_list<tvodudoduz_parameter*>{r.trilat_start_adr, r.tril4first,
                                                                                r.extra_beacons})
    set_row_visible(row, shown);

  // The dimension the members allow: a choice while three or more beacons can give 3D on
  // a modem without IA, else the count shown as it stands.
  if (sub.present && no_device) {
    // Four members without ia show the choice; four with ia show the view row with entry 3; two
    // members show the view row with entry 2. One of the two rows is visible, not both.
    const bool choice = !ia && sub.members >= 3;
    set_row_visible(r.dimension_2d3d, choice);
    set_row_visible(r.dimension_view, !choice);
    if (r.dimension_view) {
      // Keeps the entry within 0 to 3: -1 gives 0, 2 stays 2, 5 gives 3.
      const int32_t entry = sub.members <= 0 ? 0 : sub.members >= 3 ? 3 : sub.members;
      if (r.dimension_view->index != entry || r.dimension_view->no_data) {
        r.dimension_view->index = entry;
        r.dimension_view->no_data = false;
        r.dimension_view->refresh_value_cell();
      }
    }
  } else {
    set_row_visible(r.dimension_2d3d, false);
    set_row_visible(r.dimension_view, false);
  }

  set_row_visible(r.thickness_mode, shown);
  set_row_na(r.thickness_mode, sub.present && !sub.beacons_on_top);
  set_row_visible(r.use_for_z, shown);
  set_row_na(r.use_for_z, ia);

  set_row_visible(r.max_range_mode, shown);
  set_row_visible(r.max_range_limit, shown);
  // Mode 0 makes the limit not applicable and mode 2 locks it; with any other mode it can be
  // edited.
  set_row_na(r.max_range_limit, enum_index_is(r.max_range_mode, 0));
  set_row_read_only(r.max_range_limit, enum_index_is(r.max_range_mode, 2));
  // The lock needs a service zone with at least three corners. While the rows are hidden the
  // former lock is kept.
  if (shown) set_row_read_only(r.max_range_mode, sub.limitation_mode == 2 && sub.service_zone_points > 2);

  // The height applies only to a submap of exactly two members with a vertical plane. Without a
  // submap the mark is left as it was.
  if (sub.present) set_row_na(r.roviks_height, !(sub.members == 2 && sub.plane_vertical));

  for (tvodudoduz_parameter* row : std::initializer_list<tvodudoduz_parameter*>{
           r.x_shift, r.y_shift, r.z_shift, r.angle_rot, r.zone_top, r.zone_bottom, r.roviks_height,
           r.helper_beacon, r.attach_rovik, r.helper_deviation, r.measure_temperature, r.measure_interval,
           r.temperature_source, r.temperature_source_submap, r.calibrating_beacons, r.submap_beacons_visible,
           r.submap_zone_visible, r.plane_rot_x, r.plane_rot_y, r.plane_rot_z})
    set_row_visible(row, shown);
  set_row_na(r.helper_beacon, !(ia && !hw27));
  set_row_na(r.helper_deviation, !(ia && !hw27));
  // The opposite of the helper rows as far as ia goes, so the two kinds never apply together; on
  // type 24 neither does.
  set_row_na(r.attach_rovik, !(!ia && !hw27));
  const bool measuring = switched_on(r.measure_temperature);
  set_row_na(r.measure_interval, !measuring);
  set_row_na(r.temperature_source_submap, enum_index_is(r.temperature_source, 0));
  set_row_na(r.calibrating_beacons, !measuring);
  set_row_read_only(r.calibrating_beacons, false);
  // While measuring, one member makes the row not applicable, two leave it applicable but locked,
  // and three or more make it editable. The lock is cleared just above, so an earlier one does not
  // linger.
  if (sub.present && r.calibrating_beacons && !r.calibrating_beacons->not_applicable) {
    if (sub.members < 2) r.calibrating_beacons->not_applicable = true;
    set_row_read_only(r.calibrating_beacons, sub.members <= 2);
  }

  const trobot_vodudoduz_parameters* sel = selected_device();
  // The player rows also show for a selected device that is neither beacon nor rovik, even without
  // a submap.
  const bool player_shown = shown || (sel && !device_type_is_beacon_or_rovik(sel->type_code));
  for (tvodudoduz_parameter* row : std::initializer_list<tvodudoduz_parameter*>{
           r.player1_on, r.player1_forward, r.player1_backward, r.player_direction, r.player_raw_track,
           r.player2_on, r.player2_auto, r.player2_forward, r.player2_backward, r.player2_sigmoid,
           r.player2_min_time, r.player2_colored, r.player2_jump_filter})
    set_row_visible(row, player_shown);
}

// Places the three controls from the grid rows of the shown device, so it has to run after the
// grid is laid out. A null device or one of another class hides all three.
void trobots_list::after_refresh(trobot_vodudoduz_parameters_basedev* device) {
  if (!row_controls) return;
  auto* d = dynamic_cast<trobot_vodudoduz_parameters*>(device);
  const tdevice_rows* r = d ? &d->rows : nullptr;

  const tvodudoduz_parameter* wifi = r ? r->wifi_udp : nullptr;
  row_controls->place_row_control(row_control::wifi_write, wifi && wifi->visible ? wifi->grid_row : -1);

  // The manual location update only means something for a modem whose location updates
  // are not automatic.
  const tvodudoduz_parameter_enum* mode = r ? r->location_update_mode : nullptr;
  // r is set whenever d is, so testing d first also guards the reads through r.
  const bool trigger = d && device_type_is_modem(d->type_code) && r->update_rate_boost &&
                       r->update_rate_boost->visible && mode && !mode->not_applicable && mode->value() != 0;
  row_controls->place_row_control(row_control::location_trigger, trigger ? mode->grid_row : -1);

  // The boost is activated on device 0 only, while its row applies.
  const tvodudoduz_parameter* boost = r ? r->update_rate_boost : nullptr;
  const bool boost_shown = d && d == device0() && boost && boost->visible && !boost->not_applicable;
  row_controls->place_row_control(row_control::boost_activate, boost_shown ? boost->grid_row : -1);
}

// The submap's geometry rows lock with a frozen map or with the submap's own lock; the readout row
// of device 0 follows the frozen map alone.
void trobots_list::refresh_geometry_lock() {
  const bool frozen = map_data->map_frozen();
  const selected_submap_facts sub = map_data->selected_submap();
  const bool locked = frozen || (sub.present && sub.locked);
  tlist_rows& r = list_rows_;
  for (tvodudoduz_parameter* row : std::initializer_list<tvodudoduz_parameter*>{
           r.x_shift, r.y_shift, r.z_shift, r.angle_rot, r.zone_top, r.zone_bottom, r.plane_rot_x, r.plane_rot_y,
           r.plane_rot_z})
    set_row_read_only(row, locked);
  if (trobot_vodudoduz_parameters* d0 = device0()) set_row_read_only(d0->rows.max_roviks_readout, frozen);
}

void trobots_list::refresh_boost_row() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !d0->rows.update_rate_boost) return;
  tvodudoduz_parameter& boost = *d0->rows.update_rate_boost;
  // The boost applies only while the map is frozen and device 0 is not type 24.
  const bool na = !(map_data->map_frozen() && d0->type_code != kModemHw27);
  // Without a change the grid is left alone, so repeated calls cost no redraw.
  if (boost.not_applicable == na) return;
  boost.not_applicable = na;
  if (is_selected(d0) || shown_device() == d0) refresh_grid(false);
}

// Does nothing while the row does not apply. The value is set before the write so that the write
// finds it in the record.
void trobots_list::activate_update_rate_boost() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !d0->rows.update_rate_boost || d0->rows.update_rate_boost->not_applicable) return;
  d0->rows.update_rate_boost->set_value(1);
  write_router_params(*d0, false, true);
  boost_activated_at = now_local_days();
}

}  // namespace vz
