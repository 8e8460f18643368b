// The records that change how a device identifies itself and is addressed: units on
// ports of their own (their identification gate, status text and missed state answers),
// the sub-units behind them, and robots (caption, commands, activation, their address).
#include <charconv>
#include <cstdio>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "tessaro.h"

namespace vz {

namespace {

// Retries of the identification come at growing intervals, at most this far apart.
constexpr double kIdentRetryCeiling = 3.0;
// Missed state answers in a row after which the list looks at its port units again.
constexpr int32_t kMissedStateAnswers = 3;

// Differs from the empty text and from the reasons a USB unit's gate gives, so the next gate check
// sees a change and journals its outcome.
const std::string kNotJournalled(1, '\x01');

// A negative span is shown as zero.
std::string seconds_text(double s, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, s < 0 ? 0.0 : s);
  return buf;
}

}  // namespace

// ---- The version read of every record ----

void trobot_vodudoduz_parameters::request_version() {
  auto& item = request<trobot_async_getversion>();
  // An item still in the queue is left alone, so repeated calls do not start the same read twice.
  if (!item.is_queued()) item.start();
}

// ---- Units on ports of their own ----

trobot_vodudoduz_parameters_ext::trobot_vodudoduz_parameters_ext(int32_t address, trobots_list* list)
    : trobot_vodudoduz_parameters(address, list) {
  // The next request time equals the present, so the first request_version() need not wait.
  appeared_at = next_ident_request_at = created_at = mono_now();
}

void trobot_vodudoduz_parameters_ext::request_version() {
  const double now = mono_now();
  if (now < next_ident_request_at) return;
  const double since = now - appeared_at;
  // The wait equals the unit's age up to the ceiling: asked 0.5 s after it appeared, it may be
  // asked again at 1, 2, 4 and then 7 s. The time moves on even if the gate below holds the read
  // back.
  next_ident_request_at = now + (since < kIdentRetryCeiling ? since : kIdentRetryCeiling);
  // The gate concerns just a USB unit whose firmware version is still unknown; other calls go
  // straight to the base read.
  if (is_ext_usb_unit(this) && firmware_major == 0) {
    const std::string reason = exchange_hold_reason();
    // The outcome is journalled when it changes, not at each retry, so a port that stays unlisted
    // gives one line.
    if (reason != gate_reason) {
      gate_reason = reason;
      const std::string port = device_port_text(this);
      journal(reason.empty() ? "IDENT " + port + ": gate open - identification read requested"
                             : "IDENT " + port + ": read HELD by gate \"" + reason + "\"");
    }
    if (!reason.empty()) return;
    ++ident_asked;
  }
  trobot_vodudoduz_parameters::request_version();
}

void trobot_vodudoduz_parameters_ext::request_identification(const std::string& reason) {
  // Zero lifts the wait, but no read is sent here: the next request_version() call does that and
  // still has to pass the gate.
  next_ident_request_at = 0;
  gate_reason = kNotJournalled;
  journal("IDENT " + device_port_text(this) + ": identification requested (" + reason + ")");
}

std::string trobot_vodudoduz_parameters_ext::identification_status_text() const {
  if (firmware_major != 0) return {};
  const double now = mono_now();
  const std::string port = device_port_text(this);
  std::string text;
  // After a port came back, the time counts from its return and the length of the gap is shown;
  // otherwise it counts from the first appearance.
  if (came_back_at != 0) {
    text = "identifying... " + seconds_text(now - came_back_at, 0) + " s since port " + port +
           " came back (was gone " + seconds_text(gone_seconds, 1) + " s)";
  } else {
    text = "identifying... " + seconds_text(now - appeared_at, 0) + " s since port " + port + " appeared";
  }
  text += "; asked=" + std::to_string(ident_asked) + " failed=" + std::to_string(ident_failed);
  if (!gate_reason.empty() && gate_reason != kNotJournalled) text += " held_by=\"" + gate_reason + "\"";
  // The cut at 255 bytes takes the end of the text, so a long hold reason is shortened before the
  // counters are.
  if (text.size() > 255) text.resize(255);
  return text;
}

std::string trobot_vodudoduz_parameters_ext::caption_or_display_name(const std::string& text) const {
  std::string caption = text;
  // Modems, tarnex units and RHUs ignore the text passed in and show their display name; the
  // duplicate mark is added in either case.
  if (device_type_is_modem_or_tarnex(type_code) || device_is_rhu(this)) caption = device_display_name(this);
  if (duplicated) caption += "#";
  return caption;
}

trobot_vodudoduz_parameters_ext_usb::trobot_vodudoduz_parameters_ext_usb(int32_t address, trobots_list* list,
                                                                         std::string port)
    : trobot_vodudoduz_parameters_ext(address, list) {
  // The cut comes before the trim, so outer blanks count towards the 16 characters: two leading
  // blanks and 16 letters leave 14 letters.
  if (port.size() > 16) port.resize(16);
  const auto first = port.find_first_not_of(" \t");
  const auto last = port.find_last_not_of(" \t");
  port_name = first == std::string::npos ? std::string() : port.substr(first, last - first + 1);
  // Only a unit on a port of its own reaches an RHU's post-processing settings, so only
  // such a record carries their rows.
  rhu_pp = build_rhu_rows(list, this, rows.rhu_post_processing);
}

std::string trobot_vodudoduz_parameters_ext_usb::exchange_hold_reason() const {
  // An empty result means that the gate is open, so each hold needs a text of its own.
  if (port_name.empty()) return "no port name";
  if (!port_present) return "port " + port_name + " is not listed";
  return {};
}

void trobot_vodudoduz_parameters_ext_usb::note_state_answer(bool answered) {
  if (answered) {
    missed_state_answers = 0;
    return;
  }
  ++missed_state_answers;
  // The first and second miss in a row make an identified RHU reread its version, provided its
  // state is not polled. From the third miss on, each one asks the list to look at its port units
  // again, until an answer resets the count.
  if (missed_state_answers < kMissedStateAnswers) {
    if (firmware_major != 0 && device_is_rhu(this) && !gparams().rhu_state_poll) version_reread_requested = true;
    return;
  }
  if (owner) owner->request_port_units_refresh();
}

trobot_vodudoduz_parameters_ext_rhr::trobot_vodudoduz_parameters_ext_rhr(int32_t address, trobots_list* list,
                                                                         trobot_vodudoduz_parameters_ext_usb* main)
    : trobot_vodudoduz_parameters_ext(address, list), main_unit(main) {}

uint8_t trobot_vodudoduz_parameters_ext_rhr::request_address() const {
  const bool row_holds = rows.device_address != nullptr;
  const bool row_changed = row_holds && rows.device_address->modified;
  const uint8_t row_value = row_holds ? uint8_t(int32_t(rows.device_address->value()) & 0xFF) : 0;
  // With a sub index, the row counts only while it is unedited: for sub index 2, a row read as 7
  // gives 7, but a row edited to 9 gives 2 until its modified mark is gone. Without a sub index
  // the row's low byte is used, or 0 if there is no row.
  if (sub_index >= 0) return row_holds && !row_changed ? row_value : uint8_t(sub_index);
  return row_value;
}

// ---- Robots ----

std::string trobot_vodudoduz_parameters_robot::robot_caption() const {
  return ml_string(s_gdbf_bc_robot) +
         (beacon_address != 0 ? " " + std::to_string(beacon_address) : std::to_string(radio_address));
}

bool trobot_vodudoduz_parameters_robot::send_misc_command(int32_t code) {
  if (code != 1) return false;
  // Counted before sending, so a command that fails to go out is included.
  ++robot_commands_sent;
  return send_robot_command(*this, 1, nullptr, 0);
}

void trobot_vodudoduz_parameters_robot::set_command_deadline(int32_t code, double seconds) {
  // An inactive robot gets no deadline, and an earlier code and deadline stay as they were.
  if (!active) return;
  command_code = code;
  command_deadline = mono_now() + seconds;
}

void trobot_vodudoduz_parameters_robot::set_active(bool value) {
  if (value) ensure_tree();
  // The member still holds the old state, because the base call comes last. Moving that call up
  // would stop the scroll on activation.
  if (value && !active) {
    // Only a robot bar that is laid out (has a height) can bring the button into view.
    if (owner && owner->robot_panel.height > 0) owner->scroll_into_view(this);
  } else if (!value) {
    // This runs on each deactivating call, even for a robot already inactive, so the next
    // activation starts its configuration reads from the beginning.
    device_links().payloads->robot_reset(*this);
    config_state = config_retries = 0;
    config_read_1 = config_read_2 = false;
    path_download = payload_sync = true;
  }
  trobot_vodudoduz_parameters::set_active(value);
}

void trobot_vodudoduz_parameters_robot::read_all_blocks(bool flag) {
  // The payload state is reset before the base class asks for the blocks again.
  device_links().payloads->robot_reset(*this);
  trobot_vodudoduz_parameters::read_all_blocks(flag);
}

std::optional<std::array<uint8_t, 4>> trobot_vodudoduz_parameters_robot::robot_ipv4(const std::string& text) {
  std::array<uint8_t, 4> address{};
  const char* p = text.data();
  const char* const end = p + text.size();
  for (size_t part = 0; part < address.size(); ++part) {
    if (part > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    const char* digits = p;
    while (p != end && *p >= '0' && *p <= '9') ++p;
    const auto count = p - digits;
    // One to three digits, no sign, no leading zero (an octal reading would differ).
    if (count < 1 || count > 3 || (count > 1 && *digits == '0')) return std::nullopt;
    int value = 0;
    // The result needs no check, since one to three digits fit an int.
    std::from_chars(digits, p, value);
    if (value > 255) return std::nullopt;
    address[part] = uint8_t(value);
  }
  // Text left after the fourth part, even a blank or a fifth part, makes the whole address
  // invalid.
  if (p != end) return std::nullopt;
  return address;
}

}  // namespace vz
