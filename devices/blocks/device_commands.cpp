// The record's one-shot commands: numbered (miscellaneous) commands and their payloads,
// the time sync, the submap commands, and reset, map erase, sleep and wake with their
// guards, journal lines and follow-ups.
#include <array>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/logs/events_log.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/util/message_dlg.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/map_erase.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/control_requests.h"
#include "devices/requests/modem_requests.h"
#include "devices/requests/network_requests.h"
#include "wire/bytes.h"
#include "wire/misc_commands.h"

namespace vz {

using namespace netgate;

namespace {

namespace misc = tessaro::protocol::misc;

// Size of the local buffers built here. It is not the length sent, which copied_length decides
// from the command code.
constexpr size_t kPayloadBytes = 51;
constexpr double kSleepPollingPauseS = 10.0;

// How much of the payload a code carries to the device.
size_t copied_length(uint8_t code, const uint8_t* payload) {
  if (code == misc::kDefaultsPortion) return 101;
  // The first byte counts the data after it, and two is added to the count: a first byte of 10
  // gives 12 bytes. The caller must supply at least one readable byte, and it also limits the
  // result to the size of the arguments.
  if (code == misc::kLengthPrefixed) return size_t(payload[0]) + 2;
  return 41;
}

// For commands that need no arguments, or just one leading byte; the rest of the payload is zeros.
bool send_zeroed(trobot_vodudoduz_parameters& d, uint8_t code, uint8_t first_byte = 0) {
  uint8_t payload[kPayloadBytes] = {};
  payload[0] = first_byte;
  return send_misc_command(d, code, payload, sizeof payload, 0);
}

std::string target_text(const trobot_vodudoduz_parameters& d) {
  return device_type_is_modem_or_tarnex(d.type_code) ? std::string("modem") : "the beacon " + std::to_string(d.radio_address);
}

}  // namespace

bool send_zero_imu(trobot_vodudoduz_parameters& d) {
  constexpr size_t kZeroImuPayload = 100;
  const std::array<uint8_t, kZeroImuPayload> zeros{};
  // Although 100 zeros are offered, copied_length still decides how many are sent.
  return send_misc_command(d, misc::kZeroImu, zeros.data(), zeros.size(), 0);
}

// The common way out for numbered commands. It returns false without queuing anything while the
// link is down or the device is not confirmed, so callers can use the result to decide on their
// follow-ups.
bool send_misc_command(trobot_vodudoduz_parameters& d, uint8_t code, const uint8_t* payload, size_t payload_size,
                       uint8_t flag) {
  if (!link_ready() || !d.init_confirmed()) return false;
  misc_command command{};
  command.code = code;
  // Zeroed and of full size, so the length byte can be read even when no payload came, and a short
  // payload is followed by zeros and not by stray memory.
  uint8_t padded[sizeof command.args] = {};
  // A command without arguments may come with no payload at all.
  if (payload && payload_size) std::memcpy(padded, payload, std::min(payload_size, sizeof padded));
  // The length depends on the code and not on payload_size: for an ordinary code a one-byte
  // payload still sends 41 bytes, 40 of them zero.
  const size_t length = std::min(copied_length(code, padded), sizeof command.args);
  std::memcpy(command.args, padded, length);
  command.args_length = uint8_t(length);
  // The urgent command has an item of its own so that it never waits behind another command.
  auto& item = code == misc::kUrgent ? d.request_in_slot<trobot_async_write_misc_commands>(1)
                                     : d.request<trobot_async_write_misc_commands>();
  return item.start(flag != 0, command);
}

bool send_misc_36(trobot_vodudoduz_parameters& d) { return send_zeroed(d, misc::kProfileDefaults); }

bool send_misc_37(trobot_vodudoduz_parameters& d, bool for_stream) {
  // The first byte tells the device which radio is meant: 1 for the stream radio, 0 for the main
  // one.
  return send_zeroed(d, misc::kRadioProfileSettings, for_stream ? 1 : 0);
}

// The request fills in the PC time when it sends, so the hundredths are those of the send.
bool send_time_sync(trobot_vodudoduz_parameters& d) { return send_zeroed(d, misc::kTimeSync); }

// Writes one journal line for whichever outcome is reached and returns true only when the command
// was started. The settings are tested before the device, so the line names a switched-off setting
// even when no modem is connected either.
bool modem_time_sync_on_event(trobots_list* list, const std::string& event) {
  const std::string line = "TIME SYNC (" + event + "): ";
  const global_params& g = gparams();
  if (!g.modem_time_sync_pc) {
    journal(line + "NOT sent - switched off in Settings (Sync the modem time with the PC)");
    return false;
  }
  if (!g.modem_time_sync_auto) {
    journal(line + "NOT sent - automatic sync is off: only the modem-restart event (a modem clock counting from "
                   "its reset) or the Time sync button write the modem clock");
    return false;
  }
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // A record with from_log set is treated like a missing modem, so replayed data does not cause a
  // clock write.
  if (!d0 || !d0->is_active_modem() || d0->from_log) {
    journal(line + "NOT sent - no modem on the main port");
    return false;
  }
  if (!send_time_sync(*d0)) {
    journal(line + "NOT sent - the modem does not take commands yet");
    return false;
  }
  journal(line + "the PC time written to the modem ONCE (an instant jump)");
  return true;
}

// Builds the fixed layout: command in byte 0, submap in byte 1, six 32-bit coordinates in bytes 2
// to 25 and the angle in bytes 26 and 27.
submap_command_block_bytes submap_command_bytes(uint8_t command, uint8_t submap, const submap_rotation* rotation) {
  submap_command_block_bytes b{};
  b[0] = command;
  b[1] = submap;
  // Only command 2 carries a rotation. For other commands, or without a rotation, the rest of the
  // block stays zero.
  if (command == 2 && rotation) {
    tessaro::byte_span out(b.data(), b.size());
    for (int p = 0; p < 2; ++p)
      for (int k = 0; k < 3; ++k) out.put<int32_t>(size_t(2 + 4 * (3 * p + k)), rotation->points_mm[p][k]);
    // Hundredths of a degree in 16 bits: an angle beyond their range is clamped, not wrapped.
    const double centideg = std::isfinite(rotation->angle_deg) ? std::round(rotation->angle_deg * 100.0) : 0.0;
    // 12.34 degrees is stored as 1234, while 400 degrees would be 40000 and is held at 32767. An
    // angle that is not finite was already turned into 0, since converting it to an integer would
    // be undefined.
    out.put<int16_t>(26, int16_t(std::clamp(centideg, -32768.0, 32767.0)));
  }
  return b;
}

bool send_submap_command(trobot_vodudoduz_parameters& d, uint8_t command, uint8_t submap,
                         const submap_rotation* rotation) {
  if (!link_ready() || !is_device0_record(d) || !device_type_is_modem(d.type_code)) return false;
  // Submap commands are tied to the unit whose mask was read. After a swap of modems this call
  // fails, and the caller has to try again once the mask has been read anew.
  if (d.mask_read_cpu != cpu_text(d)) {
    d.mask_read = false;  // the mask came from another unit: read it again first
    return false;
  }
  // Written before the request starts, so the line records the attempt even when start_with() then
  // returns false.
  journal("DEVICE-WRITE submap command: cpu=" + d.mask_read_cpu + " cmd=" + std::to_string(command) +
          " submap=" + std::to_string(submap));
  const submap_command_block_bytes bytes = submap_command_bytes(command, submap, rotation);
  submap_command_block block{};
  std::memcpy(block.bytes, bytes.data(), bytes.size());
  if (!d.request<trobot_async_submap_command_write>().start_with(block)) return false;
  // A manual update starts the map's state history afresh.
  if (command == 3) device_links().map_data->set_map_state_flag(false);
  // Reached only after the request has started, so a refused command is not reported as sent.
  network_submaps_link()->submap_command_sent(command, submap);
  return true;
}

bool force_reset(trobot_vodudoduz_parameters& d, bool all) {
  if (!link_ready() || !d.init_confirmed()) return false;
  // Address 0 in the log stands for all devices.
  log_action_device_reset(all ? 0 : d.radio_address);
  return d.request<trobot_async_force_reset>().start(all);
}

bool send_confirmed_time_sync(trobot_vodudoduz_parameters& d, bool all) {
  // Nothing to ask about while the command could not go out anyway.
  if (!link_ready() || !d.init_confirmed()) return false;
  if (message_dlg("Set the device clock to the PC time now: " + display_name_of(d), dlg_confirmation,
                  btn_yes | btn_no) != res_yes)
    return false;
  // The time is taken after the question is answered, so the seconds spent in the dialog do not
  // make it stale.
  const auto unix_s = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  uint8_t payload[kPayloadBytes] = {};
  // The low 32 bits of the seconds since 1970 go out lowest byte first: 0x01020304 becomes 04 03
  // 02 01.
  for (int i = 0; i < 4; ++i) payload[i] = uint8_t(uint32_t(unix_s) >> (8 * i));
  // send_misc_command checks the link and the confirmation again, which matters because either can
  // change while the dialog is open.
  return send_misc_command(d, misc::kTimeSyncConfirmed, payload, sizeof payload, all ? 1 : 0);
}

bool confirm_map_erase(const trobot_vodudoduz_parameters& d) {
  const bool modem = device_type_is_modem_or_tarnex(d.type_code);
  // Other device types get no question and count as confirmed, so erase_map goes straight on for
  // them.
  if (!modem && !device_type_is_beacon_or_rovik(d.type_code)) return true;
  const std::string question = modem ? std::string("Erase map in modem?") : "Erase map in " + target_text(d);
  return message_dlg(question, dlg_confirmation, btn_yes | btn_no) == res_yes;
}

// With confirm false no question is asked, so the caller must have settled that already. The
// payload is the mode byte followed by the optional data.
bool erase_map(trobot_vodudoduz_parameters& d, bool confirm, uint8_t mode, const uint8_t* data, size_t length) {
  if (confirm && !confirm_map_erase(d)) return false;
  uint8_t payload[kPayloadBytes] = {};
  payload[0] = mode;
  // At most 50 bytes of data fit behind the mode byte; longer data is cut.
  if (data) std::memcpy(payload + 1, data, std::min(length, sizeof payload - 1));
  if (!send_misc_command(d, misc::kEraseMap, payload, sizeof payload, 0)) return false;
  // The pair settings are reset and the action logged only once the command has been started, so a
  // refused erase leaves them alone.
  device_links().map_data->reset_pair_settings();
  log_action_erase_map();
  return true;
}

// Kind 2 wakes, kind 1 is deep sleep and other values are ordinary sleep. The kind itself goes to
// the device unchanged, and these cases choose only the conditions, the log texts and the
// follow-up.
bool force_sleep_wake(trobot_vodudoduz_parameters& d, uint8_t kind, bool all) {
  if (!link_ready()) return false;
  const bool wake = kind == 2;
  if (wake) {
    // A wake also needs a modem as device 0, while the sleep kinds need only the link.
    trobots_list* list = list_of(d);
    trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    if (!d0 || !device_type_is_modem(d0->type_code)) return false;
  }
  // The address is used for the log lines alone, with 0 for all devices; the request gets the all
  // flag and the kind.
  const uint32_t address = all ? 0 : uint32_t(d.radio_address);
  const std::string from = d.sleeping ? "sleeping" : "awake";
  const std::string role = journal_device_kind_text(&d);
  const std::string cpu = journal_device_cpu_text(&d);
  if (wake) {
    radio_change_log_row(69, role, cpu, address, "power.state", from, "awake", "MANUAL", "", "");
    log_action_device_wake(int32_t(address));
    log_event("device wake", std::to_string(address));
  } else if (kind == 1) {
    radio_change_log_row(69, role + " - DEEP SLEEP - a wake command may not reach it", cpu, address, "power.state",
                         from, "deep_sleep", "MANUAL", "", "");
    log_action_device_sleep(int32_t(address));
    log_event("device deep sleep", std::to_string(address));
  } else {
    radio_change_log_row(69, role, cpu, address, "power.state", from, "sleeping", "MANUAL", "", "");
    log_action_device_sleep(int32_t(address));
    log_event("device sleep", std::to_string(address));
  }
  // The log lines above are already written at this point, but a refused start skips the
  // follow-ups, so polling goes on and no wake blink is asked for.
  if (!d.request<trobot_async_force_sleep>().start(all, kind)) return false;
  if (wake)
    if (trobots_list* list = list_of(d)) list->wake_blink_request = true;
  // Regular polling rests for 10 seconds after a started sleep or wake command.
  pause_device_polling(float(kSleepPollingPauseS));
  return true;
}

}  // namespace vz
