// The hardware pass: what a record's tree shows from the device's hardware identity (type
// code, hardware code, variant). It runs before the rules when the identity changed; the
// rules then refine the same rows. GUI thread only.
#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "base/strings/enum_values.h"
#include "base/strings/string_table.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_settings.h"
#include "devices/blocks/row_fields.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/applicability_inputs.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/records/waiting_edits.h"

namespace vz {

// Collects what the rules ask of a record into plain flags, so that supply_bounds_of and the pass
// test names instead of type numbers. It changes nothing in the record. The flags are a snapshot:
// after a change of type, variant, firmware or device 0 they have to be taken again.
applicability_inputs applicability_inputs_of(const trobot_vodudoduz_parameters& d) {
  applicability_inputs in;
  const int t = d.type_code;
  const int v = d.variant;
  in.type = t;
  in.variant = v;
  const int mode = get_interface_mode();
  in.admin = mode == 2;
  in.user_mode = mode == 0;
  in.is_modem = device_type_is_modem(uint32_t(t));
  in.is_modem_x = device_type_is_modem_or_tarnex(uint32_t(t));
  in.is_robot = device_type_is_robot(uint32_t(t));
  in.is_tarnex = t == 54;
  in.is_rovik = device_type_is_rovik(uint32_t(t));
  in.is_beacon_or_rovik = device_type_is_beacon(uint32_t(t)) || in.is_rovik;
  in.is_uwb_modem = t == 51;
  in.is_modem_hw27 = t == 24;
  in.is_modem_hw32 = t == 48;
  in.is_hubrex = t == 46;
  in.is_hubrex_or_tarnex = device_type_is_hubrex_or_tarnex(uint32_t(t));
  in.normal_modem = device_is_normal_modem(d);
  in.is_lumetor = device_type_is_lumetor(uint32_t(t));
  in.is_gravik_lumetor = device_type_is_gravik_lumetor(uint32_t(t));
  in.hw27_family = t == 24 || t == 30 || t == 31;
  in.is_beacon_hw27 = t == 30 || t == 31;
  in.imu_variant = device_is_imu_variant(uint32_t(t), uint32_t(v));
  in.rcu = device_is_rcu_kind(uint32_t(t), uint32_t(v));
  in.is_lumetor4 = t >= 56 && t <= 59;
  in.new_gen = device_type_is_new_gen(uint32_t(t), uint32_t(v));
  in.fusion_ok = in.new_gen && d.fusion_firmware_ok();
  in.tx_only = t == 36 || t == 37;
  in.is_tisk_tx = t == 36;
  in.kubrel2_slave = device_is_kubrel2_slave_beacon(uint32_t(t), uint32_t(v));
  in.kubrel2_master = device_is_kubrel2_master_beacon(uint32_t(t), uint32_t(v));
  in.is_lidars = t == 55;
  // The comparison includes the bound: firmware 8427 sets the flag, 8426 does not, and a record
  // outside is_modem_x fails whatever its firmware.
  in.handover_fw = in.is_modem_x && d.firmware_version_number() >= 8427;
  in.bit0 = d.ia_flag;
  in.cap5 = d.has_capability_bit5();
  in.is_rhu = device_is_rhu(&d);
  in.radio_chip = d.radio_chip_kind;
  in.us_tx = device_has_usound_tx(uint32_t(t), d.hardware_code & 0xFF, uint32_t(v));
  // This flag follows the C++ class of the record and not its type code, so it stays the same when
  // the device answers with another type.
  in.robot_record = dynamic_cast<const trobot_vodudoduz_parameters_robot*>(&d) != nullptr;
  // The narrower modem flag. Rows tied to normal_modem instead, such as
  // reset_timeout_without_program, remain visible on an rcu modem, while those tied to m disappear
  // there.
  in.m = in.normal_modem && !in.rcu;
  in.is_device0 = d.is_device0();
  // Device 0 is the unit on the main port: it counts with the list's other port units.
  const trobot_vodudoduz_parameters* d0 = d.owner ? d.owner->device0() : (d.radio_address == 0 ? &d : nullptr);
  // A record without an owner serves as its own device 0 only when its radio address is 0. With
  // any other address d0 is null, and the flags taken from device 0 keep the values they were
  // constructed with.
  if (d0) {
    in.dev0_bit0 = d0->ia_flag;
    in.dev0_modem_hw27 = d0->type_code == 24;
    in.port_uwb = (d0->type_code >= 51 && d0->type_code <= 53) || d0->has_capability_bit5();
  }
  // This step can only raise the flag: one matching unit on the list's ports is enough, even when
  // device 0 itself does not qualify.
  if (d.owner && d.owner->port_unit_type_51_53_or_bit5()) in.port_uwb = true;
  return in;
}

namespace {

// The "Mode of work" entries of a device kind: each record's row points at the list of
// its own kind, so that one device's identity never renames another device's entries.
const tenumsvals_langed& mode_of_work_list(int type, bool new_gen) {
  // The lists are function statics because a row keeps a pointer to the one returned here; a list
  // built per call would leave that pointer dangling.
  static const tenumsvals_langed rx_family({s_dbparam_usound_work_mode_plain, s_dbparam_usound_work_mode_transmit_disable,
                                            s_dbparam_usound_work_mode_dsp_enabled});
  static const tenumsvals_langed dsp({s_dbparam_usound_work_mode_plain, s_dbparam_usound_work_mode_transmit_disable,
                                      s_dbparam_usound_work_mode_dsp_enabled, s_dbparam_usound_work_mode_transmit_8hz});
  static const tenumsvals_langed standard({s_dbparam_usound_work_mode_normal, s_dbparam_usound_work_mode_transmit_8hz,
                                           s_dbparam_usound_work_mode_transmit_disable,
                                           s_dbparam_usound_work_mode_channels_8hz});
  if (type == 32 || type == 41 || type == 47) return rx_family;
  // The same index means different modes in the lists: index 1 is transmit disable here but 8 Hz
  // transmit in the standard list. Type 36 moves from one to the other with new_gen, so a stored
  // index has to be read against the list of the current identity.
  if ((type == 36 && new_gen) || (type >= 42 && type <= 45) || (type >= 56 && type <= 59)) return dsp;
  return standard;
}

// Voltage limits and row caption for one kind of device; the whole pass copies the limits into the
// record's thresholds and the caption into the supply row.
struct supply_bounds {
  float low;
  float high;
  tmystrings_index caption;
};

// The first match wins, so the order of the tests is part of the rule. The modem branch returns in
// all its cases, and the last line is the fallback for whatever no earlier test claimed.
supply_bounds supply_bounds_of(const applicability_inputs& in) {
  const int t = in.type;
  if (in.is_modem_x) {
    if (t == 46 || t == 54) return {4.5f, current_profile().hubrex_supply_max_v(), s_dbparam_power_vsupply};
    // Only the high four bits of the variant count. For type 48, variant 0x47 gives 0x40 and so
    // 3.5 to 4.35 V, while variant 0x30 matches neither value and gets 4.5 to 5.5 V.
    const int nibble = in.variant & 0xF0;
    if (t == 48 && (nibble == 0x40 || nibble == 0x50)) return {3.5f, 4.35f, s_dbparam_power_vsupply};
    return {4.5f, 5.5f, s_dbparam_power_vsupply};
  }
  if (in.is_gravik_lumetor) return {3.6f, 13.5f, s_dbparam_power_vsupply};
  // This test has to stay ahead of the one for type 50: a robot record of that type gets a lower
  // limit of 8.0 V, any other record of it 4.5 V.
  if (in.robot_record) return {8.0f, 13.5f, s_dbparam_power_vsupply};
  if (t == 50) return {4.5f, 13.5f, s_dbparam_power_vsupply};
  if (in.kubrel2_slave) return {4.5f, 5.5f, s_dbparam_power_vsupply_5v};
  if ((t == 56 || t == 57) && in.variant == 31) return {13.0f, 20.0f, s_dbparam_power_vsupply_15v};
  return {3.5f, 4.35f, s_dbparam_power_vsupply};
}

// The per-type switch: which power rows a type has, its capabilities and families.
struct type_facts {
  // These defaults are the answer for a type the switch does not name: no power rows, but
  // ultrasound, compass and gyroscope present.
  bool supply = false, current = false, rail_3v3 = false, battery = false;
  uint8_t ultrasound = 1, compass = 1, gyroscope = 1, beacon_family = 0, modem_blocks = 0;
  bool rovik_mode = false, signal_detection = false, robot_address_family = false;
  bool type51 = false, types52_53 = false, types49_50_55 = false, payload_rebind = false;
};

// Depends on the type code alone; hardware code and variant are weighed afterwards by the pass. A
// new type code needs a case here, or it takes the defaults of type_facts.
type_facts facts_of_type(int t) {
  type_facts f;
  // The arguments are ultrasound, compass and gyroscope in that order, so (0, 1, 1) describes a
  // device that has both motion sensors but no ultrasound.
  auto set_caps = [&f](uint8_t u, uint8_t c, uint8_t g) {
    f.ultrasound = u, f.compass = c, f.gyroscope = g;
  };
  switch (t) {
    case 10: case 12:
      f.supply = f.current = true, set_caps(0, 1, 1), f.robot_address_family = true;
      break;
    case 22: case 23: case 30: case 31: case 32: case 36: case 37: case 40: case 41: case 42: case 43:
    case 44: case 45: case 47: case 56: case 57: case 58: case 59:
      f.supply = true, set_caps(1, 1, 1), f.beacon_family = 1;
      f.rovik_mode = f.signal_detection = true;
      break;
    case 24: case 46: case 48:
      f.supply = true, set_caps(0, 0, 0), f.modem_blocks = 1;
      break;
    case 38:
      f.supply = true, set_caps(0, 1, 1), f.robot_address_family = true;
      break;
    case 39: case 100: case 101: case 102: case 103:
      // The battery row belongs to this group alone, and so does payload_rebind, which the pass
      // hands back to its caller.
      f.supply = f.current = f.battery = true, set_caps(0, 1, 1);
      f.payload_rebind = f.robot_address_family = true;
      break;
    case 49:
      f.supply = true, set_caps(0, 1, 1), f.robot_address_family = f.types49_50_55 = true;
      break;
    case 50:
      f.supply = f.current = f.rail_3v3 = true, set_caps(0, 1, 1);
      f.robot_address_family = f.types49_50_55 = true;
      break;
    case 51:
      f.supply = true, set_caps(0, 0, 0), f.modem_blocks = 1, f.type51 = true;
      break;
    case 52: case 53:
      f.supply = true, set_caps(1, 1, 1), f.rovik_mode = f.types52_53 = true;
      break;
    case 54:
      // The power rows and capabilities match type 51, but modem_blocks stays 0 here.
      f.supply = true, set_caps(0, 0, 0);
      break;
    case 55:
      // No supply flag is set, so the pass hides the supply voltage row of a type 55 device.
      set_caps(0, 1, 1), f.types49_50_55 = true;
      break;
    case 63:
      set_caps(0, 0, 0);
      break;
    default:
      break;
  }
  return f;
}

}  // namespace

namespace {

constexpr int kDroppedEditsSeconds = 30;
constexpr uint32_t kDroppedEditsColour = 0x0000FF;  // red (0x00BBGGRR)

}  // namespace

// Locks the mode row where the device leaves no choice. A gravik lumetor is exempt from the
// receive-only test but not from the transmit-only one. Since type 30 is locked by ia_flag, the
// result can change while type and hardware code stay the same.
void trobot_vodudoduz_parameters::update_rovik_mode_read_only() {
  const uint32_t t = type_code;
  const bool read_only = device_type_is_tx_only(t) ||
                         (device_is_rx_only(t, hardware_code & 0xFF) && !device_type_is_gravik_lumetor(t)) ||
                         (t == 30 && ia_flag);
  set_ro(rows.rovik_mode, read_only);
}

// Chooses which of two height rows a beacon shows. With a set, a beacon at address 5 shows height
// and hides beacon_submap_height; with a clear it is the other way round; at address 0 with a
// clear both are hidden. A rovik shows height regardless of a.
void trobot_vodudoduz_parameters::update_height_rows(bool assistant_counts) {
  // When assistant_counts is false the map is not asked at all, and beacons fall back to the
  // submap height.
  const bool a = assistant_counts && device_links().map_data->submap_by_rovik_shown();
  const bool beacon = device_type_is_beacon(type_code);
  set_vis(rows.height, device_type_is_rovik(type_code) || (a && beacon));
  set_vis(rows.beacon_submap_height, beacon && !a && radio_address != 0);
}

// Makes the three settings blocks count as not read and blanks their rows, so that values taken
// under the former identity are not shown as those of the new one.
void trobot_vodudoduz_parameters::mark_settings_blocks_unread() {
  ultrasound_read = control_read = imu_read = false;
  // The block's rows come as const pointers; casting const away is allowed because the rows belong
  // to this record, which is not const here.
  for (const tvodudoduz_parameter* row : ultrasound_block_rows(rows))
    if (row) const_cast<tvodudoduz_parameter*>(row)->set_no_data();
  for (tvodudoduz_parameter* row : control_block_rows(rows))
    if (row) row->set_no_data();
  for (tvodudoduz_parameter* row : imu_block_rows(rows))
    if (row) row->set_no_data();
}

namespace {

// An operator's edit still in the panel's commit delay has no block write yet; it is
// waiting all the same and goes unwritten with the rest. The panel's editor hands the
// value over and clears the row's edit mark at once, so through the delay the row is
// known only as modified and waiting for its write; one still in the editor has the mark.
bool edit_uncommitted(const tvodudoduz_parameter& row) {
  return row.modified && (row.user_edit || row.pending_write());
}

}  // namespace

// Fills edits with the captions of the waiting rows, separated by commas, and returns whether
// anything waits. The result can be true with edits empty, when a block write is pending but no
// row of it is waiting. newest_change may be null; otherwise it receives the highest change number
// among the waiting rows, or 0 without any.
bool waiting_block_edits(const trobot_vodudoduz_parameters& d, std::string& edits, uint64_t* newest_change) {
  edits.clear();
  if (newest_change) *newest_change = 0;
  bool any = false;
  const auto name_waiting = [&](const auto& block_rows, bool block_pending) {
    for (const tvodudoduz_parameter* row : block_rows) {
      if (!row) continue;
      // A row counts for either of two reasons: its block is being written and the row is part of
      // that write, or it holds an edit of its own. The second finds edits in blocks that have no
      // write pending.
      if (!(block_pending && row->pending_write()) && !edit_uncommitted(*row)) continue;
      any = true;
      // Taken before the caption test below, so that a row left out of the text for a caption
      // already named still counts towards the newest change.
      if (newest_change) *newest_change = std::max(*newest_change, row->change_number);
      const std::string caption = ml_string(row->caption_id);
      if (edits.find(caption) != std::string::npos) continue;
      edits += (edits.empty() ? "" : ", ") + caption;
    }
    // A pending block counts even if the loop named none of its rows; the caller then still learns
    // that a write was under way.
    if (block_pending) any = true;
  };
  name_waiting(ultrasound_block_rows(d.rows), d.ultrasound_write_pending);
  name_waiting(control_block_rows(d.rows), d.control_write_pending);
  name_waiting(routed_block_rows(d.rows), d.routed_write_pending);
  name_waiting(imu_block_rows(d.rows), d.imu_write_pending);
  return any;
}

// Takes back the operator's uncommitted edits in all four blocks. Anyone who wants to name these
// edits has to call waiting_block_edits first, because both go by the same row marks.
void settle_waiting_edits(trobot_vodudoduz_parameters& d) {
  const auto settle = [](const auto& block_rows) {
    for (const tvodudoduz_parameter* row : block_rows)
      if (row && edit_uncommitted(*row)) rowf::unmodify(const_cast<tvodudoduz_parameter*>(row));
  };
  settle(ultrasound_block_rows(d.rows));
  settle(control_block_rows(d.rows));
  settle(routed_block_rows(d.rows));
  settle(imu_block_rows(d.rows));
}

// Sends one text to both the journal and the left panel. With edits "A, B" it reads: name: changes
// not written (A, B) - why. An empty list is replaced by the word settings, which covers a pending
// block without a named row.
void tell_edits_not_written(const trobot_vodudoduz_parameters& d, const std::string& edits, const std::string& why) {
  const std::string text = device_links().rows->display_name(d) + ": changes not written (" +
                           (edits.empty() ? std::string("settings") : edits) + ") - " + why;
  journal(text);
  device_links().map_view->left_panel_message(text, kDroppedEditsSeconds, kDroppedEditsColour);
}

// Ends whatever the operator still had waiting when the identity changed, in three steps: name the
// edits, settle the block writes under way, take back the uncommitted rows. The message comes
// last, and nothing is said when nothing waited.
void trobot_vodudoduz_parameters::drop_pending_block_writes() {
  // The operator's edits that still wait are named before they are settled: written to a
  // device that answers with another identity they could set what its blocks now mean.
  std::string edits;
  const bool any = waiting_block_edits(*this, edits);
  // A dropped write is no step of a running map upload: its progress is not claimed.
  // Only blocks with a write under way have one to settle.
  const uint32_t upload_mark = map_upload_mark;
  if (ultrasound_write_pending) apply_ultrasound_write_answer(*this, true, false);
  if (control_write_pending) apply_control_write_answer(*this, true);
  if (routed_write_pending) routed_write_done(*this, true);
  if (imu_write_pending) apply_imu_write_answer(*this, true);
  map_upload_mark = upload_mark;
  settle_waiting_edits(*this);
  // Uses the answer taken at the top; asking again here would be too late, since the writes and
  // edits have been settled by now.
  if (!any) return;
  tell_edits_not_written(*this, edits,
                         "the device answered with another identity (type, hardware, firmware, CPU id or sleep state) "
                         "and its settings are read again: enter the changes anew");
}

// With unchanged set, only the first part runs, the result is false and *payload_rebind is left
// untouched. Otherwise the whole pass runs and returns true. payload_rebind may be null. The order
// inside matters, because later rows read the capability flags stored in the record on the way.
bool trobot_vodudoduz_parameters::update_hw_applicability(bool unchanged, bool* payload_rebind) {
  const applicability_inputs in = applicability_inputs_of(*this);
  tdevice_rows& r = rows;

  // ---- The first part, on every run ----
  set_vis(r.filter_selection, false);
  set_na({r.spot_size, r.max_distance_disperce, r.quality_threshold, r.window_size, r.plateau_coefficient,
          r.minimum_level_for_19, r.minimum_level_for_22, r.minimum_level_for_25, r.minimum_level_for_28,
          r.minimum_level_for_31, r.minimum_level_for_34, r.minimum_level_for_37, r.minimum_level_for_45,
          r.minimum_distance, r.abs_calibration_on, r.distance_sliding_window},
         !in.new_gen);
  set_na(r.extrapolation_timeout_samples, !in.new_gen);
  // Visibility and applicability of this row move together, unlike the player rows below, where
  // one can be visible and still not apply.
  set_vis(r.extrapolation_timeout_samples, in.new_gen);
  set_na({r.ultrasonic_frequency, r.ultrasound_frequency, r.duty, r.number_of_periods}, !in.us_tx);
  set_vis({r.real_time_player_streaming, r.real_time_player_for_gaps, r.high_rate_extrapolation,
           r.real_time_player_backward_us_samples, r.extrapolation_backward_us_samples,
           r.real_time_player_forward_us_samples},
          in.new_gen);
  // A new generation device without bit0 therefore shows this row marked as not applicable.
  set_na(r.real_time_player_for_gaps, !in.bit0);
  set_na({r.window_of_averaging, r.distance_filter}, in.bit0);
  set_na(r.max_roviks_readout, !(in.bit0 || in.cap5));
  // Listeners are told on every run, before the whole pass. When the identity has changed, the
  // capability flags, supply thresholds and family rows still hold their former state at this
  // moment.
  device_events().identity_taken.notify();
  if (unchanged) return false;

  // ---- The whole pass ----
  // What the selection shows of this record is taken again.
  if (owner && owner->selected_device() == this) owner->publish_selection_snapshot();
  const type_facts f = facts_of_type(in.type);
  const int t = in.type;
  // Stored in the record before the rows are set: the ultrasound, gyroscope and compass rows near
  // the end read these members and not f.
  has_ultrasound = f.ultrasound;
  has_compass = f.compass;
  has_gyroscope = f.gyroscope;
  beacon_family_flag = f.beacon_family;
  modem_blocks_flag = f.modem_blocks;
  hw_rovik_mode = f.rovik_mode;
  // The read marks are cleared first, then the waiting writes are dropped, so neither values nor
  // edits of the former identity carry over.
  mark_settings_blocks_unread();
  drop_pending_block_writes();

  const supply_bounds bounds = supply_bounds_of(in);
  supply_low_threshold = bounds.low;
  supply_high_threshold = bounds.high;
  if (r.supply_voltage) r.supply_voltage->set_caption_id(bounds.caption);

  // Gravik lumetors are judged by bit 0x40 of the hardware code: 0x43 has it, 0x23 does not. The
  // other lumetors are judged by their variant.
  const bool gravik_rx_only = in.is_gravik_lumetor && (hardware_code & 0x40);
  rx_only_mode = ((in.is_lumetor && (in.kubrel2_slave || in.kubrel2_master || in.variant == 16 || in.variant == 17)) ||
                  gravik_rx_only)
                     ? 1
                     : 0;
  // Follows device 0 and not this record, so a beacon's flag depends on the modem it is used with.
  ranges_adj_read = in.dev0_modem_hw27 ? 1 : 0;

  if (r.mode_of_work) {
    // The list is switched before the entries are reset, so that the reset meets the entries of
    // the new kind.
    r.mode_of_work->values = &mode_of_work_list(t, in.new_gen);
    r.mode_of_work->reset_entries();
  }
  set_ro({r.location_against_center, r.communication_in_pair}, in.kubrel2_slave || in.kubrel2_master);
  set_vis(r.wifi_udp, t == 103 || in.is_hubrex_or_tarnex);
  // A device that has come to show the group has its network files read into it.
  if (r.wifi_udp && r.wifi_udp->visible) ensure_network_settings().request_read();
  if (in.is_modem_x && r.pairing_mode) r.pairing_mode->set_value(0);
  // The list's own rows depend on the type of the selected device and on the type and ia_flag of
  // device 0, so a changed identity can alter them too.
  if (devices_list) devices_list->prepare_relayout();

  // ---- Rows a device family has or lacks ----
  const bool m = in.m;
  // Also a fact about device 0: the rows below are marked by the modem on the main port, whatever
  // the type of this record.
  const bool hw27 = in.dev0_modem_hw27;
  set_vis({r.max_deviation_for_case, r.max_conditional_deviation, r.max_triangle_deviation, r.location_update_rate,
           r.extrapolation},
          m);
  set_vis({r.location_update_rate_hz, r.auto_update_rate}, in.is_tarnex);
  set_vis(r.long_time_sleep, m);
  // The sense is reversed here: this row applies only with a type 24 device 0, whereas the other
  // rows tested against hw27 stop applying with it.
  set_na(r.long_time_sleep, !hw27);
  // Only visibility is decided here; whether the two rows apply was already set from bit0 in the
  // first part.
  set_vis({r.window_of_averaging, r.distance_filter}, m);
  set_vis(r.max_roviks_readout, m && t != 51 && !in.cap5);
  set_vis({r.system_update_rate, r.update_rate_boost, r.rovik_update_rate, r.tracking_quality_threshold,
           r.track_show_mode, r.auto_upload_map_to_roviks},
          m);
  set_vis(r.reset_timeout_without_program, in.normal_modem);
  set_na(r.reset_timeout_without_program, hw27);
  set_vis(r.roviks_timing_correction, m);
  set_na(r.roviks_timing_correction, hw27 || !in.bit0);
  set_vis({r.fast_submaps_search, r.advanced_handover_mode, r.use_service_zones_bottom_limit}, m);
  set_na({r.fast_submaps_search, r.advanced_handover_mode, r.automatic_map_build_enabled,
          r.use_service_zones_bottom_limit, r.advanced_nia_mode},
         hw27 || in.bit0);
  set_vis(r.automatic_map_build_enabled, false);
  set_vis(r.advanced_nia_mode, in.normal_modem && !gparams().advnia_always);
  set_vis(r.spot_filtering, m && !hw27 && !in.port_uwb && t != 51);
  set_vis({r.automatic_map_build, r.map_settings, r.absolute_calibration}, false);
  set_vis({r.samples_number, r.max_distance_between_updates, r.filtering_during_tracking}, in.normal_modem && !hw27);
  set_vis(r.us_frequencies_count, m && in.bit0);
  set_vis({r.tdma_type, r.parameter_a, r.parameter_b, r.parameter_c}, m);
  set_na(r.tdma_type, true);
  set_na({r.parameter_a, r.parameter_b, r.parameter_c}, hw27);
  set_ro({r.parameter_b, r.parameter_c}, true);
  apply_track_dot_rules(*this, in);
  set_vis(r.ultrasonic_frequencies_measure_mode, m);
  set_na(r.ultrasonic_frequencies_measure_mode, hw27);
  set_vis({r.advanced_map_build, r.map_build_candidate_live_time, r.map_build_location_time_hysteresys,
           r.map_build_location_hysteresis},
          m);
  set_vis({r.no_position_cycles_before_hard_handover, r.hard_handover_speed_margin}, m);
  // Three conditions have to hold together: device 0 is not type 24, the firmware is 8427 or
  // later, and bit0 is clear.
  set_na({r.no_position_cycles_before_hard_handover, r.hard_handover_speed_margin},
         hw27 || !in.handover_fw || in.bit0);
  set_vis({r.no_data_alarm_timeout, r.no_data_beacon_remove_timeout, r.cc1200_distance_offset,
           r.duplicated_address_timeout, r.stationary_beacons_location_stream},
          m);
  // The same test without bit0, so on a device with bit0 set these rows can apply while the two
  // hard handover rows above do not.
  set_na({r.no_data_alarm_timeout, r.no_data_beacon_remove_timeout, r.cc1200_distance_offset,
          r.duplicated_address_timeout, r.stationary_beacons_location_stream},
         hw27 || !in.handover_fw);
  // Called once the visibility and applicability of stationary_beacons_location_stream are settled
  // above.
  sync_stationary_stream_rows();
  set_reserved({r.us_frequencies_count, r.tdma_type}, t == 51 || in.cap5);
  set_vis(r.power_save_functions, !in.is_modem_x);
  set_vis({r.high_resolution_mode, r.detect_new_beacons, r.beacons_auto_join}, m);
  set_vis(r.air_temperature, m && t != 51 && !in.cap5);
  set_vis(r.measured_temperature, f.rovik_mode && t != 51 && !in.cap5);
  set_vis(r.location_update_mode, m);
  set_na(r.location_update_mode, hw27);
  update_height_rows(true);

  set_vis(r.time_from_reset, !in.robot_record);
  set_vis(r.supply_voltage, f.supply);
  set_na(r.supply_voltage, in.is_lumetor && in.variant == 23);
  set_vis(r.supply_current, f.current);
  set_vis(r.power_voltage_3v3, f.rail_3v3);
  set_vis(r.battery_capacity, f.battery);
  set_vis(r.advanced_settings, in.normal_modem || f.beacon_family);
  set_vis(r.address_of_rovik_on_robot, f.robot_address_family && !f.types49_50_55 && !in.rcu);
  set_vis(r.imu_sensor, false);
  set_na(r.minimum_signal_level, !in.new_gen || device_type_is_tx_only(uint32_t(t)));
  // Having ultrasound is not enough: a unit on the port that sets port_uwb hides the group for
  // this record as well.
  set_vis(r.ultrasound, has_ultrasound && !in.port_uwb && !in.rcu);
  set_vis(r.ultrasound2, in.normal_modem && !in.port_uwb && !in.rcu);
  if (r.gyroscope) r.gyroscope->set_read_only_off(!has_gyroscope);
  if (r.compass_accelerometer) r.compass_accelerometer->set_read_only_off(!has_compass);
  if (r.rovik_mode) r.rovik_mode->set_read_only_off(!f.rovik_mode);
  update_rovik_mode_read_only();
  set_vis(r.rovik_mode, f.rovik_mode);
  set_vis(r.signal_detection, f.signal_detection);
  set_vis(r.interfaces, !f.robot_address_family);
  set_vis(r.imu_via_modem, in.is_rovik);
  set_vis(r.georeferencing, in.normal_modem || (radio_address == 0 && !in.is_modem_x));
  // A device at address 0 outside is_modem_x shows the group with both coordinates locked; on a
  // modem they stay editable.
  set_ro({r.latitude, r.longitude}, radio_address == 0 && !in.is_modem_x);
  set_vis({r.misc_settings, r.sleep, r.sleep_with_usb_host_connected}, f.beacon_family && !in.rcu);
  set_vis({r.roviks_pairing, r.rovik_location_shift}, f.beacon_family != 0);
  set_vis(r.alarm_settings, t == 51);
  // The open test benches read the selected device's test row again.
  device_events().refresh_test_benches.notify(false);
  // Visibility only; whether the frequency applies was decided from us_tx in the first part, so a
  // visible row may still be marked not applicable.
  set_vis(r.ultrasonic_frequency, !(in.is_modem_x || f.types52_53 || in.rcu));
  set_vis({r.robot_speed,
           r.acceleration_time,
           r.lidars,
           r.odometry,
           r.main_computer,
           r.master_beacon,
           r.slave_beacon,
           r.buttons,
           r.sound,
           r.sound_of_motors_power,
           r.forward_leds,
           r.motors,
           r.odometry_update_rate,
           r.leds,
           r.sound_of_regular_beeps,
           r.sound_of_alarms,
           r.speed_control_settings,
           r.rotation_control_settings,
           r.angle_control_settings,
           r.ekf,
           r.delay_between_commands,
           r.robot_imu,
           r.time_of_move_without_radio,
           r.time_of_move_without_tracking,
           r.stop_by_rotation,
           r.stop_by_odometry,
           r.stop_by_acceleration,
           r.ekf_use_mode,
           r.ekf_odometry_weight,
           r.ekf_ultrasound_weight},
          in.robot_record);
  // Robots show this row, but the pass marks it as not applicable for all of them.
  set_na(r.acceleration_time, true);
  set_vis(r.max_direction_error, false);
  // True for types 39 and 100 to 103, and written only on this path, so the caller has to give its
  // variable a value before the call.
  if (payload_rebind) *payload_rebind = f.payload_rebind;
  return true;
}

}  // namespace vz
