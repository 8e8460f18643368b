/*
 * Produces a text list of the active beacons and roviks in the robots list. beacons_list_lines
 * picks the records and has each formatted as one line; the file name and the writing are separate
 * steps for the caller to combine.
 */
#include "diagnostics/radioregs/beacons_list.h"

#include <fstream>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/text_format.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {
constexpr size_t kMaxLine = 255;
}  // namespace

std::string beacons_list_line(const trobot_vodudoduz_parameters& d) {
  std::string s = device_type_is_beacon(d.type_code) ? "beacon " : device_type_is_rovik(d.type_code) ? "rovik " : "device ";
  const int32_t address = d.rows.device_address ? d.rows.device_address->value() : d.radio_address;
  // Pads to fixed widths to keep the columns aligned: "beacon N7, " has 11 characters and is
  // filled up to 12. The next width, 22, counts from the start of the line.
  s = pad_right(s + "N" + std::to_string(address) + ", ", 12);
  s = pad_right(s + firmware_version_status_text(d) + "." + std::to_string(d.type_code), 22);
  const std::string cpu = d.rows.cpu_id ? d.rows.cpu_id->cpu_id_text() : uid_short_hex(d.cpu_id.data());
  s += ", CPU ID= " + cpu;
  if (s.size() > kMaxLine) s.resize(kMaxLine);
  return s;
}

std::vector<std::string> beacons_list_lines(trobots_list* list) {
  std::vector<std::string> lines;
  if (!list) return lines;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) {
    const trobot_vodudoduz_parameters* d = list->device_record(a);
    // Records of the extended type are skipped even when active.
    if (!d || !d->active || dynamic_cast<const trobot_vodudoduz_parameters_ext*>(d)) continue;
    if (!device_type_is_beacon_or_rovik(d->type_code)) continue;
    lines.push_back(beacons_list_line(*d));
  }
  return lines;
}

std::string beacons_list_file_name(const std::string& date_stamp, int counter) {
  return "beacons_list_" + date_stamp + "_" + int_to_str_pad3(counter) + ".txt";
}

bool write_text_lines(const std::string& path, const std::vector<std::string>& lines, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
  out.flush();
  // One test after the flush covers a failed open, write or flush, since the stream keeps its
  // error state.
  if (out) return true;
  if (error) *error = "cannot write " + path;
  return false;
}

}  // namespace vz
