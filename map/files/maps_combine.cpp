/*
 * Builds one map file out of chosen parts of several. add_file checks a file and turns its summary
 * into entries that can be selected, renumbered and moved to another map; map_rows and submap_rows
 * point at the entries of the selected files by index and must be rebuilt when files or their
 * selection change. combined_text reads the sources again, takes the modem and general sections
 * from the first file, writes new map and submap lists, and copies the wanted submap and beacon
 * sections. The result must pass the same section check as a load before save_combined_file writes
 * it.
 */
#include "map/files/maps_combine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "base/settings/settings_readers.h"
#include "base/util/replace_file.h"
#include "base/util/text_format.h"
#include "map/data/map_file_lines.h"
#include "map/data/map_project_file.h"
#include "map/files/load_map_items.h"

namespace vz {

namespace {

constexpr int32_t kLastSubmapNumber = 254;

// Ignores ASCII case and tests the beginning only, so "[submap" also fits "[Submaps]".
bool starts_with(std::string_view line, std::string_view head) {
  return line.size() >= head.size() && equal_ignoring_ascii_case(line.substr(0, head.size()), head);
}

// The file's lines as the map's readers split them (a CR, an LF or both end a line).
bool read_lines(const std::string& path, std::vector<std::string>& lines) {
  // Opening the file first makes an unreadable one a failure the caller can report. Lines are
  // added to what the vector already holds.
  if (!std::ifstream(path, std::ios::binary)) return false;
  const tlstring reader(path);
  for (const std::string& line : reader.lines()) lines.emplace_back(trim_below_33(line));
  return true;
}

// A section heading as the map's readers know one: the whole line in square brackets. The
// lines of anything else that starts with a bracket belong to the section before it.
bool is_heading(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }
bool is_heading(std::string_view line, std::string_view head) { return is_heading(line) && starts_with(line, head); }

// The number of a "[submap N]" or "[beacon N]" heading, when the readers would find that
// submap's or beacon's section under it: the name, then the number in decimal digits.
std::optional<int> heading_number(std::string_view line, std::string_view name) {
  if (!is_heading(line)) return std::nullopt;
  const std::string_view inside = line.substr(1, line.size() - 2);
  if (inside.size() <= name.size() || !equal_ignoring_ascii_case(inside.substr(0, name.size()), name))
    return std::nullopt;
  const std::string_view digits = inside.substr(name.size());
  // A leading zero is refused, so "[submap 12]" gives 12 and "[submap 012]" gives nothing. Three
  // digits at most keep the value below 1000, and callers must still check their own range.
  if (digits.size() > 3 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  int v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The key of a "key= value" line, without its blanks.
std::string_view key_of(std::string_view line) {
  // Without an equals sign find returns npos, and the minimum makes the whole line the key.
  return trim_below_33(line.substr(0, std::min(line.find('='), line.size())));
}

}  // namespace

// A refused file leaves the list unchanged. error may be null.
bool tmap_edit_file_items::add_file(const std::string& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "File not found: " + path;
    return false;
  }
  {
    const tlstring_inifile ini(path);
    const std::string reason = map_saver().check_load_sections(ini);
    if (!reason.empty()) {
      if (error) *error = reason;
      return false;
    }
  }
  tload_map_items summary;
  read_map_summary(path, summary, true);
  tmap_edit_file_item f;
  f.file_name = path;
  f.display_name = std::filesystem::path(path).filename().string();
  for (const auto& m : summary.maps) f.maps.push_back({m.number, m.channel, true});
  for (const auto& b : summary.beacons) f.beacons.push_back({b.address, true});
  for (const auto& s : summary.submaps) {
    tmap_edit_file_item::submap_entry e;
    e.old_number = s.number;
    e.map_id = s.map_id;
    e.selected_in_summary = s.selected;
    e.members = s.members;
    // The number starts as the file's own, so two files can clash until renumber_submaps is used;
    // combined_text refuses chosen duplicates.
    e.new_number = s.number;
    f.submaps.push_back(e);
  }
  files.push_back(std::move(f));
  // Rebuilds the rows for the new file and also selects again what was deselected in the other
  // selected files.
  select_all_entries();
  return true;
}

void tmap_edit_file_items::remove_file(size_t index) {
  if (index >= files.size()) return;
  // Later files move down by one, so the file indexes in the rows are wrong until they are rebuilt
  // below.
  files.erase(files.begin() + long(index));
  select_all_entries();
}

// Must be called after a file's selected flag is changed directly: combined_text takes the lists
// from these rows but tests the flag itself when it copies sections, and the two have to agree.
void tmap_edit_file_items::rebuild_rows() {
  map_rows.clear();
  submap_rows.clear();
  for (size_t f = 0; f < files.size(); ++f) {
    if (!files[f].selected) continue;
    for (size_t i = 0; i < files[f].maps.size(); ++i) map_rows.push_back({f, i});
    for (size_t i = 0; i < files[f].submaps.size(); ++i) submap_rows.push_back({f, i});
  }
}

void tmap_edit_file_items::select_all_entries() {
  rebuild_rows();
  for (const row& r : map_rows) files[r.file].maps[r.entry].selected = true;
  for (const row& r : submap_rows) files[r.file].submaps[r.entry].selected = true;
}

std::string tmap_edit_file_items::map_row_text(const row& r) const {
  const auto& m = files[r.file].maps[r.entry];
  return "Map " + int_to_str_pad2(m.number) + ", radio " + std::to_string(m.channel);
}

// A negative map_id means no map and is left out, and the members end at the first 0. Number 3 on
// map 1 with members 5, 7, 0 gives "Submap 03, map 01  , n5, n7".
std::string tmap_edit_file_items::submap_row_text(const row& r) const {
  const auto& s = files[r.file].submaps[r.entry];
  std::string text = "Submap " + int_to_str_pad2(s.new_number);
  if (s.map_id >= 0) text += ", map " + int_to_str_pad2(s.map_id);
  text += "  ";
  for (uint8_t a : s.members) {
    if (a == 0) break;
    text += ", n" + std::to_string(a);
  }
  return text;
}

// Leaves the file with this single map. If it already had map v, that entry keeps its radio
// channel, otherwise the channel is 0. The rows are rebuilt because the dropped maps would leave
// indexes past the end.
void tmap_edit_file_items::assign_to_map(size_t file, uint8_t v) {
  if (file >= files.size()) return;
  tmap_edit_file_item& f = files[file];
  tmap_edit_file_item::map_entry entry{v, 0, true};
  for (const auto& m : f.maps)
    if (m.number == v) {
      entry = m;
      break;
    }
  f.maps = {entry};
  for (auto& s : f.submaps) s.map_id = v;
  rebuild_rows();
}

// Counts on through all submaps of the file, deselected ones too: three submaps from 10 become 10,
// 11 and 12, and deselecting the second leaves a gap. The range is checked only in combined_text.
void tmap_edit_file_items::renumber_submaps(size_t file, int32_t start) {
  if (file >= files.size()) return;
  int32_t n = start;
  for (auto& s : files[file].submaps) s.new_number = n++;
  rebuild_rows();
}

// text is set only near the end: an early failure leaves it as it was, and a failed final check
// empties it.
bool tmap_edit_file_items::combined_text(bool copy_roviks, std::string& text, std::string* error) const {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (files.empty() || std::none_of(files.begin(), files.end(), [](const auto& f) { return f.selected; }))
    return fail("No map file is chosen");

  // The members of every listed submap, and of every chosen one in order of appearance.
  std::set<uint8_t> listed;
  std::vector<uint8_t> chosen;
  std::set<int32_t> numbers;
  for (const row& r : submap_rows) {
    const auto& s = files[r.file].submaps[r.entry];
    for (uint8_t a : s.members)
      if (a) listed.insert(a);
    if (!s.selected) continue;
    if (s.new_number < 0 || s.new_number > kLastSubmapNumber)
      return fail("Submap number " + std::to_string(s.new_number) + " is outside 0 to 254 (" +
                  files[r.file].display_name + ")");
    if (!numbers.insert(s.new_number).second)
      return fail("Submap number " + std::to_string(s.new_number) + " is chosen twice");
    for (uint8_t a : s.members)
      if (a && std::find(chosen.begin(), chosen.end(), a) == chosen.end()) chosen.push_back(a);
  }
  auto is_chosen = [&](int a) { return std::find(chosen.begin(), chosen.end(), a) != chosen.end(); };

  // Indexed like files, with empty entries for deselected ones. The first file is read even when
  // deselected, since the modem and the general sections come from it.
  std::vector<std::vector<std::string>> inputs(files.size());
  for (size_t f = 0; f < files.size(); ++f)
    if ((f == 0 || files[f].selected) && !read_lines(files[f].file_name, inputs[f]))
      return fail("Cannot read " + files[f].file_name);

  map_file_lines out;
  out.write_section("devices");
  // The modem keeps the address its own file gives it.
  bool modem = false;
  {
    bool in_devices = false;
    for (const std::string& line : inputs[0]) {
      if (is_heading(line)) in_devices = starts_with(line, "[devices");
      else if (in_devices && starts_with(key_of(line), "modem")) {
        out.write_line(line);
        modem = true;
      }
    }
  }
  if (!modem) out.write_int("modem1", 1);
  // Listed as the map file's own readers look for them.
  for (uint8_t a : chosen) out.write_int("beacon" + std::to_string(a), 1);
  out.write_blank();

  // Lines before the first heading are in no section: behind the devices list they would
  // become devices.
  bool skipping = true;
  for (const std::string& line : inputs[0]) {
    // "[submap" stops at the old submap list too, which is written anew below. General sections
    // must stand before this point to be copied.
    if (is_heading(line, "[submap") || is_heading(line, "[beacon ")) break;
    // Maps and devices are skipped because their lists are written from the editor's choices.
    if (is_heading(line)) skipping = starts_with(line, "[map ") || starts_with(line, "[devices");
    if (!skipping) out.write_line(line);
  }

  for (const row& r : map_rows) {
    const auto& m = files[r.file].maps[r.entry];
    if (!m.selected) continue;
    out.write_section("map " + std::to_string(m.number));
    out.write_int("Radio_channr", m.channel);
    out.write_blank();
  }

  out.write_blank();
  out.write_section("submaps");
  for (const row& r : submap_rows) {
    const auto& s = files[r.file].submaps[r.entry];
    if (s.selected) out.write_int("submap" + std::to_string(s.new_number), 1);
  }
  out.write_blank();

  for (size_t f = 0; f < files.size(); ++f) {
    const tmap_edit_file_item& file = files[f];
    if (!file.selected) continue;
    bool started = false, copying = false, in_submap = false;
    for (const std::string& line : inputs[f]) {
      const std::optional<int> submap_number = heading_number(line, "submap ");
      const std::optional<int> beacon_number = heading_number(line, "beacon ");
      // Everything before the first numbered submap or beacon heading was dealt with above, or for
      // later files is dropped.
      if (!started && !submap_number && !beacon_number) continue;
      started = true;
      if (is_heading(line)) {
        // Each heading ends the copying of the section before it, so a section of any other kind
        // after this point is left out.
        copying = in_submap = false;
        if (submap_number) {
          for (const auto& s : file.submaps) {
            // Matched by the number in the source file but written under the new one: a submap 2
            // renumbered to 7 has its lines copied below "[submap 7]".
            if (s.old_number != *submap_number || !s.selected) continue;
            out.write_section("submap " + std::to_string(s.new_number));
            out.write_int("Map_ID", s.map_id);
            copying = in_submap = true;
            break;
          }
        } else if (beacon_number) {
          const int a = *beacon_number;
          // The limit is tested first, because the cast would turn an address such as 300 into 44
          // and match the wrong beacon.
          copying = a <= 255 && (is_chosen(a) || (copy_roviks && !listed.count(uint8_t(a))));
          if (copying) out.write_line(line);
        }
        continue;
      }
      // The map the editor gave the submap stands alone.
      if (copying && !(in_submap && equal_ignoring_ascii_case(key_of(line), "Map_ID"))) out.write_line(line);
    }
  }
  text = out.text();
  // The lines above are copied as the readers see them; whatever they still would refuse is
  // not written.
  if (const std::string why = map_saver().check_load_sections(tlstring_inifile::from_text("combined", text));
      !why.empty()) {
    text.clear();
    return fail("The combined map file would not load: " + why);
  }
  return true;
}

bool tmap_edit_file_items::save_combined_file(const std::string& path, bool copy_roviks, std::string* error) const {
  std::string text;
  if (!combined_text(copy_roviks, text, error)) return false;
  try {
    // The sources have been read completely by now, so path may name one of them. Nothing is
    // written when combining fails, and an exception from the write becomes a false result with
    // its text in error.
    replace_file(path, text);
  } catch (const std::exception& e) {
    if (error) *error = "Map file not written: " + path + ": " + e.what();
    return false;
  }
  return true;
}

tmap_edit_file_items& map_edit_file_items() {
  static tmap_edit_file_items items;
  return items;
}

}  // namespace vz
