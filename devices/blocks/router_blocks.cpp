// The modem's two router blocks: device 0's network-wide rows packed into the router
// record before a write, the gates that refuse a write (each with its reason), the
// answer unpacked into the rows, and the completions.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/device_helpers/shared_objects.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/switches.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/list_rows.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"

namespace vz {

using namespace netgate;

namespace {

// The receive oscilloscope's settings while a window answers, else the neutral ones.
oscilloscope_router_values oscilloscope_router() {
  return device_events().oscilloscope_router.first_answer().value_or(oscilloscope_router_values{});
}

// One text for the whole program: refuse fills it, write_router_params empties it once its gates
// are passed, and router_write_refusal shows it. A later refusal for another record replaces the
// earlier reason, so callers must read it right after the failed call.
std::string& refusal_text() {
  static std::string text;
  return text;
}

bool is_tarnex(const trobot_vodudoduz_parameters& d) { return device_type_is_tarnex(d.type_code); }

// Bits of the first control word that travel with a row: (bit, row, set when the row is off).
struct control_bit {
  // The tables work in both directions: packing, unpacking and the list of rows to settle all walk
  // them, so a new entry is handled in all three places. An inverted entry sets its bit for a row
  // that is off, as bit 19 does when detect_new_beacons is off.
  int bit;
  tvodudoduz_parameter_enabling* tdevice_rows::*row;
  bool inverted;
};
// Bits 0, 1, 5, 7, 9 and 11 to 15 of this word are set by hand in pack_router_params, and bits
// from 24 up are cut off there. A new entry must keep clear of both.
constexpr control_bit kControlBits[] = {
    {3, &tdevice_rows::high_resolution_mode, false}, {4, &tdevice_rows::extrapolation, false},
    {6, &tdevice_rows::long_time_sleep, false},      {10, &tdevice_rows::update_rate_boost, false},
    {19, &tdevice_rows::detect_new_beacons, true},   {23, &tdevice_rows::beacons_auto_join, true},
};
// In this word bits 1, 3 and 4 are packed by hand, and bit 0 of an answer asks for our block to be
// written back.
constexpr control_bit kControl2Bits[] = {
    {2, &tdevice_rows::fast_submaps_search, false},
    {5, &tdevice_rows::automatic_map_build_enabled, false},
    {6, &tdevice_rows::use_service_zones_bottom_limit, false},
    {7, &tdevice_rows::advanced_nia_mode, false},
};

constexpr int kMapMirrorBit = 5;
// What the modem keeps for every station of the network: the main menu's triple cases,
// the device list's two map visibility rows (set when hidden) and the whole map's freeze.
constexpr int kTripleCasesBit = 7;
constexpr int kBeaconsHiddenBit = 13;
constexpr int kZonesHiddenBit = 14;
constexpr int kMapFrozenBit = 15;

bool bit(uint32_t word, int n) { return (word >> n) & 1; }

// Returns 0 when nothing is selected and 255 when the selection has no address to send: device 0
// itself, an ext unit or something that is not a device.
uint8_t selected_address_byte(const trobot_vodudoduz_parameters& d) {
  trobots_list* list = list_of(d);
  trobot_vodudoduz_parameters* s = list ? list->selected_device() : nullptr;
  if (!s) return 0;
  if (s == list->device0() || !s->is_device()) return 255;
  if (is_ext_unit(s)) return 255;
  return uint8_t(s->radio_address);
}

// The rows the first block carries: they settle when the block was written.
std::vector<tvodudoduz_parameter*> first_block_rows(const tdevice_rows& r) {
  // Must name the same rows as pack_router_params. One left out would stay marked as modified
  // after the modem has taken it; one too many would lose its mark without having been sent.
  std::vector<tvodudoduz_parameter*> rows = {
      r.max_deviation_for_case, r.max_conditional_deviation, r.max_triangle_deviation,
      r.architecture, r.track_show_mode, r.location_update_rate, r.location_update_rate_hz,
      r.auto_update_rate, r.air_temperature, r.window_of_averaging, r.distance_filter,
      r.tracking_quality_threshold, r.us_frequencies_count, r.tdma_type, r.max_roviks_readout,
      r.location_update_mode, r.auto_upload_map_to_roviks, r.advanced_handover_mode, r.spot_filtering,
      r.samples_number, r.max_distance_between_updates, r.filtering_during_tracking,
      r.reset_timeout_without_program, r.roviks_timing_correction, r.parameter_a,
      r.maximum_track_dot_radius, r.quality_dependent_track_dots_size, r.track_dot_size_change_coef,
      r.track_dot_color_change_coef};
  for (const auto& b : kControlBits) rows.push_back(r.*b.row);
  for (const auto& b : kControl2Bits) rows.push_back(r.*b.row);
  return rows;
}

// Kept apart from the first list because the two blocks are written separately: finishing one must
// not settle changes that still wait for the other.
std::vector<tvodudoduz_parameter*> second_block_rows(const tdevice_rows& r) {
  return {r.ultrasonic_frequencies_measure_mode, r.advanced_map_build, r.map_build_candidate_live_time,
          r.map_build_location_time_hysteresys, r.map_build_location_hysteresis,
          r.no_position_cycles_before_hard_handover, r.no_data_alarm_timeout, r.no_data_beacon_remove_timeout,
          r.cc1200_distance_offset, r.duplicated_address_timeout, r.hard_handover_speed_margin,
          r.stationary_beacons_interval, r.stationary_beacons_location_stream};
}

// Decides whether packing puts the mark 0xA5 into byte 6. Unpacking looks for the same mark before
// it believes the fields that follow it.
bool extended_second_block(const trobot_vodudoduz_parameters& d) {
  return device_type_is_modem_or_tarnex(d.type_code) && d.firmware_version_number() > 8426;
}

std::string hex_bytes(const void* data, size_t n) {
  std::string out;
  const auto* p = static_cast<const uint8_t*>(data);
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", p[i]);
    out += two;
  }
  return out;
}

// Returns false so that a gate can refuse and leave in one statement. The reason is copied into
// the shared text, so the caller's string may change afterwards.
bool refuse(const char* why) {
  refusal_text() = why;
  return false;
}

}  // namespace

const std::string& router_write_refusal() { return refusal_text(); }

// Bits 5 and 6 hold the group's place within its four, and bits 2 and 3 tell which four. Group 6
// without discharge gives 0x80 + 0x10 + 0x20 + 0x04 = 0xB4; group 9 with discharge gives 0x88.
// Groups 1 to 12 stay distinct, while 13 would look like 9. No test, or a group below 1, gives 0.
uint8_t battery_test_byte(bool running, int32_t group, bool discharge) {
  if (!running || group < 1) return 0;
  uint8_t b = 0x80;
  if (!discharge) b |= 0x10;
  b |= uint8_t(((group - 1) & 3) << 5);
  if (group >= 5 && group <= 8) b |= 0x04;
  if (group >= 9) b |= 0x08;
  return b;
}

// Beyond the device's rows this gathers state kept elsewhere: the battery test, the selected
// device, the map's modes, the current submap and the oscilloscope. The result is therefore a
// snapshot of the moment of the call, and a change made later needs another block.
router_params pack_router_params(const trobot_vodudoduz_parameters& d) {
  const tdevice_rows& r = d.rows;
  router_params p{};
  p.word1 = uint16_t(int_of(r.max_deviation_for_case));
  p.word3 = uint16_t(int_of(r.max_conditional_deviation));
  p.word7 = uint16_t(int_of(r.max_triangle_deviation));
  // The modem keeps the battery test's group and mode, so the devices under test know it.
  const device_event_lists& benches = device_events();
  // The group and mode are asked for while a test runs. If a running test has no group to report,
  // the group falls back to 0 and the byte stays 0, as if there were no test.
  const bool battery = benches.battery_test_running.any_of();
  p.byte6 = battery_test_byte(battery, battery ? benches.battery_test_group.first_answer().value_or(0) : 0,
                              battery ? benches.battery_test_discharge.first_answer().value_or(true) : true);
  p.byte17 = selected_address_byte(d);
  uint32_t cw = 1u << 1;
  // A mismatched architecture is held back, so the modem is not told of a value the row itself
  // marks as doubtful. The bit knows just two states: an answer brings back 2 or 0.
  if (int_of(r.architecture) == 2 && !(r.architecture && r.architecture->mismatch)) cw |= 1u << 0;
  // For an inverted entry the comparison flips: detect_new_beacons off gives false != true, so bit
  // 19 is set. The row test at the end keeps the bit of a missing row clear, inverted or not.
  for (const auto& b : kControlBits)
    if (on(r.*b.row) != b.inverted && r.*b.row) cw |= 1u << b.bit;
  if (is_tarnex(d) && !on(r.auto_update_rate)) cw |= 1u << 9;
  cw |= uint32_t(int_of(r.track_show_mode) & 3) << 11;
  // The map's own modes: the whole map mirrored (bit 5) and a position shown in two
  // submaps (bit 2).
  if (d.map_mirror) cw |= 1u << kMapMirrorBit;
  cw = modem_state().router_flags_with_mode(cw);
  if (triple_cases()) cw |= 1u << kTripleCasesBit;
  if (const trobots_list* list = list_of(d)) {
    // The bits mean hidden, so a missing row leaves its bit clear and its items count as shown.
    const tlist_rows& l = list->list_rows();
    if (l.beacons_visible && !on(l.beacons_visible)) cw |= 1u << kBeaconsHiddenBit;
    if (l.zones_visible && !on(l.zones_visible)) cw |= 1u << kZonesHiddenBit;
  }
  if (network_submaps_link()->map_frozen()) cw |= 1u << kMapFrozenBit;
  p.flags = cw & 0x00FFFFFF;
  p.value29 = 5.0f;
  // A Tarnex takes tenths of a hertz in one byte: 12.5 goes out as 125, and 25.5 is the most that
  // fits. Other types send the value of their own rate row unscaled.
  p.update_rate = is_tarnex(d) ? uint8_t(scaled(float_of(r.location_update_rate_hz), 10))
                               : uint8_t(int_of(r.location_update_rate));
  p.air_temperature_c = int_of(r.air_temperature);
  const int32_t current = network_submaps_link()->current_number();
  p.byte47 = current >= 0 && current <= 254 ? uint8_t(current) : 255;  // the map's current submap
  p.byte18 = uint8_t(int_of(r.window_of_averaging));
  p.value25 = uint8_t(int_of(r.distance_filter));
  p.byte0 = uint8_t(int_of(r.tracking_quality_threshold));
  p.value32_high = uint8_t(int_of(r.us_frequencies_count));
  p.read_done = 1;
  p.value33 = 35;
  p.value32_low = uint8_t(int_of(r.tdma_type));
  p.byte34 = uint8_t(int_of(r.max_roviks_readout));
  // The row's 1 travels as 2. The answer is read more loosely: a nonzero value in the low three
  // bits becomes 1 again.
  p.update_position_mode = int_of(r.location_update_mode) == 1 ? 2 : 0;
  uint32_t cw2 = 0;
  for (const auto& b : kControl2Bits)
    if (on(r.*b.row)) cw2 |= 1u << b.bit;
  // Comes after the loop because it looks at bit 7: advanced_nia_mode brings the map upload with
  // it, even when the upload row is off. The next answer then shows that row as on.
  if (on(r.auto_upload_map_to_roviks) || (cw2 & (1u << 7))) cw2 |= 1u << 1;
  cw2 |= uint32_t(int_of(r.advanced_handover_mode) & 3) << 3;
  p.long35 = cw2;
  p.flag39_7 = r.spot_filtering && r.spot_filtering->checked() ? 1 : 0;
  p.value39 = uint8_t(int_of(r.samples_number));
  p.value40 = float(float_of(r.max_distance_between_updates));
  p.flag39_6 = on(r.filtering_during_tracking) ? 1 : 0;
  // The value keeps seven bits, 0 to 127, and the check mark takes the top one: 30 with the mark
  // set is 0x1E + 0x80 = 0x9E. Without the row the byte stays 0.
  if (r.reset_timeout_without_program)
    p.byte41 = uint8_t((r.reset_timeout_without_program->value() & 0x7F) |
                       (r.reset_timeout_without_program->checked() ? 0x80 : 0));
  p.byte42 = int8_t(int_of(r.roviks_timing_correction));
  p.word13 = int16_t(scaled(float_of(r.parameter_a), 1000));
  p.bytes43[0] = uint8_t((int_of(r.maximum_track_dot_radius) & 0x7F) |
                         (on(r.quality_dependent_track_dots_size) ? 0x80 : 0));
  // One byte each with different scales, hundredths here and tenths on the next line, so the
  // limits are 2.55 and 25.5. The answer divides by the same 100 and 10.
  p.bytes43[1] = uint8_t(scaled(float_of(r.track_dot_size_change_coef), 100));
  p.bytes43[2] = uint8_t(scaled(float_of(r.track_dot_color_change_coef), 10));
  // The receive oscilloscope's window: the modem takes only two bits of display mode, so
  // the last mode goes out as the one before it.
  const oscilloscope_router_values o = oscilloscope_router();
  p.value22 = o.shift_cm;
  p.count24 = o.scale;
  p.mode22 = uint8_t(o.display_mode > 3 ? 3 : o.display_mode < 0 ? 0 : o.display_mode);
  return p;
}

// Fills the second_ fields and leaves the rest of the record as the caller gave it. They are
// zeroed first, so bytes without a row go out as 0.
void pack_router_params2(const trobot_vodudoduz_parameters& d, bool frequency_group, router_params& p) {
  const tdevice_rows& r = d.rows;
  p.second_word0 = p.second_word2 = 0;
  p.second_float4 = 0;
  uint8_t* b = p.second_bytes8;
  std::memset(b, 0, sizeof p.second_bytes8);
  b[0] = uint8_t(oscilloscope_router().skip_count);
  b[1] = frequency_group ? (on(r.ultrasonic_frequencies_measure_mode) ? 0x80 : 0) : 255;
  b[2] = on(r.advanced_map_build) ? 1 : 0;
  b[3] = uint8_t(int_of(r.map_build_candidate_live_time));
  b[4] = uint8_t(int_of(r.map_build_location_time_hysteresys));
  b[5] = uint8_t(scaled(float_of(r.map_build_location_hysteresis), 100));
  // The fields after this byte are filled either way; the mark alone tells whether they count.
  b[6] = extended_second_block(d) ? 0xA5 : 0;
  b[7] = uint8_t(int_of(r.no_position_cycles_before_hard_handover));
  b[8] = uint8_t(int_of(r.no_data_alarm_timeout));
  p.second_word17 = uint16_t(int_of(r.no_data_beacon_remove_timeout));
  p.second_word19 = int16_t(int_of(r.cc1200_distance_offset));
  p.second_words21[0] = uint16_t(int_of(r.duplicated_address_timeout));
  p.second_words21[1] = uint16_t(scaled(float_of(r.hard_handover_speed_margin), 1000));
  p.second_words21[2] = uint16_t(scaled(float_of(r.stationary_beacons_interval), 1000));
  p.second_byte27 = on(r.stationary_beacons_location_stream) ? 1 : 0;
}

bool read_router_params(trobot_vodudoduz_parameters& device) {
  if (!link_ready()) return false;
  return device.request<trobot_async_router_params_read>().start();
}

// True means the block was started. False can also mean that the wish is kept for later: while the
// submap list is being written, or while an earlier block is queued, a flag is left behind. The
// gates come before any packing, so a refused call does not touch the axis pin.
bool write_router_params(trobot_vodudoduz_parameters& d, bool allow_tarnex, bool notify) {
  if (!app_running()) return refuse("application not running");
  if (!port_open()) return refuse("port not opened");
  if (!modem_version_known()) return refuse("modem version not available");
  if (!is_device0_record(d) && !is_ext_unit(&d)) return refuse(" not device 0 / not an ext device");
  // A Tarnex that the caller allows skips both modem tests; the gates below apply to it as well.
  if (!(is_tarnex(d) && allow_tarnex)) {
    if (!device_type_is_modem(d.type_code)) return refuse("device type is not a modem");
    if (!device_is_normal_modem(d)) return refuse("not a normal modem");
  }
  // The block carries the whole set of rows. Written before a read, it would replace the modem's
  // settings with whatever the rows hold at the start.
  if (!d.router_read) return refuse("router params not read yet");
  if (gparams().router_write_identity_gate && is_device0_record(d) && router_write_refused(&d, notify))
    return refuse(main_modem_guard().last_refusal.c_str());
  // The rows belong to the unit they were read from. If another unit now answers in its place, the
  // read mark is dropped, and writes stay refused until an answer arrives from the new one.
  if (!check_block_cpu_before_write(d, "router", d.router_read_cpu)) {
    d.router_read = false;
    return refuse("router params read from another unit - re-read");
  }
  // The router block names the current submap: while device 0 takes the whole submap
  // list it waits, and the end of the list write sends it.
  if (d.submap_write_state != 0) {
    d.router_write_after_submaps = true;
    return refuse("deferred until the submap list is written");
  }
  auto& write = d.request<trobot_async_router_params_write>();
  if (write.is_queued()) {
    // The queued block carries the rows and switches as they were when it was packed: the
    // change asked for now goes in one more block once that one is done, or the modem never
    // hears of it and its next answer turns the change back.
    write.write_again = true;
    // The permission adds up: once a waiting change was allowed for a Tarnex, a later call without
    // it does not take it away.
    write.write_again_tarnex = write.write_again_tarnex || allow_tarnex;
    return refuse("write already queued");
  }
  // write_need moves through three states: 0 nothing to pin, 1 addresses waiting, 2 on their way
  // in a block. Just device 0's record may carry them, and state 2 bars a further write until
  // router_write_done returns it to 0.
  router_axes_pin& pin = axes_pin();
  const bool pinning = is_device0_record(d) && pin.write_need != 0;
  if (pinning && pin.write_need == 2) return refuse("axis write already in progress (axis_write_need=2)");
  refusal_text().clear();
  // This block packs the rows and switches as they are now: a change asked for while an
  // earlier one waited, whose run ended without its answer (a cleared queue), is in it.
  write.write_again = write.write_again_tarnex = false;
  if (d.map_upload_mark & d.kMapLoadRouter) device_links().map_data->map_load_progress_text(d, "modem settings");
  router_params p = pack_router_params(d);
  if (pinning) {
    // The addresses move from the pin into the block, so they travel once. Blocks written without
    // a pin carry zeros in these three places.
    p.axes_beacons[0] = pin.origin, p.axes_beacons[1] = pin.x_axis, p.axes_beacons[2] = pin.third;
    pin.origin = pin.x_axis = pin.third = 0;
    pin.write_need = 2;
  }
  char line[200];
  std::snprintf(line, sizeof line, "frozen=%d advnia=%d cpu=%s type=%d usecase=%d | %s | %s",
                int((p.flags >> 15) & 1), int((p.long35 >> 7) & 1), cpu_text(d).c_str(), int(d.type_code),
                int(d.variant), "write_router_params", allow_tarnex ? "tarnex allowed" : "modem");
  log_event("ROUTER WRITE", line);
  // Logged before the start, so the log also shows blocks that were packed but then not queued.
  log_event("ROUTER WRITE BYTES", hex_bytes(&p, sizeof p));
  char cw2[16];
  std::snprintf(cw2, sizeof cw2, "%08X", unsigned(p.long35));
  journal("DEVICE-WRITE router: cpu=" + d.router_read_cpu + " cw2=$" + cw2 +
          " frozen=" + std::to_string((p.flags >> 15) & 1));
  d.router_write_pending = true;
  if (write.start_first(p)) return true;
  if (pinning) {
    // Not queued: the pin waits for the next write.
    pin.origin = p.axes_beacons[0], pin.x_axis = p.axes_beacons[1], pin.third = p.axes_beacons[2];
    pin.write_need = 1;
  }
  return false;
}

void write_router_params_hook(bool flag) {
  if (!flag) return;
  if (trobots_list* list = robots_list()) write_router_params(*list->device0(), false, false);
}

// Works more quietly than the first block's write: no reason is recorded and no repeat is noted.
// Both blocks share one request, so a queued write of either kind makes this one return false.
// Types other than modems, and hw27 modems, are turned away.
bool write_router_params2(trobot_vodudoduz_parameters& d, bool frequency_group, bool notify) {
  if (!app_running() || !link_ready()) return false;
  if (!is_device0_record(d) && !is_ext_unit(&d)) return false;
  auto& write = d.request<trobot_async_router_params_write>();
  if (write.is_queued()) return false;
  if (!device_type_is_modem(d.type_code) || device_type_is_modem_hw27(d.type_code)) return false;
  if (gparams().router_write_identity_gate && is_device0_record(d) && router_write_refused(&d, notify)) return false;
  if (!d.router_read) return false;
  if (!check_block_cpu_before_write(d, "router params2", d.router_read_cpu)) {
    d.router_read = false;
    return false;
  }
  router_params p{};
  pack_router_params2(d, frequency_group, p);
  journal("DEVICE-WRITE router params2: cpu=" + d.router_read_cpu);
  return write.start_second(p);
}

void apply_router_answer(trobot_vodudoduz_parameters& d, const router_params& p) {
  // Set before the check for a queued write: even an answer whose values are then ignored proves
  // that this unit was read, and so opens the gates for later writes.
  d.router_read = true;
  d.router_read_cpu = cpu_text(d);
  // A write waiting in the queue carries the operator's values: the answer must not undo them.
  if (auto* write = d.find_request<trobot_async_router_params_write>(); write && write->is_queued()) return;
  tdevice_rows& r = d.rows;
  // Of this whole block a Tarnex uses two rows. Bit 9 means that the automatic rate is off, the
  // reverse of its row.
  if (is_tarnex(d)) {
    take(r.location_update_rate_hz, p.update_rate / 10.0);
    take(r.auto_update_rate, (p.flags >> 9) & 1 ? 0 : 1);
    return;
  }
  if (!device_is_normal_modem(d)) return;
  take(r.max_deviation_for_case, int32_t(p.word1));
  take(r.max_conditional_deviation, int32_t(p.word3));
  take(r.max_triangle_deviation, int32_t(p.word7));
  take(r.architecture, (p.flags & 1) ? 2 : 0);
  // Undoes the packing: for an inverted entry a set bit gives 1 != 1, so the row is taken as off.
  for (const auto& b : kControlBits) take(r.*b.row, int32_t(((p.flags >> b.bit) & 1) != uint32_t(b.inverted)));
  take(r.track_show_mode, int32_t((p.flags >> 11) & 3));
  // The map's modes as the modem keeps them; an RHU's block does not speak for the map.
  if (is_device0_record(d) && !device_is_rhu(&d)) {
    d.map_mirror = bit(p.flags, kMapMirrorBit);
    modem_state().set_from_router_flags(p.flags);
    // Not the operator's change: nothing is written back.
    set_triple_cases(bit(p.flags, kTripleCasesBit), false);
    // Only a change: these rows set every submap's own switch, which a submap may have
    // turned otherwise since.
    const auto follow = [](tvodudoduz_parameter_enabling* row, bool shown) {
      if (row && on(row) != shown) take(row, int32_t(shown));
    };
    if (trobots_list* list = list_of(d)) {
      follow(list->list_rows().beacons_visible, !bit(p.flags, kBeaconsHiddenBit));
      follow(list->list_rows().zones_visible, !bit(p.flags, kZonesHiddenBit));
    }
    network_submaps_link()->set_map_frozen_from_modem(bit(p.flags, kMapFrozenBit));
    // Told last, when the mirror, triple cases, visibility and freeze have all been brought up to
    // date.
    device_links().map_view->modem_modes_read();
  }
  take(r.location_update_rate, int32_t(p.update_rate));
  take(r.air_temperature, p.air_temperature_c);
  take(r.window_of_averaging, int32_t(p.byte18));
  take(r.distance_filter, int32_t(p.value25));
  take(r.tracking_quality_threshold, int32_t(p.byte0));
  take(r.us_frequencies_count, int32_t(p.value32_high));
  take(r.tdma_type, int32_t(p.value32_low));
  take(r.max_roviks_readout, int32_t(p.byte34));
  take(r.location_update_mode, (p.update_position_mode & 7) ? 1 : 0);
  // Held in a lambda because a setting decides whether it runs before or after the block is
  // written back.
  const auto apply_cw2 = [&] {
    for (const auto& b : kControl2Bits) take(r.*b.row, int32_t((p.long35 >> b.bit) & 1));
    take(r.auto_upload_map_to_roviks, int32_t((p.long35 >> 1) & 1));
    take(r.advanced_handover_mode, int32_t((p.long35 >> 3) & 3));
  };
  // The modem says the map changed on its side while ours has no unsaved change: our
  // first block goes back at once.
  const bool write_back = (p.long35 & 1) != 0;
  // write_router_params packs at once, so the order decides what goes back: written first, the
  // second control word still comes from our rows; written after, it comes from this answer. The
  // rows above already hold the answer's values in both cases, and those further down do not yet.
  if (write_back && gparams().router_write_before_decode) write_router_params(d, false, false);
  apply_cw2();
  if (write_back && !gparams().router_write_before_decode) write_router_params(d, false, false);
  if (r.spot_filtering) {
    r.spot_filtering->set_checked(p.flag39_7 != 0);
    settle(r.spot_filtering);
  }
  take(r.samples_number, int32_t(p.value39));
  take(r.max_distance_between_updates, double(p.value40));
  take(r.filtering_during_tracking, int32_t(p.flag39_6 != 0));
  if (auto* t = r.reset_timeout_without_program) {
    // The reverse of the packing: 0x9E gives the value 30 with the check mark set. The row has two
    // parts, so it is filled and settled by hand.
    t->set_value(p.byte41 & 0x7F);
    t->set_checked((p.byte41 & 0x80) != 0);
    settle(t);
  }
  take(r.roviks_timing_correction, int32_t(p.byte42));
  take(r.parameter_a, p.word13 / 1000.0);
  take(r.maximum_track_dot_radius, int32_t(p.bytes43[0] & 0x7F));
  take(r.quality_dependent_track_dots_size, int32_t(p.bytes43[0] >> 7));
  take(r.track_dot_size_change_coef, p.bytes43[1] / 100.0);
  take(r.track_dot_color_change_coef, p.bytes43[2] / 10.0);
  // An answer without the second block ends here, and the rows below keep what they have.
  if (!p.second_read) return;
  const uint8_t* b = p.second_bytes8;
  take(r.ultrasonic_frequencies_measure_mode, int32_t(b[1] >> 7));
  take(r.advanced_map_build, int32_t(b[2] & 1));
  take(r.map_build_candidate_live_time, int32_t(b[3]));
  take(r.map_build_location_time_hysteresys, int32_t(b[4]));
  take(r.map_build_location_hysteresis, b[5] / 100.0);
  // Without the mark these fields do not count, and reading them would fill the rows with
  // meaningless values.
  if (b[6] != 0xA5) return;
  take(r.no_position_cycles_before_hard_handover, int32_t(b[7]));
  take(r.no_data_alarm_timeout, int32_t(b[8]));
  take(r.no_data_beacon_remove_timeout, int32_t(p.second_word17));
  take(r.cc1200_distance_offset, int32_t(p.second_word19));
  take(r.duplicated_address_timeout, int32_t(p.second_words21[0]));
  take(r.hard_handover_speed_margin, p.second_words21[1] / 1000.0);
  take(r.stationary_beacons_interval, p.second_words21[2] / 1000.0);
  take(r.stationary_beacons_location_stream, int32_t(p.second_byte27 != 0));
  // The interval applies just while the stream is on, so its row follows the switch taken one line
  // earlier.
  if (r.stationary_beacons_interval)
    r.stationary_beacons_interval->not_applicable = !on(r.stationary_beacons_location_stream);
}

// One pin for the whole program, created on first use. It is handed out by reference, so what a
// caller changes here is what the next write of device 0 sees.
router_axes_pin& axes_pin() {
  static router_axes_pin pin;
  return pin;
}

void router_write_done(trobot_vodudoduz_parameters& d, bool first_block, bool second_block, bool ok) {
  // Done before the result is looked at: were a failed write to leave the state at 2, later writes
  // of device 0 would be refused as still in progress.
  if (first_block && is_device0_record(d) && axes_pin().write_need == 2) axes_pin().write_need = 0;
  // A failure leaves the rows modified, the pending mark set and the map load step open.
  if (!ok) return;
  if (first_block) {
    // The marks are settled and the flags set before the listeners are notified, so a listener
    // that looks at the record finds the write finished.
    for (tvodudoduz_parameter* row : first_block_rows(d.rows)) settle(row);
    d.router_write_pending = false;
    d.router_params_written = true;  // the system check compares the architecture once
    device_events().router_params_written.notify();
    d.battery_router_write_asked = false;
    device_events().battery_modem_settings_written.notify();
    if (d.map_upload_mark & d.kMapLoadRouter) {
      device_links().map_data->map_load_progress_step(d, "modem settings");
      d.map_upload_mark &= ~uint32_t(d.kMapLoadRouter);
    }
  }
  // Tested apart from the first block, so a completion that covers both settles both lists.
  if (second_block)
    for (tvodudoduz_parameter* row : second_block_rows(d.rows)) settle(row);
}

}  // namespace vz
