/*
 * Turns an expanded defaults file into the fixed-offset byte image of a beacon, modem, radio
 * profile or distance calibration. open() expands the source in memory and leaves one reader on a
 * current section; the loaders read through that reader, so a loader that changes the section
 * affects each read after it. Single values pass through read_field, which converts and
 * range-checks before it writes; strict_field adds the presence bit, the counter and the strict
 * failure on top. strict_group runs a key table through strict_field, and the beacon and modem
 * loaders chain such groups, storing each mask beside its fields. The loaders write straight into
 * the caller's record, so a failed load leaves in place what was read before the failure.
 */
#include "devices/defaults/defaults_settings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/settings/settings_readers.h"
#include "base/util/data_folders.h"
#include "wire/crc16.h"

namespace vz {

namespace {

using tessaro::load_le;
using tessaro::store_le;

// The error code overload keeps a bad path from throwing: an error reads as "no file", and so does
// a directory.
bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string cut255(std::string text) {
  if (text.size() > 255) text.resize(255);
  return text;
}

// An integer of a field of this many bytes: any value that the field's signed or unsigned
// reading can hold.
bool fits(int64_t v, size_t width) {
  // Shifting a 64-bit value by 64 is undefined, so the full width is answered before the limits
  // are computed.
  if (width >= 8) return true;
  // The limits join the signed minimum with the unsigned maximum, so the signedness of the kind
  // plays no part: two bytes take -32768 to 65535. A value in the other half is kept as its bit
  // pattern, so 200 in an fk_s8 field reads back as -56.
  const int64_t lo = -(int64_t(1) << (8 * width - 1));
  const int64_t hi = (int64_t(1) << (8 * width)) - 1;
  return v >= lo && v <= hi;
}

// The modulo keeps the shift defined. A 65th key in one group would land on bit 0 again, so a
// longer table has to be split into several groups.
void set_bit(presence_group& g) { g.mask |= uint64_t(1) << (g.counter % 64); }

// Carries a typed variable through the byte form that strict_field writes. The current value is
// stored first, so when the key gives nothing the same bytes come back and v is unchanged. The
// buffer limits T to four bytes.
template <typename T>
bool typed_strict(tdefaults_settings& s, std::string_view key, field_kind kind, T& v, bool tolerant,
                  presence_group& g) {
  uint8_t bytes[4];
  store_le<T>(bytes, v);
  const bool ok = s.strict_field(key, kind, bytes, tolerant, g);
  v = load_le<T>(bytes);
  return ok;
}

// The order of names is the byte layout of a slot, and each name pairs with the kind at the same
// index. Here 17 one-byte fields and three four-byte fields take 29 bytes; with the 50 registers
// that makes the 79 of kCc1101SlotSent.
constexpr const char* kCc1101Named[20] = {
    "CC1101_MDMCFG4",  "CC1101_MDMCFG3",  "CC1101_MDMCFG2", "CC1101_MDMCFG1",     "CC1101_MDMCFG0",
    "CC1101_FSCTRL1",  "CC1101_FSCTRL0",  "CC1101_DEVIATN", "CC1101_CHANNR",      "CC1101_SLEEP_CHANNR",
    "CC1101_PATABLE",  "CC1101_PKTCTRL0", "CC1101_FREQ0",   "CC1101_FREQ1",       "CC1101_FREQ2",
    "CC1101_MCSM1",    "CC1101_FEC_ENABLE", "CC1101_FSCAL", "CC1101_RADIO_FLAGS", "CC1101_BITRATE"};
constexpr field_kind kCc1101Kinds[20] = {fk_u8, fk_u8, fk_u8, fk_u8, fk_u8, fk_u8, fk_u8, fk_u8, fk_u8, fk_u8,
                                         fk_u8, fk_u8, fk_u8, fk_u8, fk_u8, fk_u8, fk_bool, fk_u32, fk_u32, fk_u32};
// Same pairing by index as above: 13 one-byte fields, one of two bytes and two of four give 23
// bytes, and 50 registers bring the slot to the 73 of kCc1200SlotSent.
constexpr const char* kCc1200Named[16] = {
    "CC1200_CHANNR",      "CC1200_SLEEP_CHANNR", "CC1200_CHANNEL_SPACING",   "CC1200_FEC_ENABLE",
    "CC1200_WHITENING_ENABLE", "CC1200_MODCFG_DEV_E", "CC1200_DCFILT_CFG",   "CC1200_MDMCFG1",
    "CC1200_FREQ0",       "CC1200_FREQ1",        "CC1200_FREQ2",             "CC1200_FS_CFG",
    "CC1200_TX_POWER",    "CC1200_LISTEN_BEFORE_TALK", "CC1200_RADIO_FLAGS", "CC1200_BITRATE"};
constexpr field_kind kCc1200Kinds[16] = {fk_u8, fk_u8, fk_u16, fk_bool, fk_bool, fk_u8, fk_u8, fk_u8,
                                         fk_u8, fk_u8, fk_u8,  fk_u8,   fk_u8,   fk_s8, fk_u32, fk_u32};

// Reads the named keys of one slot in order, each right after the one before; false at
// the first that is missing or unreadable. Then the registers, counted.
size_t read_slot(const tdefaults_settings& s, uint8_t* slot, const char* const* names, const field_kind* kinds,
                 size_t named, const char* reg_prefix, bool& named_ok) {
  size_t at = 0;
  named_ok = false;
  for (size_t k = 0; k < named; ++k) {
    // Offsets are a running sum, so the named part is all or nothing. Fields read before the
    // failing one stay in the slot, which is why callers must go by the loaded flag and not by the
    // contents.
    if (!s.read_field(names[k], kinds[k], slot + at)) return 0;
    at += field_width(kinds[k]);
  }
  named_ok = true;
  size_t found = 0;
  // A register's place depends on its number, not on how many were found: with 29 named bytes,
  // register 49 is at byte 78 even if others are absent. An absent register leaves its byte as it
  // was.
  for (size_t r = 0; r < kRadioRegisterCount; ++r)
    if (s.read_field(std::string(reg_prefix) + std::to_string(r), fk_u8, slot + at + r)) ++found;
  return found;
}

}  // namespace

// The default builder is one static object shared by all loaders, so grad_builder is a borrowed
// pointer that the destructor must not delete. A replacement has to outlive its use by the loader.
tdefaults_settings::tdefaults_settings() {
  static grad_table_builder_stand_in no_fit;
  trace = nullptr;
  grad_builder = &no_fit;
  folders = {defaults_folder(), profiles_folder()};
  grad_csv_file = config_folder() + "distance_measurement_grad.csv";
}

// Defined here because the header only forward-declares tlstring_inifile, and unique_ptr needs the
// complete type to delete it.
tdefaults_settings::~tdefaults_settings() = default;

void tdefaults_settings::trace_line(const std::string& text) {
  if (trace) trace->line(text);
}

bool tdefaults_settings::open(const std::string& source, bool keep_duplicates, const std::string& section) {
  // The previous reader goes first, so a failed open leaves the loader closed and not still
  // reading the old file.
  close();
  if (!file_exists(source)) return false;
  const expansion_result expanded = expand_defaults_file(source, keep_duplicates, folders);
  if (!expanded.ok) {
    trace_line("defs: EXPAND FAILED - " + expanded.failure);
    return false;
  }
  reader_ = std::make_unique<tlstring_inifile>(tlstring_inifile::from_text(source, expanded.text()));
  reader_->section = section;
  return true;
}

void tdefaults_settings::close() { reader_.reset(); }

// Writes dest only after the text has been found, parsed and range-checked. The tolerant mode
// rests on this: on false the field still holds its former value.
bool tdefaults_settings::read_field(std::string_view key, field_kind kind, uint8_t* dest) const {
  if (!reader_) return false;
  bool found = false;
  const std::string text = reader_->get_str(reader_->section, key, found);
  if (!found) return false;
  if (kind == fk_single) {
    const auto f = parse_settings_float(text);
    if (!f) return false;
    store_le<float>(dest, *f);
    return true;
  }
  const auto v = parse_settings_integer(text);
  if (!v) return false;
  // A bool takes any integer, without the range check below: 300 and -1 both store 1.
  if (kind == fk_bool) {
    dest[0] = *v != 0 ? 1 : 0;
    return true;
  }
  const size_t width = field_width(kind);
  if (!fits(*v, width)) return false;
  // The low bytes of the two's complement value are stored lowest first, whatever the host's byte
  // order: -2 in an fk_i16 field becomes FE FF.
  const uint64_t bits = uint64_t(*v);
  for (size_t i = 0; i < width; ++i) dest[i] = uint8_t(bits >> (8 * i));
  return true;
}

// An absent key gives false, which lets callers tell "not in the file" from "there, but left
// blank".
bool tdefaults_settings::key_without_value(std::string_view key) const {
  if (!reader_ || !reader_->has_key(reader_->section, key)) return false;
  bool found = false;
  return trim_below_33(reader_->get_str(reader_->section, key, found)).empty();
}

bool tdefaults_settings::strict_field(std::string_view key, field_kind kind, uint8_t* dest, bool tolerant,
                                      presence_group& g) {
  bool result = true;
  if (read_field(key, kind, dest)) {
    set_bit(g);
  } else if (!tolerant && !key_without_value(key)) {
    trace_line("defs: STRICT KEY FAILED - " + strict_failure_detail(key));
    result = false;
  }
  // The counter advances on success, absence and failure alike, so bits stay aligned with table
  // rows. If the second of three optional keys is absent, the mask ends as 5 (bits 0 and 2) and
  // the counter as 3.
  ++g.counter;
  return result;
}

bool tdefaults_settings::strict_u8(std::string_view key, uint8_t& v, bool tolerant, presence_group& g) {
  return typed_strict(*this, key, fk_u8, v, tolerant, g);
}
bool tdefaults_settings::strict_s8(std::string_view key, int8_t& v, bool tolerant, presence_group& g) {
  return typed_strict(*this, key, fk_s8, v, tolerant, g);
}
bool tdefaults_settings::strict_u16(std::string_view key, uint16_t& v, bool tolerant, presence_group& g) {
  return typed_strict(*this, key, fk_u16, v, tolerant, g);
}
bool tdefaults_settings::strict_i16(std::string_view key, int16_t& v, bool tolerant, presence_group& g) {
  return typed_strict(*this, key, fk_i16, v, tolerant, g);
}
bool tdefaults_settings::strict_u32(std::string_view key, uint32_t& v, bool tolerant, presence_group& g) {
  return typed_strict(*this, key, fk_u32, v, tolerant, g);
}
bool tdefaults_settings::strict_i32(std::string_view key, int32_t& v, bool tolerant, presence_group& g) {
  return typed_strict(*this, key, fk_i32, v, tolerant, g);
}
bool tdefaults_settings::strict_single(std::string_view key, float& v, bool tolerant, presence_group& g) {
  return typed_strict(*this, key, fk_single, v, tolerant, g);
}
bool tdefaults_settings::strict_bool(std::string_view key, bool& v, bool tolerant, presence_group& g) {
  // The bool goes through a byte of its own and comes back by comparison with zero, so the result
  // does not depend on how the compiler stores a bool.
  uint8_t byte = v ? 1 : 0;
  const bool ok = strict_field(key, fk_bool, &byte, tolerant, g);
  v = byte != 0;
  return ok;
}

// Offsets count from the start of the whole record, so record must be its base and not the
// group's. The caller owns g, so a second call with the same g continues the bit numbering where
// the first one stopped.
bool tdefaults_settings::strict_group(const defaults_key* keys, size_t count, uint8_t* record, bool tolerant,
                                      presence_group& g, std::string* failed_key) {
  for (size_t i = 0; i < count; ++i) {
    if (!strict_field(keys[i].name, keys[i].kind, record + keys[i].offset, tolerant, g)) {
      if (failed_key) *failed_key = keys[i].name;
      return false;
    }
  }
  return true;
}

// Works out the reason by reading the key again, so it must be called while the reader is still
// open and on the section where the read failed.
std::string tdefaults_settings::strict_failure_detail(std::string_view key) const {
  const std::string k(key);
  if (!reader_) return cut255("key \"" + k + "\": the defaults file is not open");
  bool found = false;
  const std::string value = reader_->get_str(reader_->section, key, found);
  if (!found || trim_below_33(value).empty())
    return cut255("MISSING (or empty) KEY \"" + k + "\" in section [" + reader_->section +
                  "] of the EXPANDED defaults file - add it to the template this device includes");
  const auto n = parse_settings_integer(trim_below_33(value));
  if (!n)
    return cut255("key \"" + k + "\" = \"" + value +
                  "\" is NOT AN INTEGER (an inline comment after the value on the same line does exactly this - "
                  "comments must be on their own line, starting with \";\")");
  // Reached when the text is a good integer but the field could not take it, such as 300 for an
  // 8-bit field.
  return cut255("key \"" + k + "\" = \"" + value + "\" (parses as " + std::to_string(*n) +
                ") - so the key is fine and the value was REFUSED downstream, not unreadable");
}

// On false neither channel has been touched, because the fallbacks are applied only after the
// mandatory key has passed. A value that cannot be read or is out of range, such as 300, fails
// just as an absent key does.
bool tdefaults_settings::read_radio_channels(uint8_t* first, uint8_t* second) {
  if (key_without_value("RADIO_PROFILE_DEFAULT"))
    *first = 255;
  else if (!read_field("RADIO_PROFILE_DEFAULT", fk_u8, first))
    return false;
  // Absent, blank and unreadable values all end as the fallback. Unlike the strict getters, this
  // overwrites what the field held before.
  auto with_fallback = [&](const char* key, uint8_t* dest, uint8_t fallback) {
    if (!read_field(key, fk_u8, dest)) *dest = fallback;
  };
  with_fallback("RADIO_PROFILE_DEFAULT2", first + 1, 255);
  with_fallback("RADIO_PROFILE_CHAN1_CH", first + 2, 255);
  with_fallback("RADIO_PROFILE_CHAN2_DEFAULT", second, 3);
  with_fallback("RADIO_PROFILE_CHAN2_DEFAULT2", second + 1, 255);
  with_fallback("RADIO_PROFILE_CHAN2_CH", second + 2, 255);
  return true;
}

bool tdefaults_settings::load_profile_registers(const std::string& file, int chip_kind, uint8_t band,
                                                radio_profile_registers& out) {
  // The header bytes and cleared flags are written before the file is opened, so a failed open
  // still leaves an image that names its chip and band and reports no slot as loaded.
  store_le<uint32_t>(out.bytes.data() + kRadioChipKindAt, uint32_t(chip_kind));
  out.bytes[kRadioBandAt] = band;
  std::fill_n(out.bytes.data() + kRadioLoaded, kRadioSlotCount, uint8_t(0));
  if (!open(file, true, "Profile0")) return false;
  // A chip kind outside this range reads no slot, yet the function still returns true; callers
  // learn what was loaded from slot_loaded.
  if (chip_kind >= chip_cc1101 && chip_kind <= chip_cc1120) {
    for (size_t i = 0; i < kRadioSlotCount; ++i) {
      // One expanded file serves all five slots; moving the reader's section selects Profile0 to
      // Profile4.
      reader_->section = "Profile" + std::to_string(i);
      bool named_ok = false;
      size_t found = 0;
      if (chip_kind == chip_cc1101) {
        found = read_slot(*this, out.slot(i), kCc1101Named, kCc1101Kinds, 20, "CC1101_REG", named_ok);
        // A slot counts as loaded with all its named keys and at least 20 of the 50 registers;
        // with 19 the flag stays 0 although the bytes were written.
        out.bytes[kRadioLoaded + i] = named_ok && found >= 20 ? 1 : 0;
      } else {
        // Both remaining chip kinds share the CC1200 named keys and layout and differ in the
        // register prefix alone. Their threshold is 30 registers.
        found = read_slot(*this, out.slot(i), kCc1200Named, kCc1200Kinds, 16,
                          chip_kind == chip_cc1200 ? "CC1200_REG" : "CC1120_REG", named_ok);
        out.bytes[kRadioLoaded + i] = named_ok && found >= 30 ? 1 : 0;
      }
    }
  }
  close();
  return true;
}

// Fills a 60-byte table: three 16-bit distances, then nine filters of three 16-bit shifts. The
// flag is set at the very end, so a table cut short by a bad key stays marked as not loaded. The
// reader is left on the given section.
void tdefaults_settings::load_grad_trigger(const std::string& section, uint8_t* table, uint8_t& loaded) {
  loaded = 0;
  if (!reader_) return;
  reader_->section = section;
  for (int d = 0; d < 3; ++d) {
    // Written in tenths of the unit the table holds; a tenth that does not fit 16 bits is
    // refused like any value outside its field.
    uint8_t raw[4];
    if (!read_field("DIST_GRAD_D" + std::to_string(d), fk_u32, raw)) return;
    // Integer division drops the last digit, so 12345 is stored as 1234. The largest value
    // accepted is 655359, which gives 65535. A negative number passes the 32-bit read as a huge
    // unsigned one and is refused by the next check.
    const uint32_t tenth = load_le<uint32_t>(raw) / 10;
    if (tenth > 0xFFFF) return;
    store_le<uint16_t>(table + 2 * d, uint16_t(tenth));
  }
  // Each filter takes six bytes after the six of the distances, so FILTER8_SHIFT2 lands at 6 + 48
  // + 4 = 58, the last two bytes of the table.
  for (int i = 0; i < 9; ++i)
    for (int s = 0; s < 3; ++s)
      if (!read_field("FILTER" + std::to_string(i) + "_SHIFT" + std::to_string(s), fk_i16,
                      table + 6 + 6 * i + 2 * s))
        return;
  loaded = 1;
}

// Each filter is a packed ten-byte entry: a 16-bit A, then the floats B at byte 2 and C at byte 6,
// nine entries filling the 90 bytes. As with the triggers, loaded becomes 1 only once every value
// has been read.
void tdefaults_settings::load_grad_filters(const std::string& section, uint8_t* table, uint8_t& loaded) {
  loaded = 0;
  if (!reader_) return;
  reader_->section = section;
  for (int i = 0; i < 9; ++i) {
    const std::string f = "FILTER" + std::to_string(i) + "_PARAMETER_";
    uint8_t* entry = table + 10 * i;
    if (!read_field(f + "A", fk_i16, entry)) return;
    if (!read_field(f + "B", fk_single, entry + 2)) return;
    if (!read_field(f + "C", fk_single, entry + 6)) return;
  }
  loaded = 1;
}

bool has_beacon_defaults(uint8_t t) { return t == 32 || t == 36 || (t >= 42 && t <= 45) || (t >= 56 && t <= 59); }
bool has_modem_defaults(uint8_t t) { return t == 46 || t == 48 || t == 54; }

// Uses the entry layout of load_grad_filters. The loaded flag lies outside the table and is not
// changed here.
void distance_grad_reset(uint8_t* filter_table) {
  for (int i = 0; i < 9; ++i) {
    uint8_t* entry = filter_table + 10 * i;
    store_le<int16_t>(entry, 0);
    store_le<float>(entry + 2, 1.0f);
    store_le<float>(entry + 6, 1.0f);
  }
}

std::vector<tcal_line> parse_grad_csv(const std::vector<std::string>& lines) {
  std::vector<tcal_line> points;
  auto number = [](std::string_view field) -> std::optional<float> {
    std::string kept;
    // Dropping foreign characters turns "2.5 m" into "2.5". The letter e is kept for exponents, so
    // a unit spelled with an e leaves that letter in the text to be parsed.
    for (char c : field)
      if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+') kept += c;
    return parse_settings_float(kept);
  };
  for (const auto& line : lines) {
    if (line.empty() || line.front() == ';') continue;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    // The second field ends at the next comma or at the end of the line; further columns are
    // ignored.
    const size_t next = line.find(',', comma + 1);
    const std::string_view second =
        std::string_view(line).substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    const auto value = number(std::string_view(line).substr(0, comma));
    const auto distance = number(second);
    if (!value || !distance) continue;
    points.push_back({*value, *distance});
  }
  return points;
}

bool tdefaults_settings::load_grad_csv(const std::string& file, calibration_ref cal) {
  uint8_t* b = cal.bytes;
  // Count and presence are cleared before the file is looked for, so a missing file leaves a
  // calibration with no correction entries.
  b[kCalCount] = 0;
  b[kCalPresent] = 0;
  std::vector<std::string> lines;
  if (!file_exists(file) || !read_trimmed_lines(file, lines)) return false;
  b[kCalPresent] = 1;
  std::vector<tcal_line> points = parse_grad_csv(lines);
  // The raw point count is stored in one byte, so a larger set is refused whole and not cut. The
  // presence byte stays 1, since the file does exist.
  if (points.size() > kCalPointsMax) {
    trace_line("defs: GRADIENT REFUSED - " + file + " holds " + std::to_string(points.size()) +
               " points, more than the 255 a calibration takes; the calibration stays empty");
    b[kCalRawCount] = 0;
    cal.points->clear();
    // With no entries the check sum covers the count byte alone, the same rule as at the end of
    // the function with n = 0.
    store_le<uint16_t>(b + kCalChecksum, tessaro::crc16(b + kCalCount, 1));
    return false;
  }
  // Sorted by distance; points at the same distance end in reverse file order.
  std::reverse(points.begin(), points.end());
  // The sort has to be stable for the reversal before it to count: points A then B at the same
  // distance come out as B, A.
  std::stable_sort(points.begin(), points.end(),
                   [](const tcal_line& a, const tcal_line& c) { return a.distance < c.distance; });
  b[kCalRawCount] = uint8_t(points.size());
  *cal.points = points;
  std::vector<uint8_t> table = grad_builder ? grad_builder->build(points) : std::vector<uint8_t>{0};
  // Takes the least of the builder's stated count, the whole six-byte entries it really returned,
  // and 31. A table of 61 bytes claiming 40 entries gives min(40, 10, 31) = 10. The empty case is
  // split off because it has no count byte and size() - 1 would wrap around.
  const size_t n = table.empty() ? 0 : std::min<size_t>({table[0], (table.size() - 1) / 6, kCalEntryMax - 1});
  // The whole entry area is cleared, so a shorter table leaves no entries of an earlier, longer
  // one behind it.
  std::fill(b + kCalEntries, b + kCalRawCount, uint8_t(0));
  b[kCalCount] = uint8_t(n);
  if (n) std::memcpy(b + kCalEntries, table.data() + 1, 6 * n);
  // The sum runs over the count byte and the used entries that follow it, 61 bytes for ten
  // entries, so both must be in place first.
  store_le<uint16_t>(b + kCalChecksum, tessaro::crc16(b + kCalCount, 1 + 6 * n));
  return true;
}

bool tdefaults_settings::load_beacon_defaults(tdefaults_beacon& record, const std::string& file, bool tolerant) {
  uint8_t* r = record.bytes.data();
  // Cleared before the open, so a failed load cannot leave the gradient tables marked as loaded
  // from an earlier one.
  r[kBeaconTrigger1Loaded] = r[kBeaconTrigger2Loaded] = r[kBeaconFiltersLoaded] = 0;
  if (!open(file, false, "beacon")) return false;
  struct group {
    const defaults_key* keys;
    size_t count;
    size_t present;
  };
  const group groups[] = {{beacon_mode_keys, std::size(beacon_mode_keys), kBeaconModePresent},
                          {beacon_us_keys, std::size(beacon_us_keys), kBeaconUsPresent},
                          {beacon_misc_keys, std::size(beacon_misc_keys), kBeaconMiscPresent},
                          {beacon_imu_keys, std::size(beacon_imu_keys), kBeaconImuPresent}};
  bool ok = read_radio_channels(r + kBeaconChannel1, r + kBeaconChannel2);
  for (const auto& gr : groups) {
    if (!ok) break;
    // Each group starts with a fresh counter, so its first key is bit 0 of its own mask. The mask
    // is stored even when the group fails, and the groups after it keep their old masks.
    presence_group g;
    store_le<uint64_t>(r + gr.present, 0);
    ok = strict_group(gr.keys, gr.count, r, tolerant, g);
    store_le<uint64_t>(r + gr.present, g.mask);
  }
  if (ok) {
    presence_group g;
    // These keys are read as optional even in a strict load, so the result is not needed. They
    // must come before the gradient sections, which move the reader away from [beacon].
    strict_group(beacon_ekf_keys, std::size(beacon_ekf_keys), r, true, g);
    store_le<uint64_t>(r + kBeaconEkfPresent, g.mask);
    load_grad_trigger("distance_grad_trigger1", r + kBeaconTrigger1, r[kBeaconTrigger1Loaded]);
    load_grad_trigger("distance_grad_trigger2", r + kBeaconTrigger2, r[kBeaconTrigger2Loaded]);
    load_grad_filters("general", r + kBeaconFilters, r[kBeaconFiltersLoaded]);
    close();
    // The calibration comes from its own file, not from the defaults file. Its result is ignored,
    // so a missing or refused gradient does not fail the beacon load.
    load_grad_csv(grad_csv_file, record.calibration());
  }
  close();
  return ok;
}

bool tdefaults_settings::load_modem_defaults(modem_defaults_image& image, const std::string& file, bool tolerant) {
  uint8_t* m = image.bytes.data();
  // open() would also return false here; the separate test lets the trace tell a missing file from
  // a failed expansion.
  if (!file_exists(file)) {
    trace_line("modem defs: FILE MISSING " + file);
    return false;
  }
  if (!open(file, false, "modem")) {
    trace_line("modem defs: EXPAND FAILED");
    return false;
  }
  trace_line("modem defs: expand ok -> " + file + " (expanded in memory)");
  // Closes the reader on every return below. The failure traces still find it open, because they
  // are built before the destructor runs.
  struct closer {
    tdefaults_settings* s;
    ~closer() { s->close(); }
  } closes{this};

  if (!read_radio_channels(m + kModemChannel1, m + kModemChannel2)) {
    trace_line("modem defs: RADIO section FAILED - " + strict_failure_detail("RADIO_PROFILE_DEFAULT") +
               " (only RADIO_PROFILE_DEFAULT is mandatory here; the rest fall back)");
    return false;
  }
  trace_line("modem defs: radio ok");

  // A group of the image: mask cleared at its start, stored as it grows.
  auto read_group = [&](const defaults_key* keys, size_t count, size_t present, bool group_tolerant,
                        presence_group& g, std::string* failed) {
    const bool ok = strict_group(keys, count, m, group_tolerant, g, failed);
    store_le<uint64_t>(m + present, g.mask);
    return ok;
  };

  presence_group modes;
  store_le<uint64_t>(m + kModemModesPresent, 0);
  std::string failed;
  if (!read_group(modem_modes_keys, std::size(modem_modes_keys), kModemModesPresent, tolerant, modes, &failed)) {
    trace_line("modem defs: modes FAILED at " + failed + " - " + strict_failure_detail(failed));
    return false;
  }
  trace_line("modem defs: modes ok");

  presence_group router;
  store_le<uint64_t>(m + kModemRouterPresent, 0);
  if (!read_group(modem_router_keys, std::size(modem_router_keys), kModemRouterPresent, tolerant, router, nullptr))
    return false;
  trace_line("modem defs: router ok");

  presence_group extra;
  store_le<uint64_t>(m + kModemRouterExtraPresent, 0);
  // The first 58 keys follow the caller's mode and the last four are optional in both modes.
  // Sharing one presence_group gives those four bits 58 to 61, and the second store writes the
  // full mask over the first.
  if (!read_group(modem_router_extra_keys, 58, kModemRouterExtraPresent, tolerant, extra, nullptr)) return false;
  trace_line("modem defs: extra ok");
  read_group(modem_router_extra_keys + 58, 4, kModemRouterExtraPresent, true, extra, nullptr);

  presence_group timings1, timings2;
  store_le<uint64_t>(m + kModemTimingsPresent2, 0);
  // The 85 timing keys do not fit one 64-bit mask, so row 64 starts again at bit 0 of the second
  // mask. Both parts are optional.
  read_group(modem_router_timings_keys, 64, kModemTimingsPresent1, true, timings1, nullptr);
  read_group(modem_router_timings_keys + 64, 21, kModemTimingsPresent2, true, timings2, nullptr);

  presence_group tail1, tail2;
  strict_group(modem_tail1_keys, std::size(modem_tail1_keys), m, true, tail1);
  // The tail masks are one byte wide in the image, which is enough for three keys here and two in
  // the next group.
  m[kModemTail1Present] = uint8_t(tail1.mask);
  strict_group(modem_tail2_keys, std::size(modem_tail2_keys), m, true, tail2);
  m[kModemTail2Present] = uint8_t(tail2.mask);

  // The floor table keeps no presence mask: it is sent whole, so one floor key without a
  // value keeps the whole table from being sent.
  presence_group floors;
  image.floors_without_value = false;
  auto floor_key = [&](const std::string& key, field_kind kind, uint8_t* dest) {
    // strict_field does not fail on a blank value, so the blank is noted here separately. Reading
    // goes on, and the remaining floors still reach the image.
    if (key_without_value(key)) image.floors_without_value = true;
    return strict_field(key, kind, dest, tolerant, floors);
  };
  if (!floor_key("FLOORS_FLAGS", fk_u8, m + kModemFloors)) return false;
  for (int n = 1; n <= kModemFloorCount; ++n) {
    // Entries follow the flags byte, nine bytes each: floor 16 starts at 337 + 1 + 135 = 473 and
    // its flags byte is 481, the last of the image.
    uint8_t* entry = m + kModemFloors + 1 + kModemFloorEntry * size_t(n - 1);
    const std::string floor = "FLOOR" + std::to_string(n);
    if (!floor_key(floor + "_BASE", fk_i32, entry)) return false;
    if (!floor_key(floor + "_HEIGHT", fk_i32, entry + 4)) return false;
    if (!floor_key(floor + "_FLAGS", fk_u8, entry + 8)) return false;
  }
  trace_line("modem defs: floors ok -> TRUE");
  return true;
}

}  // namespace vz
