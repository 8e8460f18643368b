// kv_ exports of network, map and device settings: the router block, submaps, a
// beacon's ultrasound settings, numbered commands and routed-device parameters. Most
// are read-modify-write: they change only their own fields and write back only what
// they could read.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tessaro/api/public_layer.h"
#include "tessaro/requests/identity_requests.h"
#include "tessaro/requests/request_codecs.h"
#include "wire/misc_commands.h"
#include "wire/protocol_constants.h"

namespace tessaro {

namespace {

constexpr uint8_t kAtPort = protocol::kAddressOnPort;

// The router's update-rate codes and the period each stands for.
constexpr int32_t kv_update_rate_table[12] = {500, 1000, 2000, 4000, 8000, 12000, 16000, 999999, 50, 100, 200, 0};
// Entry 7 of the table holds 999999. The nearest-period search skips it, so this code is reached
// only by asking for more than kFastestChoice.
constexpr uint8_t kSlowestRateIndex = 7;
constexpr int32_t kFastestChoice = 16000;

// Byte offsets of the records, as the register tables give them.
namespace router {
// The axes field covers bytes 8 to 10, and the 32-bit flags start right after it at 11. That
// offset is unaligned, so the fields are reached through field_at, set_field or memcpy and not
// through a cast pointer.
constexpr size_t byte6 = 4, byte17 = 7, axes = 8, flags = 11, update_rate = 19, air_temperature = 30,
                 update_position_mode = 45, read_second = 64;
// Bit 15 of the little-endian word at offset 11, which is bit 7 of the byte at offset 12.
constexpr uint32_t freeze_map_bit = 1u << 15;
}  // namespace router
namespace submap {
constexpr size_t flags = 2, byte3 = 3, bytes4 = 4, values16 = 16, bytes32 = 32, count = 36, points = 40, value104 = 104,
                 value108 = 108, byte114 = 114, values116 = 116, extended = 138, value140 = 140;
// A point takes 8 bytes, two 32-bit values, so eight of them fill offsets 40 to 103 and end just
// before value104. A larger count would run into the fields behind them.
constexpr uint8_t kMaxPoints = 8;
}  // namespace submap
namespace ultrasound {
constexpr size_t type = 0, variant = 1, version = 2, word5 = 5, byte10 = 10, word11 = 11, byte23 = 23, bytes26 = 26,
                 bits31 = 31, byte55 = 55;
}
namespace routed {
// value_b fills bytes 27 to 30 and value_a bytes 31 to 34, so byte35 follows directly. A wider
// write to any of them would spill into its neighbour.
constexpr size_t height = 0, byte4 = 4, long16 = 16, long20 = 20, player_on = 24, player_flag = 25, byte26 = 26,
                 value_b = 27, value_a = 31, byte35 = 35, extended = 40;
constexpr uint8_t kPlayerValueMask = 0x1F;
}  // namespace routed
namespace ext_routed {
constexpr size_t selector = 12, height = 24, write_kind = 28;
constexpr uint8_t kWriteLocation = 2;
}  // namespace ext_routed

// Numbered commands.

// Submap commands.
constexpr uint8_t kSubmapAdd = 0;
constexpr uint8_t kSubmapDelete = 1;

uint8_t flag(uint8_t v) { return v ? 1 : 0; }

// Changes bit n (0 to 7) in place and leaves the other seven as they are.
void set_bit(uint8_t& byte, unsigned n, bool on) {
  byte = on ? uint8_t(byte | 1u << n) : uint8_t(byte & ~(1u << n));
}

// A refused argument (no record) counts as a failed request.
uint8_t refuse() { return kv_result(0); }

// Fills *r from a zeroed record and returns whether the read succeeded. It does not touch the last
// error: getters pass the result through kv_result, setters call refuse.
bool read_router(router_params* r) {
  *r = router_params{};
  set_field<uint8_t>(r, router::read_second, 0);
  // Starts at 0, so a request that leaves the byte alone counts as failed.
  uint8_t ok = 0;
  mb_read_router_params(kAtPort, r, &ok);
  return ok;
}

// Reads the router block, lets `change` edit it with the bytes that would trigger
// device actions cleared, and writes it back when the read succeeded.
template <typename Change>
uint8_t change_router(Change change) {
  // The record lives only for this one exchange, so an edit is based on what the device has just
  // returned. The exports that need the identity check make it before they call this.
  router_params r;
  if (!read_router(&r)) return refuse();
  // These bytes are cleared before the edit, not after it, so that an edit can still fill one on
  // purpose: kv_beacons_to_axes writes the axes this way.
  set_field<uint8_t>(&r, router::byte6, 0);
  set_field<uint8_t>(&r, router::byte17, 0);
  set_field<uint8_t>(&r, router::axes, 0);
  change(&r);
  uint8_t ok = 0;
  mb_write_router_params(kAtPort, &r, &ok);
  return kv_result(ok);
}

// Sends one numbered command with up to `length` argument bytes; the rest of the command stays
// zero. The length must fit c.args, since it is not checked here. Null data means a command
// without arguments.
uint8_t misc(uint8_t address, uint8_t code, const uint8_t* data, size_t length) {
  misc_command c{};
  c.code = code;
  if (data) std::memcpy(c.args, data, length);
  uint8_t ok = 0;
  mb_write_misc_command(address, &c, &ok);
  return kv_result(ok);
}

uint8_t submaps_command(uint8_t command, uint8_t number) {
  // The command and the submap number take the first two bytes; the other 30 are zero.
  uint8_t block[32] = {command, number};
  uint8_t ok = 0;
  mb_write_submaps_command(kAtPort, block, &ok);
  return kv_result(ok);
}

bool read_submap(uint8_t number, submap_params* p) {
  *p = submap_params{};
  // The number goes in after the zeroing and before the read, because the record itself tells the
  // request which submap is meant.
  p->number = number;
  set_field<uint8_t>(p, submap::extended, 0);
  uint8_t ok = 0;
  mb_read_submap_params(kAtPort, p, &ok);
  return ok;
}

// Clears byte114 and the extended byte in the caller's record before sending it, whatever the read
// had put there. Both submap setters end here, so the rule holds for freezing as well as for full
// settings.
uint8_t write_submap(submap_params* p) {
  set_field<uint8_t>(p, submap::byte114, 0);
  set_field<uint8_t>(p, submap::extended, 0);
  uint8_t ok = 0;
  mb_write_submap_params(kAtPort, p, &ok);
  return kv_result(ok);
}

uint8_t set_submap_frozen(uint8_t number, bool frozen) {
  // A true result means that the identity could not be read. The last error is then already 1, so
  // a plain 0 is enough.
  if (kv_modem_identity_read()) return 0;
  submap_params p;
  if (!read_submap(number, &p)) return refuse();
  uint8_t flags = field_at<uint8_t>(&p, submap::flags);
  // Bit 0 alone changes; the other flag bits go back as they were read.
  set_bit(flags, 0, frozen);
  set_field(&p, submap::flags, flags);
  return write_submap(&p);
}

// Unpacks the record into the caller's settings. The coordinates and limits are 32-bit fields in
// the record but are cut to their low 16 bits here, so 300 stays 300 while 70000 would come out as
// 4464.
void get_submap(const submap_params& p, kv_submap_settings* s) {
  const uint8_t flags = field_at<uint8_t>(&p, submap::flags);
  const uint8_t byte3 = field_at<uint8_t>(&p, submap::byte3);
  s->byte1 = field_at<uint8_t>(&p, 1);
  std::memcpy(s->bytes32, reinterpret_cast<const uint8_t*>(&p) + submap::bytes32, sizeof(s->bytes32));
  s->flag2 = codec::bit(flags, 2);
  s->flag4 = codec::bit(flags, 4);
  s->byte3_bit7 = codec::bit(byte3, 7);
  // Byte 3 holds two things: bit 7 is a flag and the low seven bits a value. 0x85 gives flag 1 and
  // value 5.
  s->byte3_value = byte3 & 0x7F;
  for (size_t i = 0; i < 4; ++i) {
    s->values16[i] = int16_t(field_at<int32_t>(&p, submap::values16 + 4 * i));
    s->values116[i] = int16_t(field_at<int32_t>(&p, submap::values116 + 4 * i));
  }
  s->value104 = int16_t(field_at<int32_t>(&p, submap::value104));
  s->value108 = int16_t(field_at<int32_t>(&p, submap::value108));
  s->frozen = codec::bit(flags, 0);
  s->flag6 = codec::bit(flags, 6);
  // Reported inverted: a set bit 1 in the record gives 0 here. apply_submap inverts it again, so
  // settings that are read and written back keep the bit.
  s->not_flag1 = uint8_t(!codec::bit(flags, 1));
  s->flag5 = codec::bit(flags, 5);
  std::memcpy(s->bytes4, reinterpret_cast<const uint8_t*>(&p) + submap::bytes4, sizeof(s->bytes4));
  // The clamp bounds the loop below on both arrays: a record that claims 12 points yields 8.
  s->count = std::min(field_at<uint8_t>(&p, submap::count), submap::kMaxPoints);
  for (size_t k = 0; k < s->count; ++k) {
    s->points[k][0] = int16_t(field_at<int32_t>(&p, submap::points + 8 * k));
    s->points[k][1] = int16_t(field_at<int32_t>(&p, submap::points + 8 * k + 4));
  }
}

// Packs the settings into a record that was read before, so that fields not named here keep the
// device's values. It is the counterpart of get_submap and must use the same offsets and bit
// positions.
void apply_submap(const kv_submap_settings& s, submap_params* p) {
  set_field<uint8_t>(p, 1, s.byte1);
  std::memcpy(reinterpret_cast<uint8_t*>(p) + submap::bytes32, s.bytes32, sizeof(s.bytes32));
  // The flags are built afresh and not taken from the record. With frozen, flag5 and not_flag1 set
  // and the rest 0, the byte becomes 8 + 1 + 32 = 41; bit 1 stays clear because not_flag1 is set.
  uint8_t flags = 1u << 3;  // bit 3 always set, bit 7 always clear
  set_bit(flags, 0, s.frozen);
  set_bit(flags, 1, !s.not_flag1);
  set_bit(flags, 2, s.flag2);
  set_bit(flags, 4, s.flag4);
  set_bit(flags, 5, s.flag5);
  set_bit(flags, 6, s.flag6);
  set_field(p, submap::flags, flags);
  // The value is limited to 127 so that it cannot spill into bit 7. Value 200 with the flag set
  // gives 0x80 | 127 = 255.
  set_field<uint8_t>(p, submap::byte3, uint8_t((s.byte3_bit7 ? 0x80 : 0) | std::min<uint8_t>(s.byte3_value, 127)));
  for (size_t i = 0; i < 4; ++i) {
    set_field<int32_t>(p, submap::values16 + 4 * i, s.values16[i]);
    set_field<int32_t>(p, submap::values116 + 4 * i, s.values116[i]);
  }
  set_field<int32_t>(p, submap::value104, s.value104);
  set_field<int32_t>(p, submap::value108, s.value108);
  std::memcpy(reinterpret_cast<uint8_t*>(p) + submap::bytes4, s.bytes4, sizeof(s.bytes4));
  // Points beyond the count are not cleared; their bytes go back as they were read.
  const uint8_t count = std::min(s.count, submap::kMaxPoints);
  set_field(p, submap::count, count);
  for (size_t k = 0; k < count; ++k) {
    set_field<int32_t>(p, submap::points + 8 * k, s.points[k][0]);
    set_field<int32_t>(p, submap::points + 8 * k + 4, s.points[k][1]);
  }
  // Written as zero on each settings write, whatever the read returned.
  set_field<int32_t>(p, submap::value140, 0);
}

// The device's type and hardware variant choose the layout of its ultrasound block.
bool read_ultrasound(uint8_t address, ultrasound_parameters* u) {
  // The version request comes first because its answer supplies the type and variant for the block
  // read. If it fails, the function returns before *u is touched.
  versions_and_id version{};
  uint8_t ok = 0;
  short_version_request(address, &version, &ok);
  if (!ok) return false;
  *u = ultrasound_parameters{};
  // These three bytes must be in place before the read, and after the zeroing that would wipe
  // them. They stay in the record, so a later write of the same record carries them too.
  set_field<uint8_t>(u, ultrasound::type, version.device_type);
  set_field<uint8_t>(u, ultrasound::variant, version.hw_variant);
  set_field<uint8_t>(u, ultrasound::version, 0);
  mb_read_ultrasound_parameters(address, u, &ok);
  return ok;
}

// The mode flag is handed on unchanged. A caller that writes the record back passes write_routed
// the same flag it read with.
bool read_routed(uint8_t address, uint8_t mode_flag, routed_device_params* r) {
  *r = routed_device_params{};
  set_field<uint8_t>(r, routed::extended, 0);
  uint8_t ok = 0;
  mb_read_routed_device_params(address, r, mode_flag, &ok);
  return ok;
}

// Sends the record as it stands and sets the last error from the outcome. Unlike write_submap it
// clears nothing, so a caller that wants bytes zeroed does so first.
uint8_t write_routed(uint8_t address, uint8_t mode_flag, const routed_device_params& r) {
  uint8_t ok = 0;
  mb_write_routed_device_params(address, &r, mode_flag, &ok);
  return kv_result(ok);
}

bool read_ext_routed(uint8_t address, ext_routed_device_params* e) {
  *e = ext_routed_device_params{};
  uint8_t ok = 0;
  mb_read_ext_routed_device_params(address, e, &ok);
  return ok;
}

uint8_t write_ext_routed(uint8_t address, const ext_routed_device_params& e) {
  uint8_t ok = 0;
  mb_write_ext_routed_device_params(address, &e, &ok);
  return kv_result(ok);
}

// The code of the period nearest to the one asked for (the lower code on a tie); every
// period above the fastest choice means the slowest code.
uint8_t update_rate_index(int32_t period) {
  // 16000 still maps to its own code 6, while 16001 already gives 7.
  if (period > kFastestChoice) return kSlowestRateIndex;
  uint8_t best = 0;
  // Larger than any distance a period from 0 to 16000 can have, so for these the first entry
  // always replaces it.
  int64_t best_distance = 100500;
  // Stops at 10, so code 11 with its period of 0 is never chosen; asking for 0 gives code 8, the
  // period 50.
  for (uint8_t i = 0; i <= 10; ++i) {
    if (i == kSlowestRateIndex) continue;
    // The subtraction is done in 64 bits, since 500 minus a very negative period would overflow 32
    // bits.
    const int64_t d = std::llabs(int64_t(kv_update_rate_table[i]) - period);
    // Strictly less keeps the earlier code on a tie: 1500 is 500 away from both 1000 and 2000, and
    // code 1 wins over code 2. For 300, code 10 (200) wins over code 0 (500).
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;

extern "C" {

uint8_t kv_get_update_rate_setting(int32_t* period) {
  router_params r;
  // kv_result records success or failure in the last error before the test, so both paths leave it
  // up to date.
  if (!kv_result(read_router(&r))) return 0;
  const uint8_t index = field_at<uint8_t>(&r, router::update_rate);
  // A code of 12 or more is outside the table and reads as 0, the same as code 11. With a null
  // pointer the export still makes the read and reports its outcome.
  if (period) *period = index < std::size(kv_update_rate_table) ? kv_update_rate_table[index] : 0;
  return 1;
}

uint8_t kv_set_update_rate_setting(const int32_t* period) {
  if (kv_modem_identity_read()) return 0;
  // Null is refused before any settings are read, so nothing reaches the router. The other setters
  // keep this order as well.
  if (!period) return refuse();
  router_params r;
  if (!read_router(&r)) return refuse();
  // The period is rounded to a code: 1500 is stored as 1, and the getter then reports 1000.
  set_field<uint8_t>(&r, router::update_rate, update_rate_index(*period));
  uint8_t ok = 0;
  mb_write_router_params(kAtPort, &r, &ok);
  return kv_result(ok);
}

uint8_t kv_add_submap(uint8_t number) {
  if (kv_modem_identity_read()) return 0;
  return submaps_command(kSubmapAdd, number);
}

uint8_t kv_delete_submap(uint8_t number) {
  if (kv_modem_identity_read()) return 0;
  return submaps_command(kSubmapDelete, number);
}

uint8_t kv_freeze_submap(uint8_t number) { return set_submap_frozen(number, true); }
uint8_t kv_unfreeze_submap(uint8_t number) { return set_submap_frozen(number, false); }

uint8_t kv_get_submap_settings(uint8_t number, kv_submap_settings* settings) {
  submap_params p;
  if (!kv_result(read_submap(number, &p))) return 0;
  if (settings) {
    // Built in a zeroed local and copied out whole, so points past the count are zero and the
    // caller's struct stays untouched when the read fails.
    kv_submap_settings out{};
    get_submap(p, &out);
    *settings = out;
  }
  return 1;
}

uint8_t kv_set_submap_settings(uint8_t number, const kv_submap_settings* settings) {
  if (kv_modem_identity_read()) return 0;
  if (!settings) return refuse();
  submap_params p;
  // The read must succeed before the write. Otherwise the fields that apply_submap does not set
  // would go out as zeros.
  if (!read_submap(number, &p)) return refuse();
  apply_submap(*settings, &p);
  return write_submap(&p);
}

uint8_t kv_get_ultrasound_settings(uint8_t address, kv_ultrasound_settings* settings) {
  ultrasound_parameters u;
  if (!kv_result(read_ultrasound(address, &u))) return 0;
  if (settings) {
    kv_ultrasound_settings out{};
    // The record has a 32-bit field here, of which the low 16 bits are reported.
    out.word5 = uint16_t(field_at<uint32_t>(&u, ultrasound::word5));
    out.byte10 = field_at<uint8_t>(&u, ultrasound::byte10);
    // Inverted like the setter's side: a zero byte gives 1, any other value 0.
    out.byte23_clear = flag(field_at<uint8_t>(&u, ultrasound::byte23) == 0);
    out.word11 = uint16_t(field_at<uint32_t>(&u, ultrasound::word11));
    std::memcpy(out.bytes26, reinterpret_cast<const uint8_t*>(&u) + ultrasound::bytes26, sizeof(out.bytes26));
    const uint8_t bits = field_at<uint8_t>(&u, ultrasound::bits31);
    for (unsigned i = 0; i < 5; ++i) out.bits31[i] = codec::bit(bits, i);
    out.byte55 = field_at<uint8_t>(&u, ultrasound::byte55);
    *settings = out;
  }
  return 1;
}

uint8_t kv_set_ultrasound_settings(uint8_t address, const kv_ultrasound_settings* settings) {
  if (kv_modem_identity_read()) return 0;
  if (!settings) return refuse();
  ultrasound_parameters u;
  // The write reuses the record that was read, with the type and variant bytes that
  // read_ultrasound put in.
  if (!read_ultrasound(address, &u)) return refuse();
  set_field<uint32_t>(&u, ultrasound::word5, settings->word5);
  set_field<uint8_t>(&u, ultrasound::byte10, settings->byte10);
  set_field<uint8_t>(&u, ultrasound::byte23, settings->byte23_clear ? 0 : 1);
  set_field<uint32_t>(&u, ultrasound::word11, settings->word11);
  std::memcpy(reinterpret_cast<uint8_t*>(&u) + ultrasound::bytes26, settings->bytes26, sizeof(settings->bytes26));
  uint8_t bits = field_at<uint8_t>(&u, ultrasound::bits31);
  // Bits 5 to 7 keep what the device returned: 0xA5 with all five settings at 0 becomes 0xA0.
  for (unsigned i = 0; i < 5; ++i) set_bit(bits, i, settings->bits31[i]);
  set_field(&u, ultrasound::bits31, bits);
  set_field<uint8_t>(&u, ultrasound::byte55, settings->byte55);
  uint8_t ok = 0;
  mb_write_ultrasound_parameters(address, &u, &ok);
  return kv_result(ok);
}

uint8_t kv_erase_map(void) {
  if (kv_modem_identity_read()) return 0;
  return misc(kAtPort, protocol::misc::kEraseMap, nullptr, 0);
}

uint8_t kv_set_default_settings(uint8_t address) {
  if (kv_modem_identity_read()) return 0;
  // The command takes one argument byte, sent here as 0xFF.
  const uint8_t all = 0xFF;
  return misc(address, protocol::misc::kRadioProfile, &all, 1);
}

uint8_t kv_set_alarm_state(uint8_t address, const uint8_t* state) {
  if (kv_modem_identity_read()) return 0;
  if (!state) return refuse();
  // The caller must supply two readable bytes.
  return misc(address, protocol::misc::kAlarmState, state, 2);
}

uint8_t kv_set_update_position_command(void) {
  if (kv_modem_identity_read()) return 0;
  return misc(kAtPort, protocol::misc::kUpdateLocation, nullptr, 0);
}

// The caller must supply 14 readable bytes, which are passed on as they are. No identity read
// comes first, so the command goes out without that exchange.
uint8_t kv_send_distances_measurement_command(const uint8_t* command) {
  if (!command) return refuse();
  return misc(kAtPort, protocol::misc::kDistancesMeasurement, command, 14);
}

uint8_t kv_freeze_map(void) {
  if (kv_modem_identity_read()) return 0;
  return change_router([](router_params* r) {
    // The OR leaves the other 31 bits alone: 0x0001 becomes 0x8001. Both operands are 32 bits
    // wide, so set_field stores four bytes.
    set_field(r, router::flags, field_at<uint32_t>(r, router::flags) | router::freeze_map_bit);
  });
}

uint8_t kv_unfreeze_map(void) {
  if (kv_modem_identity_read()) return 0;
  return change_router([](router_params* r) {
    set_field(r, router::flags, field_at<uint32_t>(r, router::flags) & ~router::freeze_map_bit);
  });
}

uint8_t kv_beacons_to_axes(const uint8_t* beacons) {
  if (kv_modem_identity_read()) return 0;
  if (!beacons) return refuse();
  return change_router([beacons](router_params* r) {
    // Takes three bytes from the caller. This runs after change_router has cleared the first axes
    // byte, so the new value there is the one sent.
    std::memcpy(reinterpret_cast<uint8_t*>(r) + router::axes, beacons, 3);
  });
}

uint8_t kv_get_air_temperature(uint8_t* celsius) {
  router_params r;
  if (!kv_result(read_router(&r))) return 0;
  // Returns the lowest byte of the stored number. A temperature of -5 arrives as 251, which the
  // caller has to read as a signed byte.
  if (celsius) *celsius = field_at<uint8_t>(&r, router::air_temperature);
  return 1;
}

uint8_t kv_set_air_temperature(const int8_t* celsius) {
  if (!celsius) return refuse();
  // Widened before the capture because the type decides how much set_field writes: -5 must fill
  // four bytes as FB FF FF FF, not just the first.
  const int32_t value = *celsius;
  return change_router([value](router_params* r) { set_field(r, router::air_temperature, value); });
}

uint8_t kv_get_update_position_mode(kv_update_position_mode* mode) {
  router_params r;
  if (!kv_result(read_router(&r))) return 0;
  if (mode) {
    *mode = kv_update_position_mode{};
    mode->mode = field_at<uint8_t>(&r, router::update_position_mode);
  }
  return 1;
}

uint8_t kv_set_update_position_mode(const kv_update_position_mode* mode) {
  if (kv_modem_identity_read()) return 0;
  if (!mode) return refuse();
  // Kept as a single byte so that set_field changes only offset 45.
  const uint8_t value = mode->mode;
  return change_router([value](router_params* r) { set_field(r, router::update_position_mode, value); });
}

uint8_t kv_set_beacon_location(uint8_t address, const kv_beacon_location* location) {
  if (kv_modem_identity_read()) return 0;
  if (!location) return refuse();
  // No read comes first: the record starts from zeros, and only the location, the selector and the
  // write kind are filled in.
  ext_routed_device_params e{};
  set_field<int32_t>(&e, 0, location->x);
  set_field<int32_t>(&e, 4, location->y);
  set_field<int32_t>(&e, 8, location->z);
  set_field<uint8_t>(&e, ext_routed::selector, 0xFF);
  set_field<uint8_t>(&e, ext_routed::write_kind, ext_routed::kWriteLocation);
  return write_ext_routed(address, e);
}

uint8_t kv_set_beacons_distance(const kv_beacons_distance* distance) {
  if (kv_modem_identity_read()) return 0;
  if (!distance) return refuse();
  // Also built from zeros, with the addresses at offsets 0 and 2 and the distance at 4; the bytes
  // between stay zero.
  frozen_us_range f{};
  set_field<uint8_t>(&f, 0, distance->first_address);
  set_field<uint8_t>(&f, 2, distance->second_address);
  set_field<int32_t>(&f, 4, distance->distance);
  uint8_t ok = 0;
  mb_write_frozen_us_range(kAtPort, &f, &ok);
  return kv_result(ok);
}

uint8_t kv_get_rovik_height(uint8_t address, int32_t* height) {
  routed_device_params r;
  if (!kv_result(read_routed(address, 1, &r))) return 0;
  if (height) *height = field_at<int32_t>(&r, routed::height);
  return 1;
}

uint8_t kv_set_rovik_height(uint8_t address, const int32_t* height) {
  if (kv_modem_identity_read()) return 0;
  if (!height) return refuse();
  routed_device_params r;
  if (!read_routed(address, 1, &r)) return refuse();
  set_field(&r, routed::height, *height);
  return write_routed(address, 1, r);
}

uint8_t kv_get_beacon_height(uint8_t address, kv_beacon_height* height) {
  ext_routed_device_params e;
  if (!kv_result(read_ext_routed(address, &e))) return 0;
  // Sets the height alone; the selector in the caller's struct is left as it was.
  if (height) height->height = field_at<int32_t>(&e, ext_routed::height);
  return 1;
}

uint8_t kv_set_beacon_height(uint8_t address, const kv_beacon_height* height) {
  if (kv_modem_identity_read()) return 0;
  if (!height) return refuse();
  ext_routed_device_params e;
  if (!read_ext_routed(address, &e)) return refuse();
  set_field<int32_t>(&e, ext_routed::height, height->height);
  // Replaces whatever the read returned in this byte. kv_set_beacon_location sends kWriteLocation
  // in the same place, so the two writes differ here.
  set_field<uint8_t>(&e, ext_routed::write_kind, 0);
  set_field<uint8_t>(&e, ext_routed::selector, height->selector);
  return write_ext_routed(address, e);
}

uint8_t kv_get_realtime_player_settings(uint8_t address, kv_realtime_player_settings* settings) {
  routed_device_params r;
  if (!kv_result(read_routed(address, 1, &r))) return 0;
  if (settings) {
    kv_realtime_player_settings out{};
    out.enabled = field_at<uint8_t>(&r, routed::player_on);
    // Only the low five bits are reported, so a stored 37 (32 + 5) comes out as 5. The setter
    // applies the same mask.
    out.value_a = field_at<uint8_t>(&r, routed::value_a) & routed::kPlayerValueMask;
    out.value_b = field_at<uint8_t>(&r, routed::value_b) & routed::kPlayerValueMask;
    out.flag = flag(field_at<uint8_t>(&r, routed::player_flag));
    *settings = out;
  }
  return 1;
}

uint8_t kv_set_realtime_player_settings(uint8_t address, const kv_realtime_player_settings* settings) {
  if (kv_modem_identity_read()) return 0;
  if (!settings) return refuse();
  routed_device_params r;
  if (!read_routed(address, 1, &r)) return refuse();
  set_field<uint8_t>(&r, routed::player_on, settings->enabled);
  // Only bit 0 counts: 3 is stored as 1, and 2 as 0.
  set_field<uint8_t>(&r, routed::player_flag, settings->flag & 1);
  set_field<uint8_t>(&r, routed::byte26, 0);
  // Stored as 32-bit fields, so the upper three bytes of each are zeroed along with the new value.
  set_field<int32_t>(&r, routed::value_a, settings->value_a & routed::kPlayerValueMask);
  set_field<int32_t>(&r, routed::value_b, settings->value_b & routed::kPlayerValueMask);
  // Bytes 4, 26 and 35 go out as zero whatever was read; the remaining fields return unchanged.
  set_field<uint8_t>(&r, routed::byte4, 0);
  set_field<uint8_t>(&r, routed::byte35, 0);
  return write_routed(address, 1, r);
}

uint8_t kv_get_georeferencing_settings(kv_georeferencing_settings* settings) {
  routed_device_params r;
  if (!kv_result(read_routed(kAtPort, 1, &r))) return 0;
  if (settings) {
    settings->value_a = field_at<int32_t>(&r, routed::long16);
    settings->value_b = field_at<int32_t>(&r, routed::long20);
  }
  return 1;
}

uint8_t kv_set_georeferencing_settings(const kv_georeferencing_settings* settings) {
  if (kv_modem_identity_read()) return 0;
  if (!settings) return refuse();
  routed_device_params r;
  // The read and the write below use the same mode flag, 0, so the record goes back in the form in
  // which it came.
  if (!read_routed(kAtPort, 0, &r)) return refuse();
  set_field(&r, routed::long16, settings->value_a);
  set_field(&r, routed::long20, settings->value_b);
  return write_routed(kAtPort, 0, r);
}

}  // extern "C"
