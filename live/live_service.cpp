/*
 * Answers the device code by forwarding each request to the stream processors, players, trackers
 * or loggers that hold the state; the class has no fields of its own. Queries read those shared
 * objects at the moment of the call, and commands change them directly. The main stream processor
 * can be absent, so both queries that use it test the pointer first.
 */
#include "live/live_service.h"

#include "base/settings/global_params.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"

#include "live/live_links.h"
#include "live/log/loggers.h"
#include "live/playback/log_player.h"
#include "live/realtime/realtime_player.h"
#include "live/stream/fix_rate.h"
#include "live/stream/stream_processor.h"
#include "live/stream/stream_state.h"
#include "live/stream/stream_supervisors.h"
#include "live/trackers/comeback.h"
#include "live/trackers/device_health.h"

namespace vz {

bool live_service::stream_or_playback_active() {
  tstream_process_main* main = main_stream_processor();
  return main && is_serial_stream_active_name(main->port_name().c_str()) != 0;
}

// The vz:: qualifier selects the free function; the bare name would find this method and recurse
// without end.
bool live_service::log_player_active() { return vz::log_player_active(); }

bool live_service::stream_high_resolution() {
  tstream_process_main* main = main_stream_processor();
  // With no main processor the answer is true, while the activity query above answers false in
  // that case.
  return !main || main->coords_32bit();
}

void live_service::log_empty_record() { vz::log_empty_record(); }

void live_service::log_stream_records_pump(const stream_log* blocks, int count) {
  vz::log_stream_records_pump(blocks, count);
}

void live_service::reset_tracker_register(int32_t address, const std::string& name, bool ext_usb) {
  reset_tracking().sent(address, name, ext_usb);
}

void live_service::reset_player_streams(int32_t key) {
  for (trealtime_player* p : {&rtp_player_1(), &rtp_player_imu(), &rtp_player_2()}) p->reset_stream(key);
}

void live_service::all_blocks_read(int32_t address) { comeback().explicit_read(address, live_links().journal); }

void live_service::debug_regs_log_close() { debug_regs_logger().close(); }

void live_service::debug_regs_log_write(const debug_regs& r, int32_t address) { debug_regs_logger().write(r, address); }

void live_service::system_rate(double hz) { live_links().readouts->set_system_rate(hz); }

void live_service::output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) {
  live_links().outputs->output_telemetry(address, supply_mv, rssi_dbm);
}

int32_t live_service::modem_stream_state(int32_t& last_level) {
  // The level is filled in whatever state is returned.
  last_level = stream_status().last_rssi_dbm;
  return int32_t(stream_status().modem_stream_state());
}

bool live_service::rovik_heard_within(int32_t address, bool usable_fix, int32_t ms) {
  return fix_rates().rovik_heard_within(address, usable_fix, ms);
}

bool live_service::radio_level(int32_t device, int32_t n, int32_t& peer, int32_t& dbm) {
  // The lookup also yields the level's age, which this interface has no place for, so it is
  // dropped here.
  double age_s = 0;
  return radio_levels().get(device, n, peer, dbm, age_s);
}

void live_service::follow_selected_port_unit(const trobot_vodudoduz_parameters* selected) {
  for (tstream_process_class* p : stream_processors().items()) {
    trobot_vodudoduz_parameters* unit = p->owner();
    if (!unit || !is_ext_unit(unit)) continue;
    // With units A and B, selecting A pauses A and resumes B; selecting B then swaps them. A null
    // selection resumes every external unit, and a selected RHU keeps running when the setting
    // says so.
    const bool keeps = device_is_rhu(unit) && gparams().rhu_selected_keeps_stream;
    if (unit == selected && !keeps) p->pause();
    else p->resume();
  }
}

void live_service::port_unit_added(trobot_vodudoduz_parameters_ext_usb& unit) { add_port_unit_processor(&unit); }

void live_service::port_unit_dropped(trobot_vodudoduz_parameters_ext_usb& unit) { drop_port_unit_processor(&unit); }

void live_service::port_unit_streams_start() { start_port_unit_streams(); }

}  // namespace vz
