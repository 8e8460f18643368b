/*
 * Writes a recording to a comma-separated text log and reads such logs back. Saving puts the gyro
 * zeros first, then for each sample its position, its raw values and its final track point.
 * Loading hands each line to the parser, which names its kind and fills one item. The loader then
 * appends samples, holds a position until a sample of the same beacon can take it, and collects
 * the final track points. The parser keeps the gyro zeros it has read and applies them to the
 * samples that follow, so the order of lines matters.
 */
#include "diagnostics/imupp/window/imu_log_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "live/log/log_lines.h"
#include "live/log/loggers.h"
#include "live/playback/log_samples.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr size_t kMaxLine = 255;
// A position waits this long at most for a later sample to take it directly.
constexpr int64_t kFixDirectMs = 15;
constexpr int64_t kFixBackMs = 10;
constexpr int32_t kFixBackSamples = 1000;
constexpr int64_t kSecondaryFixFar = 100500000;

// Halves round to even, so 2.5 gives 2. The clamp comes before the narrowing, so 40000 is stored
// as 32767 instead of wrapping to a negative value.
int16_t rounded16(double v) { return int16_t(std::clamp(std::nearbyint(v), -32768.0, 32767.0)); }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Succeeds only when the whole trimmed text is one number. The plus sign is skipped by hand
// because from_chars does not accept it. On failure out may still have changed: "12x" stores 12
// and returns false.
bool to_int(std::string_view text, int64_t& out) {
  const std::string_view s = trimmed(text);
  if (s.empty()) return false;
  const char* first = s.data();
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// A coordinate as a single-precision number; '.' or ',' as the decimal separator.
bool to_float(std::string_view text, double& out) {
  std::string s(trimmed(text));
  if (s.empty()) return false;
  std::replace(s.begin(), s.end(), ',', '.');
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // The end check turns away trailing text, and the finite check turns away "nan", "inf" and
  // values too large for single precision. out is written only on success.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = double(v);
  return true;
}

// The line's time: the sample's own time, so that loading gives it back unchanged.
double line_time(int64_t unix_ms) { return unix_ms_to_datetime(unix_ms); }

void write_line(std::ofstream& f, const log_item& it) {
  std::string line = it.csv_line();
  line += "\r\n";
  f.write(line.data(), std::streamsize(line.size()));
}

}  // namespace

// Only letters, digits, dot, underscore and hyphen survive, so the ending cannot bring a path
// separator into the file name. Leading dots go last, after the filter may have brought them to
// the front: "/../a b" becomes "..ab" and then "ab".
std::string imu_log_safe_ending(const std::string& ending) {
  std::string out;
  for (const char c : ending) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '-';
    if (allowed) out += c;
  }
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  return out;
}

std::string imu_log_name(int32_t kind, const std::string& ending, double now) {
  const std::string tail = "__" + imu_log_safe_ending(ending) + "_IMU_post_processing";
  switch (kind) {
    // With XX in place of the seconds, autosaves within one minute share a name, and save_imu_log
    // replaces the file of that name.
    case kImuLogAutosave: return file_stamp_minutes_at(now) + "XX" + tail + "_autosave";
    case kImuLogFinal: return file_stamp_seconds_at(now) + tail + "_final";
    case kImuLogInterrupted: return file_stamp_seconds_at(now) + tail + "_interrupted";
    default: return file_stamp_seconds_at(now) + tail;
  }
}

// An existing file at path is emptied on opening. False means that the file could not be opened or
// that a write failed.
bool save_imu_log(const std::string& path, const std::vector<timu_log_item>& samples,
                  const std::function<const timu_point_array*(int32_t)>& final_track_of,
                  imupp_devices_link& devices) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  log_line_context context;
  context.arrival_column = false;

  // The zeros go out ahead of all samples because the parser subtracts the zero it holds when it
  // reads a sample. The mark is set before the device check, so an address without a device is
  // asked about only once.
  std::array<bool, 256> zero_written{};
  for (const timu_log_item& s : samples) {
    const size_t a = size_t(s.address & 255);
    if (zero_written[a]) continue;
    zero_written[a] = true;
    if (!devices.device_exists(s.address)) continue;
    const tvector_3d z = devices.gyro_zero(s.address);
    write_line(f, gyro_zero_item(line_time(s.time), s.address, {z.x, z.y, z.z}));
  }

  // One cursor per beacon into its final track. It moves on only when a sample has the corrected
  // time of the point it stands at, so the track must follow the order of the samples.
  std::array<size_t, 256> track_position{};
  for (const timu_log_item& s : samples) {
    const double t = line_time(s.time);
    raw_imu r{};
    r.accel[0] = rounded16(s.raw_acceleration.x);
    r.accel[1] = rounded16(s.raw_acceleration.y);
    r.accel[2] = rounded16(s.raw_acceleration.z);
    r.gyro[0] = rounded16(s.raw_rotation.x);
    r.gyro[1] = rounded16(s.raw_rotation.y);
    r.gyro[2] = rounded16(s.raw_rotation.z);
    r.address = uint8_t(s.address);
    r.aux_byte = 1;
    r.unavailable = 4;  // no magnetometer values
    r.timestamp_ms = uint64_t(s.time);
    r.realtime_stamp = 1;
    log_item line;
    // The position goes first: the loader gives a waiting position to the next sample of its
    // beacon within 15 ms, which is then this very sample.
    if (s.primary_fix_valid) {
      rovik_coordinates c{};
      c.timestamp_ms = uint64_t(s.time);
      c.realtime_stamp = 1;
      // Positions are held in metres and go into the record as whole millimetres: 1.2346 becomes
      // 1235.
      c.x_mm = int32_t(std::nearbyint(s.primary_fix.x * 1000.0));
      c.y_mm = int32_t(std::nearbyint(s.primary_fix.y * 1000.0));
      c.z_mm = int32_t(std::nearbyint(s.primary_fix.z * 1000.0));
      // Bit 0 must stay clear, since the parser ignores a position line of this code when that bit
      // is set.
      c.flags = 2;
      c.address = uint8_t(s.address);
      if (build_log_item(make_log_record(kLineStream, 129, t, c), context, line)) write_line(f, line);
    }

    if (build_log_item(make_log_record(kLineStream, 131, t, r), context, line)) write_line(f, line);

    if (s.address >= 0 && s.address < 255 && final_track_of) {
      const timu_point_array* track = final_track_of(s.address);
      size_t& at = track_position[size_t(s.address)];
      if (track && at < track->size() && (*track)[at].corrected_time == s.corrected_time) {
        const tvector_3d& p = (*track)[at].position;
        write_line(f, rtp_rovik_item(t, uint8_t(s.address), 2, p.x, p.y, p.z));
        ++at;
      }
    }
  }
  // Flushing first lets an error in the last buffered writes show in the returned state.
  f.flush();
  return bool(f);
}

imu_log_parser::imu_log_parser(imupp_devices_link& devices, int32_t imu_shift, const tvector_3d& gyro_scale,
                               bool modem_positions_usable)
    : devices_(devices), imu_shift_(imu_shift), gyro_scale_(gyro_scale),
      modem_positions_usable_(modem_positions_usable) {}

// Splits at every comma and keeps empty fields, so field numbers stay fixed: "a,,b" gives three. A
// line without a long enough stamp starting with T is unused but does not count as bad.
int32_t imu_log_parser::parse_line(std::string_view line, timu_log_item& s) {
  fields_.clear();
  for (size_t from = 0;;) {
    const size_t comma = line.find(',', from);
    fields_.push_back(line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (fields_.size() < 3 || fields_[0].empty() || fields_[0][0] != 'T' || fields_[0].size() <= 20)
    return kImuLineUnused;
  const int32_t kind = parse_fields(s);
  return kind;
}

// Every whole-number field goes through `whole`: one that is not a number skips the line and
// counts it, so a damaged line never ends the load half way.
int32_t imu_log_parser::parse_fields(timu_log_item& s) {
  bool bad = false;
  // A failed field only sets bad and parsing goes on, so several fields can be read in a row. bad
  // must be checked before any of the values is used.
  auto whole = [&](size_t i) {
    int64_t v = 0;
    if (!to_int(fields_[i], v)) bad = true;
    return v;
  };
  auto skip_bad = [&] {
    ++bad_lines;
    return kImuLineUnused;
  };
  int64_t t = 0;
  if (!parse_log_stamp(fields_[0], t)) return skip_bad();
  s.time = t;
  const size_t n = fields_.size();
  const int64_t type = whole(2);
  if (bad) return skip_bad();

  // The item is touched only when all three coordinates parse. s.time must be final by then,
  // because the corrected time is derived from it here. The caller has to make sure that first + 2
  // is within the fields.
  auto position_at = [&](size_t first) {
    tvector_3d p;
    if (!to_float(fields_[first], p.x) || !to_float(fields_[first + 1], p.y) || !to_float(fields_[first + 2], p.z))
      return false;
    s.fix_position = s.primary_fix = p;
    s.primary_fix_valid = 1;
    s.corrected_time = s.time + imu_shift_;
    return true;
  };

  if (type == kLineStream) {
    if (n < 4) return kImuLineUnused;
    const int64_t code = whole(3);
    if (bad) return skip_bad();
    if (code == 3 || code == 131) {
      if (n < 11) return kImuLineUnused;
      const int64_t address = whole(4);
      std::array<int64_t, 6> raw{};
      for (size_t k = 0; k < 6; ++k) raw[k] = whole(5 + k);
      if (bad) return skip_bad();
      // The range check also guards the lookup in log_gyro_zero below, which is indexed by
      // address.
      if (address < 0 || address > 255 || !devices_.device_exists(int32_t(address))) return kImuLineUnused;
      s.address = int32_t(address);
      s.corrected_time = s.time + imu_shift_;
      s.raw_acceleration = {double(raw[0]), double(raw[1]), double(raw[2])};
      s.acceleration = vector_3d_scale(s.raw_acceleration, 0.001);
      s.raw_rotation = {double(raw[3]), double(raw[4]), double(raw[5])};
      s.scaled_rotation = {s.raw_rotation.x * gyro_scale_.x, s.raw_rotation.y * gyro_scale_.y,
                           s.raw_rotation.z * gyro_scale_.z};
      // The zero is in raw units and is therefore subtracted before scaling. With raw 120, zero 20
      // and scale 0.5 the scaled rotation is 60 and the calibrated one 50.
      const tvector_3d& zero = log_gyro_zero[size_t(address)];
      s.calibrated_rotation = {(s.raw_rotation.x - zero.x) * gyro_scale_.x, (s.raw_rotation.y - zero.y) * gyro_scale_.y,
                               (s.raw_rotation.z - zero.z) * gyro_scale_.z};
      return kImuLineSample;
    }
    // modem_positions_usable_ decides which position lines count: these codes when it is set, code
    // 138 when it is not. A log holding both kinds therefore never supplies positions from both.
    if (code == 1 || code == 17 || code == 129) {
      if (!modem_positions_usable_ || n < 9) return kImuLineUnused;
      const int64_t address = whole(4);
      const int64_t flags = whole(8);
      if (bad) return skip_bad();
      if (address < 0 || address > 255 || (flags & 1)) return kImuLineUnused;
      s.address = int32_t(address);
      return position_at(5) ? kImuLinePosition : kImuLineUnused;
    }
    if (code == 138) {
      if (modem_positions_usable_ || n < 11) return kImuLineUnused;
      const int64_t address = whole(4);
      if (bad) return skip_bad();
      int64_t flags = 0;
      // A failed conversion can leave leading digits behind, so flags is put back to 0, which the
      // next check rejects.
      if (!to_int(fields_[10], flags)) flags = 0;
      // Bit 0 must be set and bit 2 clear: flags of 1 or 3 pass, 5 does not.
      if (address < 0 || address > 255 || !(flags & 1) || (flags & 4)) return kImuLineUnused;
      s.address = int32_t(address);
      int64_t own_time = 0;
      // The line's own time field, when present and not zero, replaces the stamp before
      // position_at derives the corrected time.
      if (to_int(fields_[5], own_time) && own_time != 0) s.time = own_time;
      return position_at(6) ? kImuLinePosition : kImuLineUnused;
    }
    return kImuLineUnused;
  }
  if (type == kLineRtpRovik) {
    if (n < 8) return kImuLineUnused;
    const int64_t address = whole(3);
    if (bad) return skip_bad();
    if (address < 0 || address > 255) return kImuLineUnused;
    s.address = int32_t(address);
    s.corrected_time = s.time + imu_shift_;
    double z = 0;
    // Only z decides whether the point is used; an x or y that does not parse counts as 0.
    if (!to_float(fields_[7], z)) return kImuLineUnused;
    double x = 0, y = 0;
    if (!to_float(fields_[5], x)) x = 0;
    if (!to_float(fields_[6], y)) y = 0;
    s.fix_position = {x, y, z};
    return kImuLineFinalPoint;
  }
  if (type == kLineGyroZero) {
    if (n < 7) return kImuLineUnused;
    const int64_t address = whole(3);
    const int64_t zx = whole(4), zy = whole(5), zz = whole(6);
    if (bad) return skip_bad();
    if (address < 0 || address > 255 || !devices_.device_exists(int32_t(address))) return kImuLineUnused;
    // Takes effect for the samples parsed after this line; earlier ones keep the rotation already
    // computed.
    log_gyro_zero[size_t(address)] = {double(zx), double(zy), double(zz)};
    return kImuLineGyroZero;
  }
  return kImuLineUnused;
}

namespace {

// Moves a waiting position into a sample, whose own times stay as they are. The -1 marks the
// waiting slot as empty, so no later sample takes the same position again.
void attach_fix(timu_log_item& to, timu_log_item& fix) {
  to.fix_position = fix.fix_position;
  to.primary_fix = fix.primary_fix;
  to.primary_fix_valid = fix.primary_fix_valid;
  fix.corrected_time = -1;
}

// Each fix also marks the sample nearest in time to its own time plus the ultrasound shift
// (whatever the beacon; a tie goes to the earlier sample) as holding it as secondary fix.
void mark_secondary_fixes(std::vector<timu_log_item>& samples, int32_t us_shift) {
  std::vector<std::pair<int64_t, size_t>> by_time;
  by_time.reserve(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) by_time.emplace_back(samples[i].time, i);
  // Pairs sort by time and then by index, so a search for (t, 0) lands on the lowest index among
  // samples of equal time.
  std::sort(by_time.begin(), by_time.end());
  for (const timu_log_item& s : samples) {
    if (!s.primary_fix_valid) continue;
    const int64_t t = s.time + us_shift;
    const auto at = std::lower_bound(by_time.begin(), by_time.end(), std::make_pair(t, size_t(0)));
    size_t best = samples.size();
    int64_t best_d = kSecondaryFixFar;
    auto consider = [&](std::vector<std::pair<int64_t, size_t>>::const_iterator group) {
      // The group's first entry holds its lowest index.
      const int64_t d = std::llabs(group->first - t);
      // For a target time of 1005, samples at 1000 with index 4 and at 1010 with index 7 are both
      // 5 away, and index 4 wins.
      if (d < best_d || (d == best_d && group->second < best)) {
        best_d = d;
        best = group->second;
      }
    };
    if (at != by_time.end()) consider(at);
    if (at != by_time.begin()) {
      // Steps back to the first entry of the group of equal times, since consider expects the
      // group's lowest index.
      auto before = at - 1;
      while (before != by_time.begin() && (before - 1)->first == before->first) --before;
      consider(before);
    }
    if (best >= samples.size()) continue;
    timu_log_item& j = samples[best];
    // When several fixes choose the same sample, the last one in recording order stays.
    j.secondary_fix_valid = 1;
    j.secondary_fix = s.fix_position;
    j.secondary_fix_copy = s.fix_position;
  }
}

}  // namespace

// Returns false only when the file cannot be opened, and then leaves out untouched. Damaged lines
// are counted and skipped.
bool load_imu_log(const std::string& path, imu_log_parser& parser, int32_t us_shift, imu_log_loaded& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out = {};
  // One waiting position per beacon, with a corrected time of -1 meaning none.
  std::array<timu_log_item, 256> pending;
  for (timu_log_item& p : pending) p.corrected_time = -1;
  auto note_address = [&](int32_t a) {
    if (std::find(out.addresses.begin(), out.addresses.end(), a) == out.addresses.end()) out.addresses.push_back(a);
  };

  std::string line;
  while (std::getline(f, line)) {
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    timu_log_item s;
    switch (parser.parse_line(line, s)) {
      case kImuLineSample: {
        std::vector<timu_log_item>& rec = out.samples;
        // The same sample twice (the same beacon at the same time) is kept once; two beacons
        // that sampled in the same millisecond keep both.
        bool repeated = false;
        // Only the run of equal times at the end of the list is compared, which is enough while
        // samples arrive in time order.
        for (auto it = rec.rbegin(); it != rec.rend() && it->time == s.time && !repeated; ++it)
          repeated = it->address == s.address;
        if (repeated) break;
        note_address(s.address);
        const int32_t a = s.address;
        timu_log_item& p = pending[size_t(a)];
        // A sample earlier than the waiting position leaves it waiting for a later one.
        if (a >= 1 && p.corrected_time >= 1 && s.corrected_time >= p.corrected_time) {
          // For a position at 1000, a sample at 1014 takes it directly, while one at 1015 starts
          // the search back.
          if (s.corrected_time - p.corrected_time < kFixDirectMs) {
            attach_fix(s, p);
          } else {
            timu_log_item* target = &s;
            const int32_t newest = int32_t(rec.size()) - 1;
            // Runs from the newest sample back and stops at the first of this beacon no more than
            // 10 ms after the position. With samples at 995 and 1009 and a position at 1000, the
            // one at 1009 gets it. If none fits, the current sample does.
            for (int32_t i = newest; i >= 0 && newest - i <= kFixBackSamples; --i)
              if (rec[size_t(i)].address == a && rec[size_t(i)].corrected_time <= p.corrected_time + kFixBackMs) {
                target = &rec[size_t(i)];
                break;
              }
            attach_fix(*target, p);
          }
        }
        // Appending must come after attaching: target may point into this list, which can move
        // when it grows, and s must already hold its fix when it is copied.
        rec.push_back(s);
        break;
      }
      case kImuLinePosition:
        // A newer position replaces one still waiting for the same beacon.
        if (s.address >= 1 && s.address <= 255) pending[size_t(s.address)] = s;
        break;
      case kImuLineFinalPoint: {
        note_address(s.address);
        auto it = std::find_if(out.final_tracks.begin(), out.final_tracks.end(),
                               [&](const auto& e) { return e.first == s.address; });
        if (it == out.final_tracks.end()) {
          out.final_tracks.emplace_back(s.address, timu_point_array{});
          // Adding an entry may move the list's storage, so the iterator is taken again.
          it = out.final_tracks.end() - 1;
        }
        timu_point_record p;
        p.corrected_time = s.corrected_time;
        p.position = s.fix_position;
        it->second.push_back(p);
        break;
      }
      default: break;
    }
  }
  // Needs the complete list, because the nearest sample may come later in the file than the fix.
  mark_secondary_fixes(out.samples, us_shift);
  out.bad_lines = parser.bad_lines;
  return true;
}

}  // namespace vz
