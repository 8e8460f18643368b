/*
 * Converts a submap to and from the record exchanged with the modem, and keeps the submap list in
 * step with what was sent, written or read. Outgoing data runs through pack_submap_for_write,
 * which settles a pending turn before pack_submap_params rounds the values into fixed-width
 * fields. Answers run through apply_submap_answer, where apply_submap_params undoes the same
 * scaling and reports what the list must react to. The pending flags on submaps and members are
 * the shared state: edits raise them, and finished writes and reads clear them.
 */
#include "map/data/submap_block.h"

#include <algorithm>
#include <cmath>

namespace vz {

namespace {

constexpr uint8_t kFrozenBit = 0x01;
constexpr uint8_t kOptionBits = 0x76;
// The two mode bits share a value but sit in different bytes: mode two in bytes0[1], mode one in
// bytes0[2].
constexpr uint8_t kModeTwoBit = 0x80;
constexpr uint8_t kModeOneBit = 0x80;
constexpr uint16_t kScaleBit = 0x80;
constexpr size_t kZonePoints = 8;
// At scale 2 the stored step is 2 cm, so rounding alone can move a point by 0.01 m. The tolerance
// lies just above that, so a zone read back unchanged does not count as different.
constexpr double kZoneTolerance = 0.011;

// A value of the block's 16-bit fields: rounded, and held at the ends of the range rather
// than wrapped to the other side.
int32_t to_i16(double v) {
  // NaN and infinity become 0 here, because std::clamp passes NaN through and converting it to an
  // integer is undefined.
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(std::round(v), -32768.0, 32767.0));
}

}  // namespace

void pack_submap_params(tsubmap& s, submap_params& r) {
  s.prepare_write();
  // With scale 2 a shift of 300 m is stored as 300 * 100 / 2 = 15000 and read back as 15000 * 2 /
  // 100 = 300. Unscaled, the field would end at 327.67 m.
  const double scale = s.coordinate_scale();
  const tsubmap_modem_bytes& m = s.modem_bytes;
  r.bytes0[0] = m.byte0;
  // The mask keeps stored option bits from overwriting the frozen and mode bits that share this
  // byte.
  r.bytes0[1] = uint8_t((s.frozen() ? kFrozenBit : 0) | (m.option_bits & kOptionBits) |
                        (s.limitation_distances_mode == 2 ? kModeTwoBit : 0));
  r.bytes0[2] = uint8_t((m.count_value & 0x7F) | (s.limitation_distances_mode == 1 ? kModeOneBit : 0));
  const auto members = s.members_to_bytes();
  std::copy(members.begin(), members.end(), r.bytes0 + 3);
  const auto extra = s.extra_beacons_to_bytes();
  std::copy(extra.begin(), extra.end(), r.bytes0 + 7);
  r.byte15 = uint8_t(s.settings.helper_beacon);
  r.value16 = to_i16(s.settings.x_shift * 100.0 / scale);
  r.value18 = to_i16(s.settings.y_shift * 100.0 / scale);
  r.value63 = to_i16(s.settings.z_shift * 100.0 / scale);
  r.angle = s.settings.rotation_centideg;
  std::copy(m.options.begin(), m.options.end(), r.bytes22);
  // The scale bit is worked out afresh from this write's scale. It must agree with the divisor
  // used for the shifts and points, or the reader restores them at half or double size.
  r.word26 = uint16_t((m.option_word & ~kScaleBit) | (scale > 1 ? kScaleBit : 0));
  // The block holds eight points; a longer zone sends its first eight.
  const size_t points = std::min(s.service_area.size(), kZonePoints);
  r.points_count = uint8_t(points);
  for (size_t k = 0; k < points; ++k) {
    r.points[k][0] = to_i16(s.service_area[k].x * 100.0 / scale);
    r.points[k][1] = to_i16(s.service_area[k].y * 100.0 / scale);
  }
  // Zone heights ignore the scale, here and on reading; only the shifts and the zone points use
  // it.
  r.value61 = to_i16(s.settings.zone_top * 100.0);
  r.value66 = to_i16(s.settings.zone_bottom * 100.0);
  const tquaternion& q = s.plane().quaternion;
  const double parts[4] = {q.w, q.x, q.y, q.z};
  for (size_t i = 0; i < 4; ++i) r.values68[i] = to_i16(parts[i] * 10000.0);
  r.byte65 = m.byte65;
  std::copy(m.bytes76.begin(), m.bytes76.end(), r.bytes76);
  r.byte79_out = s.not_used_for_tracking ? 1 : 0;
  if (r.extended) {
    r.value80 = to_i16(s.settings.roviks_height * 100.0);
    std::copy(m.further_beacons.begin(), m.further_beacons.end(), r.bytes82);
  }
}

submap_answer apply_submap_params(tsubmap& s, const submap_params& r, bool keep_position, bool keep_hand_set_zone) {
  submap_answer out;
  s.read_pending = false;
  const double scale = (r.word26 & kScaleBit) ? 2.0 : 1.0;
  tsubmap_modem_bytes& m = s.modem_bytes;
  m.byte0 = r.bytes0[0];
  m.option_bits = r.bytes0[1] & kOptionBits;
  m.count_value = r.bytes0[2] & 0x7F;
  s.set_frozen(r.bytes0[1] & kFrozenBit);
  // Mode 2 wins if both bits are set; neither bit gives 0.
  s.limitation_distances_mode = (r.bytes0[1] & kModeTwoBit) ? 2 : (r.bytes0[2] & kModeOneBit) ? 1 : 0;
  std::array<uint8_t, 4> members;
  std::copy(r.bytes0 + 3, r.bytes0 + 7, members.begin());
  s.set_members_from_bytes(members);
  std::array<uint8_t, 8> extra;
  std::copy(r.bytes0 + 7, r.bytes0 + 15, extra.begin());
  s.set_extra_beacons_from_bytes(extra);
  s.settings.helper_beacon = r.byte15;
  if (!keep_position) {
    s.settings.x_shift = float(r.value16 * scale / 100.0);
    s.settings.y_shift = float(r.value18 * scale / 100.0);
    s.settings.z_shift = float(r.value63 * scale / 100.0);
    s.settings.rotation_centideg = r.angle;
    // The order w, x, y, z must match the packing. Only the angles are stored, so the quaternion
    // is turned into roll, pitch and yaw first.
    tquaternion q = quaternion_make(r.values68[0] / 10000.0, r.values68[1] / 10000.0, r.values68[2] / 10000.0,
                                    r.values68[3] / 10000.0);
    quaternion_to_euler(q);
    s.settings.roll = q.roll;
    s.settings.pitch = q.pitch;
    s.settings.yaw = q.yaw;
  }
  std::copy(r.bytes22, r.bytes22 + 4, m.options.begin());
  m.option_word = uint16_t(r.word26 & ~kScaleBit);
  tvector_3d_array zone;
  // The limit keeps a points_count above eight from reading past the record's array.
  for (size_t k = 0; k < std::min<size_t>(r.points_count, kZonePoints); ++k)
    zone.push_back({r.points[k][0] * scale / 100.0, r.points[k][1] * scale / 100.0, 0});
  // A differing count settles the question at once and skips the loop, which would otherwise index
  // past the shorter zone.
  bool differs = zone.size() != s.service_area.size();
  for (size_t k = 0; !differs && k < zone.size(); ++k)
    differs = std::fabs(zone[k].x - s.service_area[k].x) > kZoneTolerance ||
              std::fabs(zone[k].y - s.service_area[k].y) > kZoneTolerance;
  if (keep_hand_set_zone && s.service_area_owner_user && differs) {
    out.zone_kept = true;
  } else {
    s.service_area = std::move(zone);
  }
  s.settings.zone_top = float(r.value61 / 100.0);
  s.settings.zone_bottom = float(r.value66 / 100.0);
  m.byte65 = r.byte65;
  std::copy(r.bytes76, r.bytes76 + 3, m.bytes76.begin());
  const bool not_used = r.byte79_in & 1;
  if (not_used != s.not_used_for_tracking) {
    s.not_used_for_tracking = not_used;
    out.tracking_changed = true;
  }
  if (r.extended) {
    s.settings.roviks_height = float(r.value80 / 100.0);
    std::copy(r.bytes82, r.bytes82 + 8, m.further_beacons.begin());
  }
  return out;
}

void submap_command_sent(tsubmaps_list& list, uint8_t command, uint8_t number, double now_days) {
  // The manual update number must be stored before the early return, which also catches command 3.
  if (command == 3) list.manual_update_submap = number;
  if (command > 1) return;
  list.snapshot_due = true;
  if (command == 0) {
    list.add_command_time = now_days;
    list.add_command_sent = true;
  }
}

void remove_dropped_submap(tsubmaps_list& list, int32_t number) {
  tsubmap* s = list.find_submap(number);
  if (!s) return;
  // Deselecting comes first, so the selection does not still point at the submap when it is
  // removed.
  if (list.selected() == s) list.select_submap(nullptr);
  list.remove_submap(s);
}

uint8_t submap_state_bits(const tsubmaps_list& list, int32_t number) {
  const tsubmap* s = list.find_submap(number);
  return s ? uint8_t((s->not_used_for_tracking ? 1 : 0) | (s->sleeping ? 2 : 0)) : 0;
}

void set_submap_state_bits(tsubmaps_list& list, int32_t number, uint8_t bits) {
  if (tsubmap* s = list.find_submap(number)) {
    s->not_used_for_tracking = bits & 1;
    s->sleeping = bits & 2;
  }
}

std::vector<uint8_t> submap_written(tsubmaps_list& list, int32_t number) {
  std::vector<uint8_t> reread;
  tsubmap* s = list.find_submap(number);
  if (!s) return reread;
  s->write_pending = false;
  s->position_edited = false;
  // Both edit flags are cleared for any listed submap; only the number last sent with command 3
  // yields addresses.
  if (number != list.manual_update_submap) return reread;
  for (const tsubmap_member& m : s->members()) reread.push_back(m.address);
  return reread;
}

void take_member_height(tsubmaps_list& list, int32_t number, uint8_t address, double height_m) {
  // The request counts as answered even if the height is then refused, so this stays ahead of the
  // checks.
  list.clear_height_read_request(number, address);
  tsubmap* s = list.find_submap(number);
  tsubmap_member* m = s && !s->locked() ? s->find_beacon(address) : nullptr;
  if (!m || m->height_write_pending || !std::isfinite(height_m)) return;
  m->position.z = height_m;
  m->height_source = 1;
}

void set_selected_member_height(tsubmaps_list& list, int32_t address, double metres, double now_days) {
  tsubmap* s = list.selected();
  // The range test precedes the cast, since 256 would otherwise wrap to address 0.
  tsubmap_member* m = s && address >= 0 && address < 256 ? s->find_beacon(uint8_t(address)) : nullptr;
  if (!m || !std::isfinite(metres)) return;
  const bool differs = m->position.z != metres;
  // The difference must be taken before the old height is overwritten. An unchanged height still
  // cancels a waiting read but starts no write.
  list.height_edit_delta = metres - m->position.z;
  m->position.z = metres;
  m->height_read_pending = false;
  if (!differs) return;
  m->height_write_pending = true;
  m->height_source = 0;
  list.height_edit_time = now_days;
}

void mark_all_member_heights_for_write(tsubmaps_list& list) {
  for (int32_t i = 0; i < list.count(); ++i) {
    tsubmap* s = list.at(i);
    for (const tsubmap_member& m : s->members()) s->find_beacon(m.address)->height_write_pending = true;
  }
}

bool pack_submap_for_write(tsubmaps_list& list, uint8_t number, submap_params& record) {
  tsubmap* s = list.find_submap(number);
  if (!s) return false;
  // This must precede packing: it moves the saved shift and turn into the service area, whose
  // points are then copied into the record.
  if (s == list.current_submap()) list.apply_pending_rotation();
  pack_submap_params(*s, record);
  if (s->frozen()) s->mark_frozen_distances_for_write();
  return true;
}

std::optional<submap_answer> apply_submap_answer(tsubmaps_list& list, const submap_params& record,
                                                 bool keep_hand_set_zone) {
  tsubmap* s = list.find_submap(record.number);
  if (!s) return std::nullopt;
  const submap_answer a = apply_submap_params(*s, record, list.pending_move.pending(), keep_hand_set_zone);
  if (a.tracking_changed) list.request_read_all(false);
  list.fit_service_tops();
  return a;
}

}  // namespace vz
