/*
 * Takes one radio record out of a polled area and sends it two ways: to the log, the output and
 * the sending device's handler, and into the monitor's history of that sender. The history is the
 * lasting store, and the memo is text made from it: refresh rebuilds it whole, while
 * note_shown_record only adds a line. Records of a sender without a device still reach the log,
 * the output and the history.
 */
#include "robots/payload/payload_area.h"

#include <algorithm>
#include <cstring>

#include "devices/records/device_record.h"
#include "robots/payload/user_payload.h"
#include "robots/robot_links.h"

namespace vz {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
// The sender, the length and the two bytes of the type code come before the body.
constexpr int32_t kBodyStart = 4;

void add_hex(std::string& out, unsigned byte) {
  out += kHex[(byte >> 4) & 15];
  out += kHex[byte & 15];
  out += ' ';
}
}  // namespace

std::string payload_hex_line(const uint8_t* bytes, int32_t n) {
  std::string line;
  for (int32_t i = 0; bytes && i < n; ++i) add_hex(line, bytes[i]);
  return line;
}

void user_payload_monitor::append(uint8_t address, const uint8_t* bytes, int32_t n) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const entry& e) { return e.address == address; });
  if (it == entries_.end()) {
    entries_.push_back({address, {}});
    // push_back may have moved the entries, so the iterator is taken again.
    it = entries_.end() - 1;
  }
  std::vector<uint16_t>& v = it->values;
  // One more than the bytes, for the end mark. With 10000 values held and a record of 5 bytes, k
  // is 6: the newest 9994 values move to the front, the bytes go to 9994 to 9998 and the mark to
  // 9999.
  const size_t k = size_t(std::max(n, 0)) + 1;
  size_t at;
  if (v.size() > kHistoryLimit) {
    // The history keeps its length: the oldest k values drop out. A record longer than
    // the whole history keeps only its newest bytes.
    const size_t drop = std::min(k, v.size());
    std::move(v.begin() + long(drop), v.end(), v.begin());
    at = v.size() - drop;
  } else {
    at = v.size();
    v.resize(v.size() + k);
  }
  const size_t room = v.size() - at - 1;
  const size_t skip = k - 1 > room ? k - 1 - room : 0;
  for (size_t i = skip; i + 1 < k; ++i) v[at + i - skip] = bytes[i];
  v.back() = kHistoryRecordEnd;
}

const std::vector<uint16_t>* user_payload_monitor::history(uint8_t address) const {
  for (const entry& e : entries_)
    if (e.address == address) return &e.values;
  return nullptr;
}

std::string user_payload_monitor::caption() const {
  std::string c = "User payload data";
  if (shown_address > 0) c += ": N" + std::to_string(shown_address);
  return c;
}

void user_payload_monitor::refresh() {
  memo.clear();
  if (const std::vector<uint16_t>* v = history(shown_address))
    for (uint16_t value : *v) {
      if (value == kHistoryRecordEnd) memo += '\n';
      else add_hex(memo, value);
    }
  ++memo_version;
}

void user_payload_monitor::clear() {
  memo.clear();
  // The sender's entry stays with no values, and its next record starts the history again.
  for (entry& e : entries_)
    if (e.address == shown_address) e.values.clear();
  ++memo_version;
}

void user_payload_monitor::show_address(uint8_t address) {
  shown_address = address;
  refresh();
}

void user_payload_monitor::note_shown_record(uint8_t address, const uint8_t* bytes, int32_t n) {
  if (!visible || address != shown_address || n <= 0) return;
  // The same form refresh gives a record, so a later rebuild shows this line unchanged.
  memo += payload_hex_line(bytes, n) + '\n';
  ++memo_version;
}

user_payload_monitor& payload_monitor() {
  static user_payload_monitor monitor;
  return monitor;
}

void handle_user_payload_area(const uint8_t* area, int32_t capacity, int32_t length) {
  user_payload_monitor& monitor = payload_monitor();
  if (monitor.paused || !area || length < 2 || capacity < 2) return;
  const uint8_t address = area[0];
  const int32_t n = area[1];
  // The record must lie inside what the pack filled and inside the area itself.
  if (n + 1 >= length || n + 2 > capacity) return;
  robot_link_set& links = robot_links();
  links.outputs->log_user_payload(address, area, capacity, 2, n);
  links.outputs->output_user_payload(address, area, capacity, 2, n);
  if (trobot_vodudoduz_parameters* device = links.devices->find_device_by_address(address)) {
    // A record too short for a type code keeps the handler as it is.
    if (n >= 2) {
      // The low byte comes first: 01 31 is code 0x3101.
      const uint16_t code = uint16_t(area[2] | area[3] << 8);
      create_robot_payload(device, code);
      create_info_payload(device, code);
      // Read only after both create calls, so a handler they put on the device gets this very
      // record. The local shared_ptr keeps the handler alive through the call even if the device's
      // own pointer is replaced meanwhile.
      if (std::shared_ptr<tuser_payload> handler = device->user_payload)
        handler->on_payload(address, code, area, capacity, kBodyStart, links.devices->is_selected(*device), n);
    }
    monitor.note_shown_record(address, area + 2, n);
  }
  monitor.append(address, area + 2, n);
}

}  // namespace vz
