// Reading a CSV position log back: the per-line reader shared by the three loads, the
// loads themselves, the timeline and the list of devices a log names.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/settings/settings_readers.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/message_dlg.h"
#include "base/util/text_format.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/log/csv_log.h"
#include "live/playback/log_player.h"
#include "live/stream/fix_rate.h"

namespace vz {

namespace {

// A column that does not hold what the line needs: the rest of the line is skipped.
struct bad_column {};

// An unreadable number becomes bad_column, the one exception parse_line catches, so it costs only
// its own line and not the load.
int64_t int_of(std::string_view s) {
  std::optional<int64_t> v = parse_settings_integer(s);
  if (!v) throw bad_column{};
  return *v;
}

// A value outside 32 bits counts as unreadable instead of being cut down to some other number.
int32_t int32_of(std::string_view s) {
  const int64_t v = int_of(s);
  if (v < INT32_MIN || v > INT32_MAX) throw bad_column{};
  return int32_t(v);
}

double float_of(std::string_view s) {
  // The log writes numbers with '.' and decimals: read those directly, anything else as
  // the tolerant reader does (',' as the mark, plain integers within 32 bits).
  if (!s.empty() && ((s[0] >= '0' && s[0] <= '9') || s[0] == '-') && s.find('.') != std::string_view::npos &&
      s.find(',') == std::string_view::npos) {
    // from_chars ignores the locale, and its result is taken only if it used up the whole text:
    // "1.5" returns here, while "1.5x" goes on to the tolerant reader.
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && end == s.data() + s.size()) return v;
  }
  try {
    return str_to_float_tolerant(std::string(s));
  } catch (const std::invalid_argument&) {
    throw bad_column{};
  }
}

float single_of(std::string_view s) { return float(float_of(s)); }

// Splits at each ",". A column that begins with a double quote runs to the next double
// quote (commas inside it belong to it); the quotes are not part of its text, and what
// stands between the closing quote and the next comma is dropped.
void split_columns(std::string_view line, std::vector<std::string_view>& out) {
  // The views in out point into line, so they hold only while its text stays unchanged. An empty
  // line gives no columns at all. Example: a,"b,c"x,d gives the three columns a / b,c / d.
  out.clear();
  if (line.empty()) return;
  size_t at = 0;
  for (;;) {
    if (at < line.size() && line[at] == '"') {
      const size_t close = line.find('"', at + 1);
      if (close == std::string_view::npos) {
        // A quote that is never closed takes the rest of the line, commas included, as one last
        // column.
        out.push_back(line.substr(at + 1));
        return;
      }
      out.push_back(line.substr(at + 1, close - at - 1));
      const size_t comma = line.find(',', close + 1);
      if (comma == std::string_view::npos) return;
      at = comma + 1;
      // A comma at the very end of the line still opens a column, an empty one, just as it does
      // after an unquoted column.
      if (at == line.size()) {
        out.push_back({});
        return;
      }
      continue;
    }
    const size_t comma = line.find(',', at);
    if (comma == std::string_view::npos) {
      out.push_back(line.substr(at));
      return;
    }
    out.push_back(line.substr(at, comma - at));
    at = comma + 1;
  }
}

// Where a sample's position came from. settle_sources compares these once the whole log is read,
// to drop modem samples of addresses that have fixes of their own.
enum : uint8_t { kSourceModem = 0, kSourceFusion = 1, kSourceOwnFix = 2 };

// Cuts at either kind of slash, so a path logged with backslashes loses its folders too:
// C:\plans\hall.png gives hall.png.
std::string base_name_of(const std::string& named) {
  const size_t slash = named.find_last_of("/\\");
  return std::string(trim_below_33(slash == std::string::npos ? named : named.substr(slash + 1)));
}

}  // namespace

// Returns true whenever the list has the address. A device that is already active keeps its own
// type and version; only an inactive one is filled in from the log.
bool identify_device_from_log(int32_t address, uint8_t type_code) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
  if (!d) return false;
  if (d->active) return true;
  // With the firmware of the log's time.
  d->firmware_major = 6;
  d->firmware_minor = 19;
  d->type_code = type_code;
  d->version_known = true;
  d->active = true;
  return true;
}

// The folder is joined as it is, so it must end with a separator. Folders in the logged name are
// dropped: ../other/hall.png is looked for as folder + hall.png. An error while checking the file
// gives an empty result, like a missing file.
std::string file_inside_folder(const std::string& named, const std::string& folder) {
  const std::string base = base_name_of(named);
  if (base.empty() || base == "." || base == "..") return {};
  const std::string path = folder + base;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

// ---- One line ----------------------------------------------------------------------

void tlog_roviks::read_log_line(std::string_view line) {
  // Only position lines leave a valid record here. Map, floor plan, beacon and device-log lines
  // take effect inside parse_line and add neither a sample nor a device.
  split_columns(line, columns_);
  if (columns_.empty()) return;
  tlog_item rec;
  parse_line(rec);
  if (rec.valid == 0) return;
  rec.generated = 0;
  samples_.append(rec);
  register_device(rec.address);
}

// The early returns leave rec.valid untouched, so the caller must pass a fresh item whose valid is
// 0. It is set to 1 only after every needed column has been read.
void tlog_roviks::parse_line(tlog_item& rec) {
  if (columns_.size() < 3) return;
  try {
    std::vector<std::string_view>* cols = &columns_;
    if (columns_[0].empty() || columns_[0][0] != 'T') return;
    int64_t line_time = 0;
    if (!parse_log_stamp(columns_[0], line_time)) return;
    // A line written without the user column: the type moves to column 2.
    if (!columns_[1].empty() && columns_[1][0] >= '0' && columns_[1][0] <= '9') {
      // Column 1 is repeated so that the indexes below fit both forms: T..., 41, 129, 5 becomes
      // T..., 41, 41, 129, 5, with the type in column 2 and the code in column 3.
      shifted_.assign(columns_.begin(), columns_.begin() + 2);
      shifted_.push_back(columns_[1]);
      shifted_.insert(shifted_.end(), columns_.begin() + 2, columns_.end());
      cols = &shifted_;
    }
    const std::vector<std::string_view>& c = *cols;
    const size_t n = c.size();
    // A column past the end of the line counts as a bad one, so a line that is too short is
    // dropped instead of read out of bounds.
    auto col = [&](size_t i) -> std::string_view {
      if (i >= n) throw bad_column{};
      return c[i];
    };
    const int32_t type = int32_of(col(2));
    if (type < 1) return;
    if (type == 1) {
      // The path is only remembered here, and a later line of this type replaces it. open_log
      // loads the map after the whole log is read.
      if (n >= 4) map_file_path_ = std::string(col(3));
      return;
    }
    if (type == 2) {
      if (n < 8) return;
      const int32_t floor = int32_of(col(3));
      const std::string named(trim_below_33(col(4)));
      // The numbers are read before the file is looked up, so one bad number leaves the floor plan
      // unloaded.
      const double a = float_of(col(5)), b = float_of(col(6)), s = float_of(col(7));
      const std::string file = file_inside_folder(named, floorplans_folder());
      if (!file.empty()) playback_links().map->load_floor_plan(floor, file, a, b, s);
      return;
    }
    if (type == 54) {
      // The row is built in a local, so a bad data column leaves last_device_log_ and
      // device_log_read_ as they were.
      tlog_rovik_upload_item_ext r{};
      r.code = uint8_t(int_of(col(3)));
      r.time = uint32_t(uint64_t(line_time));
      const size_t count = n > 4 ? n - 4 : 0;
      // Columns beyond the data array are dropped: a line with 300 data columns keeps the first
      // 256.
      const size_t kept = std::min<size_t>(count, kDeviceLogBytes);
      for (size_t i = 0; i < kept; ++i) r.data[i] = uint8_t(int_of(col(4 + i)));
      // The count byte cannot say 256: a full row counts 255.
      r.count = uint8_t(std::min<size_t>(count, 255));
      last_device_log_ = r;
      device_log_read_ = true;
      if (feed_log_view_) playback_links().log_view->add_log_line(line_time, r.code, r.data, r.count);
      return;
    }
    if (type != 41 || n < 4) return;
    const int32_t code = int32_of(col(3));
    switch (code) {
      case 1:
      case 17:
      case 129: {
        if (n < 8) return;
        rec.address = uint8_t(int_of(col(4)));
        rec.flags = uint32_t(int32_of(col(8)));
        // With bit 0 set the sample has no position: the coordinate columns are not even read, and
        // the sample stays in the log with zeros.
        if (rec.flags & 1) {
          rec.x = rec.y = rec.z = 0;
        } else {
          rec.x = single_of(col(5));
          rec.y = single_of(col(6));
          rec.z = single_of(col(7));
        }
        // Written with decimals but kept whole: 12.6 becomes 13.
        rec.time_shift = int32_t(std::lround(float_of(col(10))));
        rec.time = line_time;
        rec.source = kSourceModem;
        break;
      }
      case 2:
      case 18: {
        if (n < 8) return;
        const int32_t address = int32_of(col(4));
        const double x = float_of(col(5)), y = float_of(col(6)), z = float_of(col(7));
        trobots_list* list = robots_list();
        // Checked before anything is placed, so an address that the program's list does not hold
        // never gets a beacon on the map from here.
        if (!list || !list->device(address)) return;
        identify_device_from_log(address, 30);
        playback_map& map = *playback_links().map;
        map.place_beacon(address, float(x), float(y), float(z));
        map.mark_repaint();
        return;
      }
      case 133: {
        if (n < 8) return;
        rec.address = uint8_t(int_of(col(4)));
        rec.flags = 2;
        rec.x = single_of(col(5));
        rec.y = single_of(col(6));
        rec.z = single_of(col(7));
        rec.time_shift = 0;
        rec.time = line_time;
        rec.source = kSourceFusion;
        break;
      }
      case 138: {
        if (n < 11) return;
        rec.address = uint8_t(int_of(col(4)));
        // An unreadable time or flags column does not drop the line: both fall back to 0, and a
        // device time of 0 is replaced by the line's own time below.
        const int64_t device_time = parse_settings_integer(col(5)).value_or(0);
        const int64_t fix_flags = parse_settings_integer(col(10)).value_or(0);
        if (fix_flags_usable(uint8_t(fix_flags))) {
          rec.flags = 0;
          rec.x = single_of(col(6));
          rec.y = single_of(col(7));
          rec.z = single_of(col(8));
        } else {
          rec.flags = 1;
        }
        rec.time = device_time != 0 ? device_time : line_time;
        rec.time_shift = 0;
        rec.source = kSourceOwnFix;
        // Set even when the fix itself is unusable, so one such line is enough to make the address
        // play from its own fixes.
        own_fix_addresses_.set(rec.address);
        break;
      }
      default: return;
    }
    // Numbers count per address and start at 1 after a load resets them. The number is taken last,
    // so a line dropped for a bad column leaves no gap.
    rec.sequence = uint32_t(sequence_[rec.address]++);
    rec.kind = 0;
    rec.valid = 1;
  } catch (const bad_column&) {
    // Some fields may already be filled; valid 0 makes read_log_line discard the whole item.
    rec.valid = 0;
  }
}

// Which positions of a mobile beacon play is decided by the log alone: an address that
// sent fixes of its own plays from them, any other from the modem's positions.
void tlog_roviks::settle_sources() {
  // Needs the complete log, as the first own fix of an address may come after many of its modem
  // positions. Without own fixes the samples and their numbers stay as read.
  if (own_fix_addresses_.none()) return;
  std::vector<tlog_item>& v = samples_.items();
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const tlog_item& s) {
                           return s.source == kSourceModem && own_fix_addresses_.test(s.address);
                         }),
          v.end());
  // Dropping samples leaves gaps, so all are numbered again in file order: own fixes numbered 2
  // and 4 between modem samples 1 and 3 become 1 and 2.
  sequence_.fill(1);
  for (tlog_item& s : v) s.sequence = uint32_t(sequence_[s.address]++);
}

// ---- Loads ---------------------------------------------------------------------------

void tlog_roviks::load_lines(const std::string& file_name, bool progress, bool clear_viewer, bool& failed) {
  // Only a load for playing refills the mobile beacon log view; a search leaves it as it is.
  feed_log_view_ = clear_viewer;
  if (clear_viewer) playback_links().log_view->clear_records();
  failed = false;
  read_error_.clear();
  samples_.clear();
  sequence_.fill(1);
  own_fix_addresses_.reset();
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file_name, ec);
  // An unknown size counts as 0: nothing is reserved, and the progress goes straight to 100.
  const double file_size = ec ? 0.0 : double(size);
  map_file_path_.clear();
  // Room for a position on every line of about the length the log writes.
  samples_.reserve(size_t(file_size / 64));
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    failed = true;
    read_error_ = "Cannot read " + file_name;
    return;
  }
  load_progress& bar = *playback_links().progress;
  if (progress) bar.start(ml_string(s_plf_processing_log));
  std::string line;
  double bytes = 0;
  // Starts at a value no percentage takes, so the first one is shown even when it is 0.
  int32_t shown = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    read_log_line(line);
    if (!progress) continue;
    // The 2 stands for the CR LF that getline and the pop_back above took off the line.
    bytes += double(line.size() + 2);
    const int32_t percent = file_size > 0 ? int32_t(std::lround(bytes / file_size * 100.0)) : 100;
    // The bar is touched only when the whole percentage changes, not for each line.
    if (percent != shown) {
      shown = percent;
      bar.set_percent(percent);
    }
    // Cancelling is not a failure: the samples read so far are kept and settled like a full log.
    if (bar.cancelled()) break;
  }
  // Reaching the end of the file does not set bad(); only a real read error does.
  if (in.bad()) {
    failed = true;
    read_error_ = "Read error in " + file_name;
  }
  if (clear_viewer) playback_links().log_view->fill_grid();
  // Switched off again so that lines passed to read_log_line outside a playing load do not reach
  // the log view.
  feed_log_view_ = false;
  settle_sources();
}

bool tlog_roviks::load_log(const std::string& file_name) {
  if (file_name.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::exists(file_name, ec)) {
    message_dlg(ml_string(s_msg_file_not_found) + file_name, dlg_error, btn_ok);
    return false;
  }
  // A log still being written is made complete on disk first; it stays open, as the live
  // stream goes on being logged while the player holds the loaded log.
  csv_log().stream_cache.write_out_all();
  csv_log().stream_log.flush();
  // Must come before the read: it removes the map's device items, and the log's beacon lines place
  // new ones while the file is read.
  player_map_begin();
  // Cleared first, so that a failed load does not leave the previous log's name on show.
  if (controls_) controls_->set_log_file_name("");
  bool failed = false;
  load_lines(file_name, true, true, failed);
  playback_map& map = *playback_links().map;
  if (failed) {
    playback_links().progress->close();
    return false;
  }
  loaded_file_ = file_name;
  if (controls_) controls_->set_log_file_name(std::filesystem::path(file_name).filename().string());
  map.show_notice("File loaded", 3, 0x008000);
  playback_links().progress->close();
  // Comes after load_lines, which has by then removed and renumbered samples; the timeline is a
  // copy and would not follow later changes.
  build_timeline();
  map.centre_on_devices();
  return true;
}

// Unlike load_log, this leaves the log view, the player's map state and the timeline alone. The
// options are bits and can be combined.
bool tlog_roviks::load_log_for_search(const std::string& file_name, int32_t options) {
  const bool silent = options & kLoadSilent;
  if (file_name.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::exists(file_name, ec)) {
    if (!silent) message_dlg(ml_string(s_msg_file_not_found) + file_name, dlg_error, btn_ok);
    return false;
  }
  bool failed = false;
  load_lines(file_name, !silent, false, failed);
  if (!silent) playback_links().progress->close();
  if (failed) return false;
  loaded_file_ = file_name;
  if (!silent) playback_links().map->show_notice("File loaded", 3, 0x008000);
  if (options & kLoadBuildUploadList) {
    upload_list_.clear();
    int32_t address = -1;
    int64_t first = 0;
    for (const tlog_item& s : samples_.items()) {
      if (s.address == 0 || s.address == 255 || s.time_shift == 0) continue;
      // The first sample that passes the test above picks the device and the zero time; samples of
      // other addresses are left out.
      if (address < 0) {
        address = s.address;
        first = s.time;
      } else if (s.address != address) {
        continue;
      }
      tlog_rovik_upload_item u{};
      // Times count from that first sample: samples at 5000 and 5250 ms give 0 and 250.
      u.time = int32_t(uint32_t(uint64_t(s.time - first)));
      u.time_shift = int16_t(uint16_t(uint32_t(s.time_shift)));
      // Coordinates go from metres to whole millimetres: 1.234 becomes 1234.
      u.x = int32_t(std::lround(s.x * 1000.0));
      u.y = int32_t(std::lround(s.y * 1000.0));
      u.z = int32_t(std::lround(s.z * 1000.0));
      u.flags = uint8_t(s.flags);
      upload_list_.push_back(u);
    }
  }
  return true;
}

bool tlog_roviks::load_device_log_records(const std::string& file_name) {
  std::error_code ec;
  if (file_name.empty() || !std::filesystem::exists(file_name, ec)) return false;
  // Cleared only once the file is known to exist, so a wrong name keeps the earlier records.
  device_log_records_.clear();
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Reset before each line, since last_device_log_ keeps its old row; only a line that sets the
    // flag again adds a record.
    device_log_read_ = false;
    read_log_line(line);
    if (device_log_read_) device_log_records_.push_back(last_device_log_);
  }
  return true;
}

void tlog_roviks::build_timeline() {
  for (tlog_array& l : numbered_) l.clear();
  samples_.sort_by_time(&timeline_.items());
  // Replaces whatever the sort left in the timeline's storage, which was lent to it in the call
  // above.
  timeline_.items() = samples_.items();
}

void tlog_roviks::register_device(int32_t address) {
  // Only the low 8 bits count, so the address always fits the 256-entry set, which keeps each
  // device listed once.
  address &= 255;
  if (device_set_.test(size_t(address))) return;
  device_set_.set(size_t(address));
  devices_.push_back({address, "rovik " + std::to_string(address), {0, 0, 0}});
}

void tlog_roviks::sort_devices() {
  std::sort(devices_.begin(), devices_.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
}

// Both go together: an address left in the set would never be listed again.
void tlog_roviks::clear_devices() {
  devices_.clear();
  device_set_.reset();
}

// ---- The player window's open button -------------------------------------------------

void tlog_roviks::open_log() {
  if (!controls_) return;
  std::string chosen;
  // A cancelled choice returns before anything changes, so the current log and map stay as they
  // are.
  if (!controls_->choose_log_file(open_folder, chosen)) return;
  open_folder = std::filesystem::path(chosen).parent_path().string();
  // Keeps the folder ready for a file name to be put straight after it.
  if (!open_folder.empty() && open_folder.back() != '/') open_folder += '/';
  playback_map& map = *playback_links().map;
  map.remove_all_device_items();
  map.clear_map(true);
  // Must come before the load, which only adds devices: those of the previous log would otherwise
  // stay in the list.
  clear_devices();
  prepare_load();
  if (load_log(chosen)) show_range(true);
  show_log_range();
  // Devices were registered in the order the log first names them; this puts them in address
  // order.
  sort_devices();
  if (!map_file_path_.empty()) {
    // Only the file name of the logged path is used; the map is looked for in this program's own
    // maps folder, and without it the step is skipped.
    const std::string map_file = file_inside_folder(map_file_path_, maps_folder());
    if (!map_file.empty()) map.load_map_offline(map_file);
  }
  select_all();
  controls_->show_counter(-1);
  controls_->set_track_position(controls_->track_max());
  shown_name_ = chosen;
  controls_->enable_save(true);
  map.mark_repaint();
}

}  // namespace vz
