/*
 * Moves a device's Wi-Fi, UDP and super-map files through its two file requests, and turns the
 * Wi-Fi and UDP lines into rows and back. Asking only raises flags; the tick lowers one flag per
 * transfer it starts, and the completion handlers then apply what came, tell the outcome and,
 * after a failed transfer, drop what still waits. One key table serves both directions, so reading
 * and writing agree on which row a key belongs to. Super-map bytes are not interpreted here, only
 * cut into parts, joined and passed over the link.
 */
#include "devices/blocks/network_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {

// One sub-command byte and 50 data bytes; the whole size is sent however short the data is.
constexpr size_t kCommandPayload = 51;
constexpr uint8_t kEveryPartLast = 1;
// Tries per item and the read's second value: a hubrex or tarnex answers over its own
// network link, the others over the radio.
constexpr uint8_t kHubrexReadTries = 3, kRadioReadTries = 5;
constexpr uint8_t kHubrexReadMode = 128, kRadioReadMode = 40;
constexpr uint32_t kDoneColour = 0x008000;  // 0x00BBGGRR
constexpr uint32_t kFailedColour = 0x0000FF;
constexpr int kDoneSeconds = 5, kFailedSeconds = 10;
constexpr size_t kEchoByte = 0;  // of the part's header: the file id the device echoes, or 0

bool hubrex_or_tarnex(const trobot_vodudoduz_parameters* d) {
  return d && device_type_is_hubrex_or_tarnex(d->type_code);
}

// How a key's value maps to its row.
enum class net_value {
  wifi_switch,  // on/off row: on unless the value is "0"
  switch_row,   // on/off row: on when the whole number is not 0
  text,         // text row, as it stands
  number,       // int row, a whole number
  box,          // the check box of an int row with check box: on when the whole number is not 0
};

// One line of a network file. The kind must fit the class of the row, since value_of and set_row
// downcast by it without a check, and the getter may give null for a record that lacks the row.
struct network_key {
  const char* key;
  uint16_t file;
  net_value kind;
  tvodudoduz_parameter* (*row)(const tdevice_rows&);
};

// The lines of both files in their order; the reconnect timeout row serves two keys.
const network_key kNetworkKeys[] = {
    {"wifi_connect", kWifiFileId, net_value::wifi_switch, [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.wifi; }},
    {"wifi_network", kWifiFileId, net_value::text,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.wifi_network_name; }},
    {"wifi_password", kWifiFileId, net_value::text,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.wifi_password; }},
    {"wifi_timeout_enable", kWifiFileId, net_value::box,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.wifi_reconnect_timeout; }},
    {"wifi_timeout", kWifiFileId, net_value::number,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.wifi_reconnect_timeout; }},
    {"wifi_static_ip_enable", kWifiFileId, net_value::switch_row,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.static_ip; }},
    {"wifi_static_ip", kWifiFileId, net_value::text,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.static_ip_address; }},
    {"wifi_static_ip_router", kWifiFileId, net_value::text,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.router_ip_address; }},
    {"udp_destination_ip", kUdpFileId, net_value::text,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.udp_destination_ip_address; }},
    {"udp_destination_port", kUdpFileId, net_value::number,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.udp_destination_port; }},
    {"udp_api_port", kUdpFileId, net_value::number,
     [](const tdevice_rows& r) -> tvodudoduz_parameter* { return r.udp_port_for_api; }},
};

// Blanks and control characters at both ends go, as the devices pad their lines.
std::string trimmed(const std::string& s) {
  size_t from = 0, to = s.size();
  while (from < to && uint8_t(s[from]) <= ' ') ++from;
  while (to > from && uint8_t(s[to - 1]) <= ' ') --to;
  return s.substr(from, to - from);
}

bool same_key(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  // The bytes go through uint8_t because tolower is undefined for negative char values.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

// A whole decimal number with an optional sign, nothing else.
bool whole_number(const std::string& text, int32_t& out) {
  const char* p = text.data();
  const char* end = p + text.size();
  // from_chars takes a minus but no plus, so a leading plus is stepped over first.
  if (p != end && *p == '+') ++p;
  if (p == end || (*p == '-' && p + 1 == end)) return false;
  const auto [rest, error] = std::from_chars(p, end, out);
  // Asking for the end of the text refuses "12a", and the error check refuses a number too big for
  // 32 bits, such as 3000000000.
  return error == std::errc() && rest == end;
}

// The inverse of set_row for one table line. The row must not be null, which network_file_lines
// checks before calling.
std::string value_of(const network_key& k, const tdevice_rows& rows) {
  tvodudoduz_parameter* row = k.row(rows);
  switch (k.kind) {
    case net_value::wifi_switch:
    case net_value::switch_row:
      return static_cast<tvodudoduz_parameter_enabling*>(row)->is_enabled() ? "1" : "0";
    case net_value::text: return static_cast<tvodudoduz_parameter_text*>(row)->text;
    case net_value::number: return std::to_string(static_cast<tvodudoduz_parameter_int*>(row)->value());
    case net_value::box: return static_cast<tvodudoduz_parameter_int_with_checkbox*>(row)->checked() ? "1" : "0";
  }
  return {};
}

// Sets the row from the value; false for a value that should be a whole number and is not.
bool set_row(const network_key& k, tvodudoduz_parameter* row, const std::string& value) {
  int32_t number = 0;
  // The check comes before the switch, so a bad number leaves the row untouched. The Wi-Fi switch
  // is not checked: a value other than "0", even an empty one, turns it on.
  if ((k.kind == net_value::switch_row || k.kind == net_value::number || k.kind == net_value::box) &&
      !whole_number(value, number))
    return false;
  switch (k.kind) {
    case net_value::wifi_switch: static_cast<tvodudoduz_parameter_enabling*>(row)->set_enabled(value != "0"); break;
    case net_value::switch_row: static_cast<tvodudoduz_parameter_enabling*>(row)->set_enabled(number != 0); break;
    case net_value::text: static_cast<tvodudoduz_parameter_text*>(row)->set_text(value); break;
    case net_value::number: static_cast<tvodudoduz_parameter_int*>(row)->set_value(number); break;
    case net_value::box: static_cast<tvodudoduz_parameter_int_with_checkbox*>(row)->set_checked(number != 0); break;
  }
  // The value came from the device's file, so the row must not count as an edit still to be
  // written.
  row->set_modified(false);
  return true;
}

// The data of each part the device reported, in order; false when a part echoes another
// file (it does not belong to this one).
template <class F>
bool for_each_part(uint16_t file_id, const std::vector<filet_item>& parts, int reported, F take) {
  // The reported count is held between 0 and the parts at hand: 5 reported with 3 parts gives 3,
  // and -1 gives none.
  const size_t n = std::min(parts.size(), size_t(std::max(reported, 0)));
  // The echoes are checked before the first part is taken, so a foreign part cannot leave half a
  // file behind. An echo of 0 passes for every file.
  for (size_t i = 0; i < n; ++i)
    if (parts[i].header[kEchoByte] != 0 && parts[i].header[kEchoByte] != uint8_t(file_id)) return false;
  // The length is capped at the part's data array, so a larger length byte does not read past it.
  for (size_t i = 0; i < n; ++i) take(parts[i].data, std::min<size_t>(parts[i].length, sizeof parts[i].data));
  return true;
}

bool network_file(uint16_t file_id) { return file_id == kWifiFileId || file_id == kUdpFileId; }
bool supermap_file(uint16_t file_id) { return file_id == kSupermapMapsFileId || file_id == kSupermapModemsFileId; }

}  // namespace

supermap_files_link*& supermap_files() {
  static supermap_files_link* link = &shared_stand_in<supermap_files_stand_in>();
  return link;
}

network_messages_link*& network_messages() {
  static network_messages_link* link = &shared_stand_in<network_messages_stand_in>();
  return link;
}

tnetwork_device_settings& trobot_vodudoduz_parameters::ensure_network_settings() {
  // Built on first use. The object keeps a reference to this record, so it must not be used once
  // the record is gone.
  if (!network_settings) network_settings = std::make_shared<tnetwork_device_settings>(*this);
  return *network_settings;
}

// ---- Network files ----

std::vector<std::string> network_file_lines(const tdevice_rows& rows, uint16_t file_id) {
  std::vector<std::string> out;
  // A row the record lacks gives no line. The reconnect timeout row gives two: ticked with 30 it
  // yields "wifi_timeout_enable=1" and "wifi_timeout=30".
  for (const network_key& k : kNetworkKeys)
    if (k.file == file_id && k.row(rows)) out.push_back(std::string(k.key) + "=" + value_of(k, rows));
  return out;
}

std::vector<filet_item> network_file_items(uint16_t file_id, const std::vector<std::string>& lines) {
  std::vector<filet_item> items;
  for (const std::string& line : lines) {
    filet_item item{};
    item.file_code = file_id;
    item.part = uint16_t(items.size());
    // The total is taken from the lines, as the item list is still growing; the part number is the
    // item's place in that list, from 0.
    item.parts = uint16_t(lines.size());
    item.length = uint8_t(std::min(line.size(), kNetworkLineMax));
    std::memcpy(item.data, line.data(), item.length);
    items.push_back(item);
  }
  return items;
}

bool network_file_lines_of(uint16_t file_id, const std::vector<filet_item>& parts, int reported,
                           std::vector<std::string>& out) {
  // The lines are collected aside and moved over at the end, so the caller keeps its old ones when
  // a part belongs to another file.
  std::vector<std::string> got;
  if (!for_each_part(file_id, parts, reported,
                     [&](const uint8_t* data, size_t n) { got.emplace_back(reinterpret_cast<const char*>(data), n); }))
    return false;
  out = std::move(got);
  return true;
}

bool apply_network_lines(tdevice_rows& rows, uint16_t file_id, const std::vector<std::string>& lines,
                         std::string* bad_key) {
  bool wifi_seen = false;
  for (const std::string& line : lines) {
    // Splits at the first '=', so a value may hold the sign itself: "wifi_password=a=b" gives
    // "a=b". Without the sign the whole line is the key and the value is empty.
    const size_t eq = line.find('=');
    const std::string key = trimmed(line.substr(0, eq));
    const std::string value = eq == std::string::npos ? std::string() : trimmed(line.substr(eq + 1));
    for (const network_key& k : kNetworkKeys) {
      if (!same_key(key, k.key)) continue;
      tvodudoduz_parameter* row = k.row(rows);
      // A known key whose row this record lacks is passed over and is no error.
      if (!row) break;
      if (k.kind == net_value::wifi_switch) wifi_seen = true;
      if (!set_row(k, row, value)) {
        if (bad_key) *bad_key = k.key;
        return false;
      }
      break;
    }
  }
  if (file_id == kWifiFileId && !wifi_seen && rows.wifi) {
    rows.wifi->set_enabled(false);
    rows.wifi->set_modified(false);
  }
  return true;
}

// ---- The object ----

void tnetwork_device_settings::request_read() {
  read_wifi = read_udp = true;
  if (device_type_is_tarnex(device_.type_code)) read_maps = read_modems = true;
}

void tnetwork_device_settings::request_write() { write_wifi = write_udp = true; }

bool tnetwork_device_settings::request_supermap_read() {
  // The record has one read request for all its files, so the read under way may be of another
  // file. No flag is raised then, and the caller has to ask again if it still wants the maps.
  if (device_.request<trobot_async_filet_read>().is_queued()) return true;
  read_maps = true;
  return false;
}

// Clears waiting reads and writes alike, so one failed transfer ends the whole batch. A transfer
// already under way is not stopped here.
void tnetwork_device_settings::lower_all() {
  read_wifi = read_udp = read_maps = read_modems = false;
  write_wifi = write_udp = write_maps = write_modems = false;
}

void tnetwork_device_settings::post(const std::string& text, bool ok) {
  std::string prefix;
  // The device kind is tested first and the robot class second, giving for example "Robot 5:
  // Network setting read completed"; other devices get no prefix.
  if (hubrex_or_tarnex(&device_)) {
    prefix = "hubrex: ";
  } else if (dynamic_cast<const trobot_vodudoduz_parameters_robot*>(&device_)) {
    prefix = "Robot " + std::to_string(device_.radio_address) + ": ";
  }
  network_messages()->post(prefix + text, ok ? kDoneSeconds : kFailedSeconds, ok ? kDoneColour : kFailedColour);
}

bool tnetwork_device_settings::start_read() {
  auto& read = device_.request<trobot_async_filet_read>();
  const bool hubrex = hubrex_or_tarnex(&device_);
  const uint8_t tries = hubrex ? kHubrexReadTries : kRadioReadTries;
  // The order of this list is the priority. Each flag is lowered as its read starts, so once that
  // read is over a later tick moves on to the next raised one.
  for (auto [flag, file] : {std::pair{&read_wifi, kWifiFileId}, std::pair{&read_udp, kUdpFileId},
                            std::pair{&read_maps, kSupermapMapsFileId}, std::pair{&read_modems, kSupermapModemsFileId}}) {
    if (!*flag) continue;
    *flag = false;
    // A super-map file uses the network mode whatever the device is, while the number of tries
    // follows the device alone.
    read.start(file, tries, hubrex || supermap_file(file) ? kHubrexReadMode : kRadioReadMode);
    return true;
  }
  return false;
}

bool tnetwork_device_settings::start_write() {
  auto& write = device_.request<trobot_async_filet_write>();
  for (auto [flag, file] : {std::pair{&write_wifi, kWifiFileId}, std::pair{&write_udp, kUdpFileId},
                            std::pair{&write_maps, kSupermapMapsFileId},
                            std::pair{&write_modems, kSupermapModemsFileId}}) {
    if (!*flag) continue;
    *flag = false;
    if (network_file(file)) {
      // The items are built now and not when the write was asked for, so edits made while it
      // waited are included.
      write.parts = network_file_items(file, network_file_lines(device_.rows, file));
    } else {
      const trobot_vodudoduz_parameters* d0 = device_.owner ? device_.owner->device0() : nullptr;
      // The flag is already down, so the write is dropped here, as it is below for an empty
      // stream. Returning true still ends the tick, and the next raised write has its turn on a
      // later one.
      if (!hubrex_or_tarnex(d0)) return true;
      const std::vector<uint8_t> bytes = supermap_files()->stream(file);
      if (bytes.empty()) return true;
      write.parts = supermap_file_parts(file, bytes);
    }
    write.start(file, kEveryPartLast);
    return true;
  }
  return false;
}

void tnetwork_device_settings::tick() {
  if (!device_.owner) return;
  // One transfer at a time: a write waits while a read is under way, and the other way round.
  const bool busy = device_.request<trobot_async_filet_read>().is_queued() ||
                    device_.request<trobot_async_filet_write>().is_queued();
  // The short circuit puts reads before writes. A started transfer ends the tick here, so the
  // steps below run on the ticks that start nothing, those with a transfer under way among them.
  if (!busy && (start_read() || start_write())) return;
  tdevice_rows& r = device_.rows;
  const bool static_on = r.static_ip && !r.static_ip->not_applicable && r.static_ip->is_enabled();
  for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(r.static_ip_address),
                                    static_cast<tvodudoduz_parameter*>(r.router_ip_address)})
    if (row) row->not_applicable = !static_on;
  // The time is cleared as the flags go up, so one failure asks for one re-read.
  if (reread_time != 0 && mono_now() >= reread_time) {
    reread_time = 0;
    read_wifi = read_udp = true;
  }
}

void tnetwork_device_settings::on_read_done(uint16_t file_id, const std::vector<filet_item>& parts, int reported,
                                            bool ok) {
  if (supermap_file(file_id)) {
    if (!hubrex_or_tarnex(&device_)) return;
    const bool maps = file_id == kSupermapMapsFileId;
    if (!ok || !join_file_parts(file_id, parts, reported, received)) {
      lower_all();
      post(maps ? "Super-map file read failed" : "hubrexs list read failed", false);
      return;
    }
    // Only the maps file announces its success; the modems file is handed on without a message.
    if (maps) post("Super-map file read completed", true);
    supermap_files()->stream_read(file_id, received);
    return;
  }
  if (!network_file(file_id)) return;
  if (!ok || !network_file_lines_of(file_id, parts, reported, lines)) {
    lower_all();
    post("Network setting read failed", false);
    // The flags were dropped above, so the other file is not tried straight away; the tick raises
    // both again later. A read that fails at second 100 is asked for again from second 115.
    reread_time = mono_now() + kNetworkRereadSeconds;
    return;
  }
  std::string bad_key;
  if (!apply_network_lines(device_.rows, file_id, lines, &bad_key)) {
    // The device's file is wrong, not the link: reading it again would not mend it. The
    // key is journalled, never the value.
    log_event("network settings", "file " + std::to_string(file_id) + " of n" + std::to_string(device_.radio_address) +
                                      ": \"" + bad_key + "\" is no whole number");
    post("Network setting read failed", false);
    return;
  }
  // With both files asked for, read_udp is still up when the Wi-Fi file arrives, so the message
  // comes once, after the last file.
  if (!read_wifi && !read_udp) post("Network setting read completed", true);
}

void tnetwork_device_settings::on_write_done(uint16_t file_id, bool ok) {
  // Super-map writes end here without a message.
  if (!network_file(file_id)) return;
  if (!ok) {
    lower_all();
    post("Network setting write failed", false);
    return;
  }
  // Waits for the last raised file. Clearing the marks after the Wi-Fi file alone would also
  // unmark UDP edits that are not sent yet, and a failed second write has to leave them marked.
  if (write_wifi || write_udp) return;
  post("Network setting write completed", true);
  for (const network_key& k : kNetworkKeys)
    if (tvodudoduz_parameter* row = k.row(device_.rows)) row->set_modified(false);
}

// ---- Super-map files ----

std::vector<filet_item> supermap_file_parts(uint16_t file_id, const std::vector<uint8_t>& bytes) {
  // Cuts the stream by the fixed part size: 250 bytes become parts of 100, 100 and 50.
  return device_file_parts(file_id, bytes, kSupermapFilePartBytes, 0);
}

bool join_file_parts(uint16_t file_id, const std::vector<filet_item>& parts, int reported, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  if (!for_each_part(file_id, parts, reported,
                     [&](const uint8_t* data, size_t n) { bytes.insert(bytes.end(), data, data + n); }))
    return false;
  out = std::move(bytes);
  return true;
}

bool send_supermap_command(trobot_vodudoduz_parameters& device, uint8_t sub_command, const uint8_t* data,
                           size_t length) {
  // The sub-command takes the first payload byte, so 50 data bytes pass and 51 are refused.
  if (length > kCommandPayload - 1) return false;
  // The rest of the array starts as zeros, which pads shorter data up to the full payload.
  uint8_t payload[kCommandPayload] = {sub_command};
  if (data && length) std::copy(data, data + length, payload + 1);
  return send_misc_command(device, tessaro::protocol::misc::kSupermap, payload, sizeof payload, 0);
}

}  // namespace vz
