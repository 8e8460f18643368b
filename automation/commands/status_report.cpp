/*
 * Builds the text lines of the STATUS answer from the device records held in the robots list.
 * Small functions each turn one aspect of a record into text, and status_report_lines joins them
 * into one line for device 0 and two lines for each other device that is awake or asleep. The link
 * state is the hub: version and position are shown as current only while it is "ok". The functions
 * read the records and change nothing in them themselves, and status_report hands the finished
 * lines to the command result.
 */
#include "automation/commands/status_report.h"

#include <cmath>
#include <cstdio>

#include "automation/command_file/command_files.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/identification.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/device_state.h"
#include "devices/records/robots_list.h"
#include "live/stream/stream_supervisors.h"
#include "tessaro.h"

namespace vz {

namespace {

const char* bool_text(bool b) { return b ? "TRUE" : "FALSE"; }

std::string hex2(uint8_t b) {
  char buf[4];
  std::snprintf(buf, sizeof(buf), "%02X", b);
  return buf;
}

std::string fixed3(double v) {
  char buf[48];
  std::snprintf(buf, sizeof(buf), "%.3f", v);
  return buf;
}

// Drops one leading v or V, so that the version follows "ver=" as a bare number and the two texts
// compared in device_version_text have the same form.
std::string without_v(std::string text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.erase(0, 1);
  return text;
}

}  // namespace

// Special states are named first, by their state code; only when none applies do the lost and
// awake marks decide. The order matters, as a lost device that is still marked awake must read
// "no-radio" and not "ok". An exception gives "unknown", which the callers treat like any other
// state that is not "ok".
std::string device_link_state_text(const trobot_vodudoduz_parameters& d) {
  try {
    switch (d.state_code()) {
      case kStateSleeping: return "sleeping";
      case kStateWakingUp: return "waking";
      case kStateBootloader: return "bootloader";
      case kStateWritingSettings:
      case kStateRadioUpdate: return "writing";
      case kStateReadingSettings: return "reading";
      case kStateConnecting: return "connecting";
      case kStateReadPaused: return "paused";
      case kStateNoAnswer: return "no-answer";
      case kStateRhuHearsNothing: return "rhu-deaf";
      case kStateRhuPaused: return "rhu-paused";
      case kStateRhuStandingBy: return "rhu-standby";
      default: break;
    }
    if (d.is_lost()) return "no-radio";
    return d.is_awake() ? "ok" : "no-link";
  } catch (...) {
    return "unknown";
  }
}

// A version read earlier is no proof of what the device runs now, so outside the "ok" state it is
// shown only as last known. When the status text differs from the plain version, the plain one is
// added as raw.
std::string device_version_text(const trobot_vodudoduz_parameters& d) {
  if (!d.version_known) return "ver=? (never read)";
  const std::string raw = without_v(firmware_version_text(d.firmware_major, d.firmware_minor, d.firmware_build));
  const std::string state = device_link_state_text(d);
  if (state != "ok") return "ver=? (" + state + " - last known " + raw + ", NOT confirmed now)";
  const std::string shown = without_v(firmware_version_status_text(d));
  return "ver=" + shown + (shown != raw ? " (raw " + raw + ")" : std::string());
}

std::string device_position_text(const trobot_vodudoduz_parameters& d) {
  if (d.sleeping || !d.rows.coordinates || device_link_state_text(d) != "ok") return "X=? Y=?";
  // Coordinates are kept in millimetres and printed in metres: 12345 becomes 12.345. Values beyond
  // 1000 m either way, and the exact pair 0, 0, count as no position.
  const double x = d.rows.coordinates->x_mm / 1000.0;
  const double y = d.rows.coordinates->y_mm / 1000.0;
  if (std::fabs(x) > 1000 || std::fabs(y) > 1000 || (x == 0 && y == 0)) return "X=? Y=?";
  return "X=" + fixed3(x) + " Y=" + fixed3(y);
}

std::string device_cpu_text(const trobot_vodudoduz_parameters& d) {
  // The short text is given up when bytes 0, 2 and 4 are all zero, while the full text below needs
  // every byte to be zero before it answers "?".
  if (d.cpu_id[0] == 0 && d.cpu_id[2] == 0 && d.cpu_id[4] == 0) return "?";
  const std::string text = netgate::cpu_text(d);
  return text.empty() ? "?" : text;
}

std::string device_cpu_full_text(const trobot_vodudoduz_parameters& d) {
  bool read = false;
  for (uint8_t b : d.cpu_id) read = read || b != 0;
  if (!read) return "?";
  std::string text;
  for (uint8_t b : d.cpu_id) text += hex2(b);
  return text;
}

std::string device_defaults_text(const trobot_vodudoduz_parameters& d) {
  switch (d.settings_default_state()) {
    case 1: return "-d";
    case 2: return "no";
    default: return "?";
  }
}

std::string device_state_raw_text(const trobot_vodudoduz_parameters& d) {
  std::string text = "  stateok=" + std::to_string(d.state_answer_count);
  // With no state answer counted, the stored bytes would mean nothing, so "raw=none" stands in
  // their place. The highest index read below is 34, so the state data must hold at least 35
  // bytes.
  if (d.state_answer_count == 0) return text + " raw=none";
  const auto& b = d.last_state_data;
  return text + "  raw[22]=" + hex2(b[22]) + " raw[23]=" + hex2(b[23]) + " raw[28]=" + hex2(b[28]) +
         " raw[34]=" + hex2(b[34]);
}

// Lines are added one by one and the try block surrounds the whole walk, so a failure in one
// record ends the report early but keeps the lines already added. Even without a robots list the
// caller gets a heading and a reason.
std::vector<std::string> status_report_lines() {
  std::vector<std::string> lines;
  lines.push_back("STATUS");
  try {
    lines.push_back("tx_policy=" + tx_radio_block_policy_text());
    trobots_list* list = robots_list();
    if (!list) {
      lines.push_back("robots_list is nil - vodudoduz not ready");
      return lines;
    }
    lines.push_back("active beacons=" + std::to_string(list->collect_active_addresses(true)) +
                    " roviks=" + std::to_string(list->awake_rovik_count()));
    if (trobot_vodudoduz_parameters* d0 = list->device0())
      lines.push_back(device_button_caption(*d0) + "   type=" + std::to_string(d0->type_code) + "  " +
                      device_version_text(*d0) + "  addr=" + std::to_string(d0->radio_address) +
                      "  def=" + device_defaults_text(*d0) + device_state_raw_text(*d0));
    // The clock is read once, so the ages of all devices refer to the same moment and can be
    // compared.
    const double now = mono_now();
    // Starts at 1 because device 0 has its own line above. Records that are neither awake nor
    // asleep are passed over.
    for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
      trobot_vodudoduz_parameters* d = list->device_record(a);
      if (!d || !(d->is_awake() || d->sleeping)) continue;
      std::string line = "dev " + std::to_string(d->radio_address);
      if (d->routed_flag) line += revision_letter(*d);
      line += "  name=" + device_display_name(d);
      // The identification progress is of interest only while the major firmware number is still
      // 0, and only records of the extended class can tell it. For any other record the cast gives
      // null and the part is left out.
      if (auto* ext = dynamic_cast<trobot_vodudoduz_parameters_ext*>(d); ext && d->firmware_major == 0)
        line += "  [" + ext->identification_status_text() + "]";
      const double battery = d->rows.battery_capacity ? d->rows.battery_capacity->value() : 0;
      line += "  type=" + std::to_string(d->type_code) + "  link=" + device_link_state_text(*d) + "  " +
              device_version_text(*d) + "  sleeping=" + bool_text(d->sleeping) + "  awake=" +
              bool_text(d->is_awake()) + "  bat=" + std::to_string(std::lround(battery)) + "%" +
              "  cpu=" + device_cpu_text(*d) + "  cpu_full=" + device_cpu_full_text(*d) +
              "  def=" + device_defaults_text(*d) + device_state_raw_text(*d) + "  " + device_position_text(*d);
      // An activation time of 0 means none was noted, and the age is then given as 0 instead of
      // the full clock value.
      const long age = d->activation_time != 0 ? std::lround(now - d->activation_time) : 0;
      line += std::string("  [clk owed=") + bool_text(d->identification_incomplete()) +
              " sig=" + std::to_string(d->identification_read_mask()) + " age=" + std::to_string(age) +
              "s exp=" + bool_text(d->identification_overdue()) + " rexp=" + bool_text(d->radio_block.registers_read) +
              " init=" + bool_text(d->init_confirmed()) + " crit=" + bool_text(d->identification_reads_pending()) +
              " wk=" + std::to_string(d->wake_countdown) + " noradio=" + bool_text(d->is_lost()) +
              " susp=" + bool_text(stream_playback_or_update_active()) + " mlost=" + bool_text(d->modem_lost_mark) +
              " msrch=" + bool_text(d->modem_searching_mark) + " btn=\"" + (d->button ? d->button->caption : "") +
              "\"]";
      // The first line is stored before the second is built, so it survives if reading the radio
      // fields below throws.
      lines.push_back(line);
      // A timeout of 0 prints nosleep=TRUE; a record without that row prints FALSE. The bracket
      // opened here is closed when the line is stored, after the optional radio parts.
      std::string b = std::string("  [nosleep=") +
                      bool_text(d->rows.sleep_by_timeout && d->rows.sleep_by_timeout->value() == 0) +
                      " ctrl_read=" + bool_text(d->control_read);
      if (has_second_radio_block(*d))
        b += std::string(" tx_blocked=") + bool_text(d->radio_tx_block.blocked) +
             " tx_fail=" + std::to_string(d->radio_tx_block.failed_reads) +
             " tx_read=" + d->radio_tx_block.read_state_text();
      if (device_type_is_rovik(d->type_code)) b += " rxrssi=" + radio_levels().text(d->radio_address);
      lines.push_back(b + "]");
    }
  } catch (...) {
    // What was gathered until then is reported.
  }
  return lines;
}

void status_report() { write_command_result_lines(status_report_lines()); }

}  // namespace vz
