// The RHU notes: why the position or the fused track of an awake mobile beacon is not
// arriving when the system runs with an RHU (none connected, the stream paused by the
// oscilloscope or a firmware update, the RHU hearing nothing and the likeliest reason, or no
// own ultrasound fix through the RHU), kept in the map window's messages lists every 2 s.
// The supervisor also keeps the time since which an awake mobile beacon has been present,
// which the modem stream state reads.
#include <string>

#include "automation/command_file/command_file_unit.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "automation/commands/command_notices.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_gates.h"
#include "devices/ports/port_units.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_start.h"
#include "live/stream/fix_rate.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_state.h"
#include "map/data/submap_model.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr double kEvery = 2;
constexpr uint32_t kNoticeBlue = 0xFF0000;
constexpr size_t kLongest = 255;

struct rhu_notes_state {
  double last_run = 0;
  int32_t last_stream_state = -1;
  double awake_since = 0;  // live date-time, 0 = no awake mobile beacon
  bool shown[size_t(notice_slot::count)] = {};
};
rhu_notes_state& state() {
  static rhu_notes_state s;
  return s;
}

bool rovik_stream_heard_recently() {
  const double heard = stream_status().hears_time;
  return heard != 0 && (live_now() - heard) * kMsPerDay <= gparams().rhu_silence_ms;
}

bool awake_rovik(const trobot_vodudoduz_parameters& d) {
  return d.active && !d.sleeping && device_type_is_rovik(d.type_code);
}

// Posts a note (or, with `on` false, clears it when the steady mode clears at once).
void note(notice_slot slot, bool on, const std::string& text, uint32_t colour) {
  command_notices* notices = command_notices_link();
  rhu_notes_state& st = state();
  const bool steady = gparams().rhu_hears_steady;
  if (!notices) return;
  if (on) {
    notices->show_notice(true, slot, text.substr(0, kLongest), steady ? 5 : 3, colour);
    st.shown[size_t(slot)] = true;
  } else if (st.shown[size_t(slot)] && steady) {
    notices->show_notice(false, slot, "", 0, colour);
    st.shown[size_t(slot)] = false;
  }
}

}  // namespace

std::string rhu_silence_reason() {
  trobots_list* list = robots_list();
  if (!list) return {};
  trobot_vodudoduz_parameters* rovik = nullptr;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!rovik && awake_rovik(d)) rovik = &d;
  });
  if (!rovik) return {};
  const std::string name = "rovik " + std::to_string(rovik->radio_address);
  if (rovik->rows.imu_sensor_fusion && !rovik->rows.imu_sensor_fusion->is_enabled())
    return name + ": IMU sensor fusion is OFF";
  trobot_vodudoduz_parameters* d0 = list->device0();
  if (d0 && device_type_is_modem(d0->type_code) && !device_is_rhu(d0)) {
    if (!main_submaps().map_frozen()) return "the map is not frozen - the rovik streams only on a frozen map";
    const tvodudoduz_parameter_enabling* nia = d0->rows.advanced_nia_mode;
    if (nia && !nia->not_applicable && !nia->is_enabled()) return "Advanced NIA is OFF in the modem";
  }
  const global_params& p = gparams();
  if (p.rhu_hears_steady)
    return "no sensor fusion from " + name + " for more than " + std::to_string(p.rhu_silence_ms / 1000) +
           " s - check the rovik stream channel (the RHU listens on its own) and its registration";
  return name + ": " +
         "fusion, frozen map and Advanced NIA are OK - left: the rovik stream channel (the RHU listens on its own) "
         "and its registration";
}

void rhu_notes() {
  rhu_notes_state& st = state();
  const double now = mono_now();
  if (st.last_run != 0 && now - st.last_run < kEvery) return;
  st.last_run = now;
  const global_params& p = gparams();
  const command_hooks& hooks = device_command_hooks();
  if (hooks.control_with_3d_viewer && hooks.control_with_3d_viewer()) {
    if (command_notices* notices = command_notices_link())
      notices->show_notice(false, notice_slot::rhu_not_connected, "", 0, kNoticeRed);
    st.shown[size_t(notice_slot::rhu_not_connected)] = false;
    return;
  }
  trobots_list* list = robots_list();
  if (!list) return;
  modem_stream_status& stream = stream_status();
  const int32_t stream_state = int32_t(stream.modem_stream_state());
  bool unread_ext_usb = false, rhu_present = false, awake = false;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d) && d.firmware_major == 0) unread_ext_usb = true;
    if (d.active && device_is_rhu(&d)) {
      rhu_present = true;
      if (stream_state != st.last_stream_state) d.update_button();
      // Its uptime row carries live data while the stream has a state or the rovik stream
      // was heard within the silence limit.
      if (d.rows.time_from_reset && (stream_state != 0 || (p.rhu_fw_pause_full && rovik_stream_heard_recently())))
        d.rows.time_from_reset->clear_no_data();
    }
    if (awake_rovik(d) && (!p.startup_read_first || d.state_code() == 0)) awake = true;
  });
  trobot_vodudoduz_parameters* d0 = list->device0();
  if (!d0 || !netgate::port_open() || !device_is_plain_modem(*d0) || d0->is_link_stale()) awake = false;
  if (!awake) st.awake_since = 0;
  else if (st.awake_since == 0) st.awake_since = live_now();
  st.last_stream_state = stream_state;

  const bool only_rovik = p.rovik_only_source;
  const bool held_for_update = stream_state == int32_t(modem_stream_hearing::firmware);
  // At start-up an RHU on a USB port of its own is known only once the port list was
  // scanned and the unit read: until then "not connected" would be a guess.
  const tport_units* units = port_units();
  const bool ext_usb_known = units && units->scan_flag && !unread_ext_usb;
  note(notice_slot::rhu_not_connected,
       awake && !rhu_present && !held_for_update && !(p.startup_read_first && !ext_usb_known),
       only_rovik ? "RHU not connected - the rovik position (its own ultrasound fixes and sensor fusion) is "
                    "not received"
                  : "RHU not connected - sensor fusion track is not received",
       kNoticeRed);

  std::string paused;
  if (awake && stream_state == int32_t(modem_stream_hearing::paused))
    paused = "Sensor fusion paused - the oscilloscope is open (the rovik stream comes back when it closes)";
  if (awake && held_for_update)
    paused = "Sensor fusion paused - firmware update of " + fw_job_device_name() +
             " in progress; the stream comes back after it";
  note(notice_slot::rhu_fusion_paused, !paused.empty(), paused, kNoticeBlue);

  std::string nothing;
  if (awake && stream_state == int32_t(modem_stream_hearing::hears_nothing)) {
    const std::string reason = p.stream_chain_reason ? rhu_silence_reason() : std::string();
    if (!reason.empty()) nothing = "RHU is connected but hears nothing - " + reason;
    else if (only_rovik)
      nothing = "RHU is connected but hears nothing - the rovik position (its own ultrasound fixes and sensor "
                "fusion) is not received";
    else nothing = "RHU is connected but hears nothing - the sensor fusion stream of the rovik is not received";
  }
  note(notice_slot::rhu_hears_nothing, !nothing.empty(), nothing, kNoticeRed);

  std::string own_fix;
  if (only_rovik && awake && rhu_present && stream_state == int32_t(modem_stream_hearing::hears)) {
    trate_result ultrasound, fusion;
    const int32_t address = fix_rates().rovik_fix_rates(ultrasound, fusion);
    if (address >= 0 && ultrasound.n == 0 && fusion.n > 0)
      own_fix = "Rovik " + std::to_string(address) +
                ": no own ultrasound fix (0x008A) through the RHU - the ultrasound layer is empty; the modem "
                "position is not used (rovik_only_source = 1). Check the rovik's 0x008A output (fusion mask bit 20)";
  }
  note(notice_slot::rovik_no_own_fix, !own_fix.empty(), own_fix, kNoticeOrange);
}

double rhu_awake_rovik_since() { return state().awake_since; }

void rhu_notes_reset() { state() = rhu_notes_state{}; }

}  // namespace vz
