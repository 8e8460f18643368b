// Numbered commands of a device and the sequences some codes run: the default-settings
// upload, the radio defaults, the gradient and distance-calibration uploads.
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <typeinfo>

#include "base/device_helpers/device_type_helpers.h"
#include "base/queue/async_queue_db.h"
#include "base/util/colors.h"
#include "base/util/type_name.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/network_requests.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {

namespace misc = tessaro::protocol::misc;

// 0x00BBGGRR
constexpr uint32_t kColourNote = 0x1158B8;
constexpr int kMessageSeconds = 10;
constexpr double kMapEraseSettleSeconds = 1.5;
// Beacon firmware that takes the EKF portion; modem firmware that takes the router
// extra and the router timings portions.
constexpr int32_t kBeaconEkfFirmware = 8466;
// Both modem limits are tested with a strict greater-than: firmware 8431 gets neither extra
// portion, 8432 gets the router extra alone, and 8637 gets both.
constexpr int32_t kModemRouterExtraFirmware = 8431;
constexpr int32_t kModemRouterTimingsFirmware = 8636;
constexpr int kRadioChipKinds = 3;

const char* tf(bool value) { return value ? "TRUE" : "FALSE"; }

// A null device gives "?", so the trace lines can be built for a command that has no unit behind
// it.
std::string display_name(const trobot_vodudoduz_parameters* device) {
  return device ? display_name_of(*device) : "?";
}

// The defaults link is dereferenced without a check, so it must be set before a step asks for a
// portion.
defaults_portions& provider() { return *device_links().defaults; }

void told_defaults_applied(const trobot_vodudoduz_parameters& device) {
  device_links().firmware->defaults_applied_to_cpu(device.cpu_id);
}

}  // namespace

const request_traits& trobot_async_write_misc_commands::traits() const {
  static const request_traits t{.own_port_on_ext_usb = true};
  return t;
}

// Loads one command into the item. The read flags and the routed list are cleared with it, so that
// finish_command() cannot hand over answers left by the command before.
void trobot_async_write_misc_commands::take(bool all_devices, const misc_command& payload) {
  command = payload;
  code = payload.code;
  broadcast = all_devices;
  updates_read = mask_read = false;
  routed.clear();
}

// A command takes one of three roads: a map erase on device 0 drops what is waiting and goes out
// at once, a command arriving while the item is queued is parked in the waiting list, and
// otherwise it is submitted directly. A parked command returns true although nothing has been sent
// for it yet.
bool trobot_async_write_misc_commands::start(bool all_devices, const misc_command& payload) {
  if (payload.code == misc::kEraseMap && device && device->is_device0()) {
    // Everything waiting was meant for the map that is about to go.
    waiting.clear();
    tasync_queue* q = get_async_queue();
    q->clear();
    // Nothing that was running counts any more, this item's own run included (its
    // steps stop where they are): the map erase goes out next.
    q->busy = false;
    // The steps of the old run may still be suspended on a worker call; with current off they are
    // not carried on, and the item is free to be submitted for the erase.
    if (worker) worker->current = false;
    device_links().device_list->reset_submap_state();
    take(all_devices, payload);
    return submit();
  }
  // command and code belong to the entry already in the queue, so overwriting them here would
  // change or lose that command. The new one waits as a pair of broadcast flag and payload until
  // answer() takes it.
  if (is_queued()) {
    waiting.emplace_back(all_devices, payload);
    prompt_run_if_queued(*this);
    return true;
  }
  take(all_devices, payload);
  return submit();
}

// ---- The exchanges ----

uint8_t trobot_async_write_misc_commands::write_part(uint8_t a, misc_command& part) {
  return ok_of(mb_write_misc_command, a, &part);
}

uint8_t trobot_async_write_misc_commands::read_updates(uint8_t a, updates_mask& mask) {
  return ok_of(mb_read_updates_mask, a, &mask);
}

uint8_t trobot_async_write_misc_commands::read_routed(routed_devices_list2& list) { return read_routed_list(list); }

uint8_t trobot_async_write_misc_commands::read_devices_mask(mask_devices_and_submaps& mask) {
  // The mask is asked at address 255 whatever unit the item belongs to. The last argument is 1 or
  // 0 by the protocol check, made at the moment of the call.
  return ok_of(mb_read_mask_devices_and_submaps, uint8_t(255), &mask, uint8_t(modem_protocol_6303() ? 1 : 0));
}

// Blocks the thread it runs on for the whole time, which is why run_steps() hands it to the worker
// and does not call it directly.
void trobot_async_write_misc_commands::settle(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Wall-clock time, since the value is sent to a device as the time of day; a monotonic clock has
// no relation to the date. prepare() takes it, not start(), so the time a command spends parked is
// not part of the stamp.
int64_t trobot_async_write_misc_commands::unix_ms_now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Runs one call on the worker and gives back its ok byte. The counter in the sequence decides the
// port: for three portions in a row the first passes an empty port name and the second and third
// pass s.port. With force_port the first is pointed as well.
step_task<uint8_t> trobot_async_write_misc_commands::exchange_step(sequence& s, const std::function<uint8_t()>& call,
                                                                  bool force_port) {
  // The library goes back to the current port after each exchange, so every exchange
  // after the first is pointed at the unit's own port again.
  const bool point = s.exchanges++ > 0 || force_port;
  // The byte is shared with the worker's function, so it stays valid there even if these steps are
  // dropped while the call is still running. The call and the port name are copied into the
  // function for the same reason.
  auto ok_byte = std::make_shared<uint8_t>(0);
  std::function<void()> pointed = [ok_byte, call, port = point ? s.port : std::string()] {
    select_port_single_exchange(port);
    *ok_byte = call();
  };
  co_await on_worker(*this, std::move(pointed));
  co_return *ok_byte;
}

step_task<bool> trobot_async_write_misc_commands::send_command(sequence& s, bool force_port) {
  // The command is copied into the function at this point. The next portion may then refill
  // s.command freely, and whatever the write does to its copy does not come back into the
  // sequence.
  std::function<uint8_t()> write = [this, a = address_, part = s.command]() mutable { return write_part(a, part); };
  const uint8_t ok_byte = co_await exchange_step(s, write, force_port);
  co_return ok_byte != 0;
}

// A portion the defaults do not give, or one longer than the command can carry, is not
// sent: the step fails.
step_task<bool> trobot_async_write_misc_commands::send_portion(sequence& s, const std::optional<portion_bytes>& portion,
                                                               bool force_port) {
  // This check comes before the command is touched, so a refused portion leaves the arguments as
  // they were and does not count as an exchange.
  if (!portion || portion->empty() || portion->size() > sizeof(s.command.args)) co_return false;
  // Portions share one command buffer. Without the clearing, a 10-byte portion sent after a
  // 40-byte one would carry 30 stale bytes behind its own.
  std::memset(s.command.args, 0, sizeof(s.command.args));
  std::memcpy(s.command.args, portion->data(), portion->size());
  // The code field is left alone: a portion goes out under whatever code the sequence's command
  // holds.
  s.command.args_length = uint8_t(portion->size());
  co_return co_await send_command(s, force_port);
}

step_task<bool> trobot_async_write_misc_commands::send_defaults_portion(sequence& s, int id, const char* trace) {
  const auto portion = provider().portion(*device, id);
  const bool ok_now = co_await send_portion(s, portion);
  def_trace(std::string(trace) + tf(ok_now));
  co_return ok_now;
}

void trobot_async_write_misc_commands::device_write_line(const std::string& step, bool ok_now, size_t bytes) {
  def_trace("DEVICE-WRITE " + step + " ok=" + tf(ok_now) + " (unit=" + display_name(device) +
            ", addr=" + std::to_string(address_) + ", port=" + device_port_text(device) +
            ", bytes=" + std::to_string(bytes) + ")");
}

void trobot_async_write_misc_commands::announce_distance_correction(bool ok_now) {
  map_view_link& map = *device_links().map_view;
  if (ok_now) {
    map.info_message("Distance correction uploaded successfully", kMessageSeconds, kColourBlue);
  } else {
    map.left_panel_message("Upload distance correction failed", kMessageSeconds, kColourRed);
  }
}

// ---- Sequences ----

// Code 38: each gradient portion only after the one before it went through; the ABC
// portion also when the defaults have no gradient portion at all.
step_task<bool> trobot_async_write_misc_commands::gradient_portions(sequence& s, bool stop_on_failure) {
  // All three portions are fetched before the first exchange, so which of them exist is settled
  // before anything is sent.
  auto& p = provider();
  const auto a = p.portion(*device, portion_gradient_a);
  const auto b = p.portion(*device, portion_gradient_b);
  const auto abc = p.portion(*device, portion_abc);
  // Used by the beacon defaults. Missing portions are skipped without counting as a failure, a
  // failed one does not hold back the next, and the result is that of the last portion sent, or
  // true when there was none to send.
  if (!stop_on_failure) {
    bool ok_now = true;
    for (const auto* portion : {&a, &b, &abc}) {
      if (*portion) ok_now = co_await send_portion(s, *portion);
    }
    co_return ok_now;
  }
  // Starts at false, so a device with none of the three portions reports a failure and not a
  // silent success.
  bool ok_now = false;
  if (a) ok_now = co_await send_portion(s, a);
  if (ok_now && b) ok_now = co_await send_portion(s, b);
  // The second half of the condition separates "no gradient portions exist" from "a gradient
  // portion failed": both leave ok_now false, but only the first lets the ABC portion go out.
  if ((ok_now || (!a && !b)) && abc) ok_now = co_await send_portion(s, abc);
  co_return ok_now;
}

// A beacon's radio block (0 the main one, 1 the second), its block number in the
// portion's sub-index byte.
step_task<bool> trobot_async_write_misc_commands::beacon_radio(sequence& s, bool apply, int block) {
  auto portion = provider().radio_portion(*device, block, apply);
  // A portion of fewer than two bytes has no sub-index byte and is passed on unchanged; a missing
  // one is left for send_portion() to turn into a failure.
  if (portion && portion->size() > 1) (*portion)[1] = uint8_t(block);
  co_return co_await send_portion(s, portion);
}

// The portions for the other chip kinds first, its own last: the result is that of its
// own chip.
step_task<bool> trobot_async_write_misc_commands::modem_radio(sequence& s, bool apply) {
  // With own kind 1 the order is 0, 2, 1. A kind outside 0 to 2 matches nothing in the loop, so
  // all three are sent and the portion for that kind is still asked for at the end.
  const int own = device->radio_chip_kind;
  for (int chip = 0; chip < kRadioChipKinds; ++chip) {
    if (chip == own) continue;
    const auto other = provider().modem_radio_portion(*device, chip, apply);
    // The answer is dropped on purpose of the result: a missing or refused portion for another
    // chip kind neither stops the loop nor changes what the caller sees. The port is forced
    // because this may be the first exchange of the sequence.
    co_await send_portion(s, other, true);
  }
  const auto portion = provider().modem_radio_portion(*device, own, apply);
  const bool ok_now = co_await send_portion(s, portion, true);
  if (ok_now) device->mark_identification_unread();
  co_return ok_now;
}

// Sends the beacon's settings as a chain in which modes, ultrasound, misc, IMU and EKF each need
// the one before to succeed. The gradient, distance and radio part starts only when that chain
// held.
step_task<bool> trobot_async_write_misc_commands::beacon_defaults(sequence& s) {
  const device_link_set& links = device_links();
  const std::string address_text = std::to_string(device->radio_address);
  def_trace("apply dev " + address_text + " begin");
  bool ok_now = co_await send_defaults_portion(s, portion_modes, "modes ok=");
  if (ok_now) ok_now = co_await send_defaults_portion(s, portion_ultrasound, "us ok=");
  if (ok_now) ok_now = co_await send_defaults_portion(s, portion_misc, "misc ok=");
  if (ok_now) ok_now = co_await send_defaults_portion(s, portion_imu, "imu ok=");
  // The limit itself is excluded: firmware 8466 skips the EKF portion, 8467 gets it. Skipping
  // leaves ok_now true, so the chain goes on.
  if (ok_now && device_type_is_lumetor_4(device->type_code) &&
      device->firmware_version_number() > kBeaconEkfFirmware) {
    ok_now = co_await send_defaults_portion(s, portion_ekf, "ekf ok=");
  }
  if (ok_now) {
    ok_now = co_await gradient_portions(s, false);
    def_trace(std::string("graduir/abc ok=") + tf(ok_now));
    if (ok_now) ok_now = co_await send_defaults_portion(s, portion_distance_calibration, "distcal ok=");

    // Read into a local because both the note and the choice below depend on it; the flag itself
    // is cleared at the end of the sequence.
    const bool keep_once = links.firmware->keep_radio_after_update_once();
    if (keep_once) {
      links.map_view->right_panel_message(
          "Note: radio settings remain the same after the firmware update. To default press the"
          "\xC2\xA0"
          "Default"
          "\xC2\xA0"
          "button",
          kMessageSeconds, kColourNote);
    }
    // When the radio is kept no radio portion is sent, and ok_now stays as the steps above left
    // it.
    if (keep_once || links.device_list->keep_radio_option()) {
      links.rows->write_radio_block(*device);
      def_trace("radio KEPT (regs rewrite)");
    } else {
      constexpr int kSecondBlock = 1;
      // The second block goes first and its answer is not counted; the exchange for the main block
      // decides the radio result.
      if (device_is_imu_variant(device->type_code, device->variant)) co_await beacon_radio(s, false, kSecondBlock);
      ok_now = co_await beacon_radio(s, false);
      def_trace(std::string("radio ok=") + tf(ok_now));
    }
    if (ok_now) {
      device->mark_identification_unread();
      links.map_view->info_message("\"Default\" was applied to beacon n" + address_text, kMessageSeconds,
                                   kColourBlue);
      told_defaults_applied(*device);
      def_trace("CONFIRMED dev " + address_text);
    }
  }
  // Outside the success branch, so the one-time permission is used up by this attempt even if an
  // early portion failed. Left set, it would also hold the radio settings back on a later,
  // ordinary default.
  links.firmware->clear_keep_radio_after_update_once();
  co_return ok_now;
}

// A portion the defaults do not give still produces a trace line, with ok=FALSE and bytes=0, which
// tells it apart from one that was sent and refused.
step_task<bool> trobot_async_write_misc_commands::modem_defaults_step(sequence& s, int id, const char* step_name) {
  const auto portion = provider().portion(*device, id);
  const bool ok_now = co_await send_portion(s, portion);
  device_write_line(step_name, ok_now, portion ? portion->size() : 0);
  co_return ok_now;
}

// Sends modes, router and the firmware-dependent router portions in a chain, then floors where
// they apply, and the radio last. Any failure before the radio ends the sequence without a message
// to the user and without telling the firmware link.
step_task<bool> trobot_async_write_misc_commands::modem_defaults(sequence& s) {
  const device_link_set& links = device_links();
  const std::string name = display_name(device);
  const std::string cpu = uid_short_hex(device->cpu_id.data());
  // The cast serves the trace line alone; no step below depends on it.
  const bool rhu = dynamic_cast<const trobot_vodudoduz_parameters_ext_rhr*>(device) != nullptr;
  def_trace("apply modem-class " + name + " (" + short_type_name(typeid(*device)) + ", rhu=" + tf(rhu) +
            ", type=" + std::to_string(device->type_code) + ", usecase=" + std::to_string(device->variant) +
            ", cpu=" + cpu + ") begin");
  bool ok_now = co_await modem_defaults_step(s, portion_modem_modes, "modem modes");
  if (ok_now) ok_now = co_await modem_defaults_step(s, portion_modem_router, "modem router");
  if (ok_now) {
    const int32_t firmware = device->firmware_version_number();
    if (firmware > kModemRouterExtraFirmware)
      ok_now = co_await modem_defaults_step(s, portion_modem_router_extra, "modem router_extra");
    if (ok_now && firmware > kModemRouterTimingsFirmware) {
      const auto timings = provider().portion(*device, portion_modem_router_timings);
      ok_now = co_await send_portion(s, timings);
    }
    // Floors go out for the plain default command and not for the quiet one, which otherwise runs
    // through the same steps.
    if (ok_now && s.code == misc::kApplyDefaults) {
      // A floor table the defaults file gives no values for is not sent: the modem keeps its own.
      if (provider().portion(*device, portion_modem_floors))
        ok_now = co_await modem_defaults_step(s, portion_modem_floors, "modem floors");
      else
        def_trace("modem floors: no values in the defaults file - the modem keeps its floors");
    }
  }
  if (!ok_now) co_return false;
  // The confirmation stands for the portions above. The radio portions follow it, and it is their
  // outcome that becomes the return value.
  links.map_view->info_message("\"Default\" was applied to " + name, kMessageSeconds, kColourBlue);
  told_defaults_applied(*device);
  def_trace("CONFIRMED modem-class " + name + " cpu=" + cpu);
  // Unlike the beacon sequence, this one looks at the option alone and not at the one-time flag
  // set for a firmware update.
  if (links.device_list->keep_radio_option()) {
    links.rows->write_radio_block(*device);
    device->mark_identification_unread();
    co_return true;
  }
  co_return co_await modem_radio(s, false);
}

// ---- The work ----

void trobot_async_write_misc_commands::begin_run() {
  // Without a device the address falls back to 255. It is worked out once per run, so all
  // exchanges of a run use the same one even if broadcast is changed meanwhile.
  address_ = device ? device->command_address(broadcast) : 255;
  timings_bytes_ = 0;
  updates_read = mask_read = false;
  routed.clear();
}

// Sorts the codes into two roads: true means a single write that prepare() can describe as one
// job, false means the coroutine steps started by run(). A code listed here as false needs its own
// case in command_steps(), or it falls to the plain send there.
bool trobot_async_write_misc_commands::single_command() const {
  const bool beacon = device && device_type_is_beacon_or_rovik(device->type_code);
  const bool modem = device && device_type_is_modem_or_tarnex(device->type_code);
  switch (code) {
    case misc::kAbsoluteCalibration:
    case misc::kDistanceCorrection:
    case misc::kApplyDefaults:
    case misc::kApplyDefaultsQuiet:
    case misc::kTemporaryProfile:
    case misc::kRouterTimings:
    case misc::kEraseMap:
      return false;
    // These two depend on the unit: beacons and modems need portions from the defaults, while any
    // other unit, or none, gets the command as given.
    case misc::kProfileDefaults:
    case misc::kRadioProfileSettings:
      return !beacon && !modem;
    default:
      return true;
  }
}

bool trobot_async_write_misc_commands::prepare(exchange_job& job) {
  if (!single_command()) return false;
  begin_run();
  // The stamp must be in the member before it is copied into the run below, since the job sends
  // the copy.
  if (code == misc::kTimeSync) fill_time_sync(command, unix_ms_now());
  // What the run sends and brings back; the item takes it back on the GUI thread.
  struct exchanged {
    // The worker's call writes into this block and the follow-up reads it afterwards. The item's
    // own answer fields are therefore not written while the call runs.
    misc_command command;
    bool ok = false;
    updates_mask updates{};
    bool updates_read = false;
    routed_list_follow_up routed;
    int exchanges = 0;
  };
  auto run = std::make_shared<exchanged>();
  run->command = command;
  // The kind of unit, the address and the port name are taken here and captured by value, so the
  // call itself does not read the device record.
  const bool modem = device && device_type_is_modem_or_tarnex(device->type_code);
  const bool pressed = code == misc::kPressedBeacon;
  job.call = [this, run, modem, pressed, a = address_, port = device_port_name(device)] {
    // The first exchange goes where the base work pointed it; each later one is pointed
    // at the unit's own port again.
    auto next_exchange = [&] {
      if (run->exchanges++ > 0) select_port_single_exchange(port);
    };
    next_exchange();
    run->ok = write_part(a, run->command) != 0;
    // The updates mask is asked only after a write that went through. The modem's list further
    // down is read even after a failed one, so a pressed-beacon command to a modem makes up to
    // three exchanges.
    if (run->ok && pressed) {
      next_exchange();
      run->updates_read = read_updates(a, run->updates) != 0;
    }
    if (modem) {
      next_exchange();
      run->routed.ok = read_routed(run->routed.list);
    }
  };
  // The answers are copied into the item before account() is told the outcome, so they are in
  // place for whatever follows from it.
  job.then = [this, run] {
    updates = run->updates;
    updates_read = run->updates_read;
    routed = run->routed;
    account(run->ok ? 1 : 0);
  };
  return true;
}

// The steps of one code; the modem's routed list and the map erase's follow-ups come
// after them.
step_task<bool> trobot_async_write_misc_commands::command_steps(sequence& s) {
  const bool beacon = device && device_type_is_beacon_or_rovik(device->type_code);
  const bool modem = device && device_type_is_modem_or_tarnex(device->type_code);
  // Stays false when the code does not suit the unit: a distance correction addressed to a modem
  // sends nothing, shows no message and ends as a failure.
  bool ok_now = false;
  switch (s.code) {
    case misc::kAbsoluteCalibration:
      if (beacon) {
        ok_now = co_await gradient_portions(s, true);
        announce_distance_correction(ok_now);
      }
      break;
    case misc::kDistanceCorrection:
      if (beacon) {
        const auto calibration = provider().portion(*device, portion_distance_calibration);
        ok_now = co_await send_portion(s, calibration);
        announce_distance_correction(ok_now);
      }
      break;
    case misc::kApplyDefaults:
    case misc::kApplyDefaultsQuiet:
      if (beacon) {
        ok_now = co_await beacon_defaults(s);
      } else if (modem) {
        ok_now = co_await modem_defaults(s);
      } else {
        def_trace("apply SKIPPED: " + display_name(device) + " (" +
                  (device ? short_type_name(typeid(*device)) : std::string("?")) +
                  ", type=" + std::to_string(device ? device->type_code : 0) +
                  ") is neither a beacon nor a modem-class device - no defaults payload exists for it");
      }
      break;
    case misc::kProfileDefaults:
    case misc::kRadioProfileSettings:
      if (beacon) {
        // The two codes share their steps; the flag picks which radio portion the defaults give,
        // true for the profile settings and false for the defaults.
        ok_now = co_await beacon_radio(s, s.code == misc::kRadioProfileSettings);
        if (ok_now) device->mark_identification_unread();
      } else if (modem) {
        ok_now = co_await modem_radio(s, s.code == misc::kRadioProfileSettings);
      } else {
        ok_now = co_await send_command(s);
      }
      break;
    case misc::kTemporaryProfile:
      if (modem) {
        const auto profile = provider().rf_scan_profile_portion(*device, device->radio_chip_kind);
        // Without a scan profile for this chip kind the command goes out with the arguments the
        // caller gave it.
        ok_now = profile ? co_await send_portion(s, profile) : co_await send_command(s);
        if (ok_now) device->mark_identification_unread();
      }
      break;
    case misc::kRouterTimings: {
      // The router timings go out as a default-settings command of their own.
      s.command.code = misc::kApplyDefaultsQuiet;
      const auto timings = device ? provider().router_timings(*device) : std::nullopt;
      // Kept in the item because finish_command() passes the size on after these steps are gone.
      // It is set before the send, so it holds the size even when the send fails.
      timings_bytes_ = timings ? timings->size() : 0;
      ok_now = co_await send_portion(s, timings);
      device_write_line("modem router_timings (standalone portion 17)", ok_now, timings_bytes_);
      break;
    }
    default:
      ok_now = co_await send_command(s);
      break;
  }
  co_return ok_now;
}

step_task<bool> trobot_async_write_misc_commands::run_steps() {
  sequence s;
  // The sequence works on its own copies: start() can load a map erase into the item while these
  // steps are suspended, and they must not pick up half of another command.
  s.code = code;
  s.command = command;
  s.port = device_port_name(device);
  const bool modem = device && device_type_is_modem_or_tarnex(device->type_code);
  bool ok_now = false;
  bool accounted = true;
  try {
    ok_now = co_await command_steps(s);
    // The modem's list is read whether or not the command succeeded, and its result goes into
    // routed.ok without touching ok_now.
    if (modem) {
      auto list = std::make_shared<routed_devices_list2>();
      std::function<uint8_t()> read = [this, list] { return read_routed(*list); };
      routed.ok = co_await exchange_step(s, read);
      routed.list = *list;
    }
    if (s.code == misc::kEraseMap && ok_now) {
      auto mask = std::make_shared<mask_devices_and_submaps>();
      std::function<uint8_t()> read = [this, mask] { return read_devices_mask(*mask); };
      mask_read = co_await exchange_step(s, read) != 0;
      devices_mask = *mask;
      // With a first argument of 1 the local submaps are left as they are and there is no wait;
      // any other value clears them here and then gives the modem its 1.5 seconds.
      if (s.command.args[0] != 1) {
        device_links().map_data->clear_submaps_list();
        device_links().device_list->reset_submap_state();
        // The link stays this run's while the modem rebuilds; the window goes on.
        std::function<void()> wait = [this] { settle(kMapEraseSettleSeconds); };
        co_await on_worker(*this, std::move(wait));
      }
    }
  } catch (const std::exception& e) {
    // Exceptions end here so that end_run() is still reached and the link is given back. Such a
    // run is logged but not accounted as an answer.
    async_queue_log_exception("work", type_name(typeid(e)).c_str(), e.what());
    accounted = false;
  } catch (...) {
    async_queue_log_exception("work", "unknown", "");
    accounted = false;
  }
  end_run(ok_now, accounted);
  co_return ok_now;
}

void trobot_async_write_misc_commands::end_run(bool ok_now, bool accounted) {
  exchange_pending = false;
  // Held in a destructor so that the release comes after account(), and comes even if account()
  // throws.
  struct released {
    trobot_async_write_misc_commands* item;
    ~released() {
      item->done = true;
      // Inside the work the base work lets the link go; after a call on the worker it
      // is this run's to give back, as the end of any handed-over call does.
      if (!item->in_work_) item->trobot_async_any_item::finish();
    }
  } release{this};
  if (accounted) account(ok_now ? 1 : 0);
}

void trobot_async_write_misc_commands::run() {
  begin_run();
  // A run the queue let go of is never resumed; its steps go with it.
  steps_ = run_steps();
  // Tells end_run() who lets the link go. If the steps finish before start() returns, the flag is
  // still set and the base work does it; if they suspend first, the guard below has cleared it and
  // end_run() calls finish() itself.
  in_work_ = true;
  struct left_work {
    bool& in_work;
    ~left_work() { in_work = false; }
  } leaving{in_work_};
  steps_.start();
}

trobot_async_write_misc_commands::~trobot_async_write_misc_commands() {
  // The run's call ends before the steps waiting on it go.
  if (worker) worker->current = false;
  settle_exchange();
  steps_.drop();
}

// ---- The finish ----

void trobot_async_write_misc_commands::finish_command() {
  const device_link_set& links = device_links();
  trobots_list* list = robots_list();
  // Without a device list the item's own device stands in for device 0; both can be null, hence
  // the checks below.
  trobot_vodudoduz_parameters* device0 = list ? list->device0() : device;
  const bool mode_one = command.args[0] == 1;
  if (code == misc::kEraseMap) {
    links.device_list->submap_pending_clear();
    // Handed over only if the mask was really read in this run; otherwise devices_mask may still
    // hold an older answer.
    if (mask_read && device0) device0->keep_answer(devices_mask);
    links.device_list->map_erase_command_done(mode_one);
  }
  if (code == misc::kPressedBeacon && updates_read && device0) device0->keep_answer(updates);
  if (code == misc::kRouterTimings)
    links.automation->router_timings_done(ok, uint8_t(timings_bytes_), display_name(device));
  // Listeners are told the outcome either way, and the state read on device 0 is started even
  // after a failed scan command.
  if (code == misc::kRadioScan) {
    device_events().radio_scan_started.notify(ok);
    if (device0) device0->request<trobot_async_read_state_data>().start_mode(2);
  }
  if (code == misc::kArchitecture && device) device->rows.architecture->set_modified_as(false, false);
  if (code == misc::kSupermap) links.map_data->supermap_command_completed(ok);
  if (code == misc::kCpuGated) links.device_list->cpu_gated_command_done(command.args[4]);
  if (code == misc::kYawUpdate && device) links.rows->report_yaw_setup(*device, ok);
  routed.apply();
  // The pending mark goes only on success, while the submap mark at the top of the erase branch is
  // cleared in both cases.
  if (code == misc::kEraseMap && ok) links.device_list->map_erase_pending_clear();
  // Each answer is handed over once; a run that never came back has none.
  updates_read = mask_read = false;
  routed.clear();
}

void trobot_async_write_misc_commands::answer() {
  finish_command();
  // The next waiting command goes out right after this one; one the device cannot
  // take now is dropped as a plain submit would drop it.
  while (!waiting.empty()) {
    // Copied out before the pop, which destroys the element. With A, B and C waiting and A
    // refused, A is dropped, B goes out and the loop stops; C stays until B is answered.
    auto [all_devices, payload] = waiting.front();
    waiting.pop_front();
    take(all_devices, payload);
    if (submit_again()) break;
  }
}

}  // namespace vz
