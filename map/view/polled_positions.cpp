/*
 * Takes a polled pack of up to six device records and moves the map's items to the positions it
 * reports. apply_devices_coordinates_pack() first expires old submap points, then walks the
 * records, filtering each against the device list and the position rules before it becomes a
 * submap point or a position. For paired beacons pair_step() may place the record's point itself
 * or correct it first. Holds, marks and submap times live in one shared set of values, which the
 * small functions here read and change.
 */
#include "map/view/polled_positions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/util/mono_clock.h"
#include "map/engine/repaint_request.h"
#include "map/files/abs_calibration.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr uint8_t kStatusSleepingBit = 0x20;
constexpr uint8_t kStatusSubmapRecord = 0x40;
constexpr uint8_t kQualityMask = 0x7F;
constexpr uint8_t kNotCurrentMark = 0x80;
constexpr uint16_t kHeadingMask = 0x0FFF;
constexpr uint16_t kPackMarkBit = 0x8000;
constexpr uint8_t kStatusFailedBit = 0x01;
constexpr double kSlotsAgeSeconds = 5;
constexpr double kSubmapSilenceSeconds = 2;
constexpr int kExpiredSlots = 8;

}  // namespace

coordinates_pack_values& coordinates_pack_state() {
  static coordinates_pack_values values;
  return values;
}

// While the count is not 0, incoming packs are dropped and only a repaint is asked for.
// lower_coordinates_pack_hold() takes a positive count down by one per call; a negative count
// stays until it is set anew.
void hold_coordinates_packs(int32_t checks) { coordinates_pack_state().hold = checks; }

void lower_coordinates_pack_hold() {
  int32_t& hold = coordinates_pack_state().hold;
  if (hold > 0) --hold;
}

bool pack_mark_shown(int32_t address, double now) {
  if (address < 0 || address > 255) return false;
  // A time of 0 means the address has never been marked, so it is not taken for an old mark.
  const double t = coordinates_pack_state().pack_mark_time[size_t(address)];
  return t != 0 && now - t < kPackMarkSeconds;
}

size_t pack_payload_length(const devices_coordinates_pack& pack, size_t received) {
  // The payload is cut to the smallest of its declared length, the buffer and the bytes that
  // arrived. The comparison before the subtraction keeps a short packet from wrapping round to a
  // huge unsigned length.
  const size_t arrived = received > kPackPayloadOffset ? received - kPackPayloadOffset : 0;
  return std::min({size_t(pack.payload_length), kPackPayloadMax, arrived});
}

namespace {

// The pair step of one record: the heading it carries, and for a paired mobile beacon
// where the pair puts the record's point (and, for the newer family reported by a tarnex
// modem, its partner's). True when the record needs no update of its own.
struct pack_fix {
  float x, y, z;
  uint8_t status, quality;
  uint32_t flags;
  bool not_current;
};

bool pair_step(trobot_map_view& view, tdrawitem_ultrasound_beacon_calc& item, const map_device_state& dev,
               const device_coordinates& r, pack_fix& fix) {
  // The low 12 bits hold the heading in tenths of a degree: 0x8384 gives 0x384 = 900, so 90.0,
  // while its top bit is the separate pack mark.
  const float h = float(r.word16 & kHeadingMask) / 10.0f;
  item.heading_valid = item.heading_seen || item.has_heading();
  uint32_t bits = 0;
  std::memcpy(&bits, &h, sizeof bits);
  // output_angle receives the bit pattern of the float, not its value rounded to a whole number.
  item.output_angle = bits;
  if (dev.pairing_mode != 1) return false;
  const int32_t partner = dev.paired_address;
  item.set_heading(h, false);
  tdrawitem_ultrasound_beacon_calc* partner_item =
      partner >= 0 && partner <= 255 ? view.find_device_item_by_key(partner) : nullptr;
  if (partner_item) partner_item->set_heading(h, false);
  // The device names itself as its partner, so there is no second point to combine and the caller
  // places it as reported.
  if (int32_t(r.address) == partner) {
    item.set_heading(h, true);
    return false;
  }
  if (item.pair_drawn) {
    // Uses the points of both beacons as last reported: (1, 2) and (3, 2) put the item at (2, 2).
    // The update is made here, so true keeps the caller from overwriting it with the single point.
    float px = item.pack_position[0], py = item.pack_position[1];
    if (partner_item && !partner_item->position_hidden && !dev.tarnex_report) {
      px = (px + partner_item->pack_position[0]) / 2;
      py = (py + partner_item->pack_position[1]) / 2;
    }
    item.update_device_position(px, py, fix.z, fix.status, fix.quality, fix.flags, fix.not_current);
    return true;
  }
  if (!dev.new_gen || !dev.tarnex_report) return false;
  // Of the two beacons the higher address places both.
  if (int32_t(r.address) <= partner) return true;
  // The record's point is the middle of the pair, and the beacons lie half a base away, square to
  // the heading. For point (1, 1), base 0.4 and heading 0 they are (1, 1.2) and (1, 0.8); without
  // loc_against_center this beacon takes the second. The partner is updated here, this one by the
  // caller from the changed fix.
  const double half = dev.pair_base / 2, a = (double(h) + 90) * std::numbers::pi / 180;
  const float plus_x = float(fix.x + half * std::cos(a)), plus_y = float(fix.y + half * std::sin(a));
  const float minus_x = float(fix.x - half * std::cos(a)), minus_y = float(fix.y - half * std::sin(a));
  const bool own_minus = !dev.loc_against_center;
  if (tdrawitem_ultrasound_beacon_calc* other = view.get_or_create_device_item(partner, uint8_t(r.channel)))
    other->update_device_position(own_minus ? plus_x : minus_x, own_minus ? plus_y : minus_y, fix.z, fix.status,
                                  fix.quality, fix.flags, fix.not_current);
  fix.x = own_minus ? minus_x : plus_x;
  fix.y = own_minus ? minus_y : plus_y;
  return false;
}

}  // namespace

void apply_devices_coordinates_pack(trobot_map_view& view, const devices_coordinates_pack& pack, size_t received) {
  coordinates_pack_values& values = coordinates_pack_state();
  if (values.hold != 0) {
    request_map_repaint();
    return;
  }
  map_view_links& links = view.links();
  map_position_rules& rules = *links.positions;
  if (rules.coordinates_pack_blocked()) return;
  values.highlight = pack.status_bit0;

  const double now = mono_now();
  bool expire = false;
  for (const device_coordinates& r : pack.devices)
    if (r.address != 0 && (r.byte13 & kStatusSubmapRecord)) {
      expire = true;
      break;
    }
  // Old points are also cleared once no submap record has come for 2 seconds; otherwise they would
  // stay after such records stopped.
  if (!expire) expire = now - values.last_submap_record_time > kSubmapSilenceSeconds;

  for (const auto& item : view.device_items) {
    item->submap_slots_dirty = true;
    if (!expire) continue;
    if (now - item->last_pack_time > kSlotsAgeSeconds) {
      for (int slot = 0; slot < kExpiredSlots; ++slot) item->update_submap_position(0, 0, 0, 0, slot, 0);
      item->awaiting_first_poll = false;
    }
    map_device_state dev;
    if (links.devices->device_state(item->address(), dev)) item->is_rovik = dev.rovik;
  }

  const bool assistant = rules.map_build_assistant_visible();
  bool centre = false;
  // The index also serves as the submap slot, so empty records are skipped but the rest keep their
  // numbers.
  for (int i = 0; i < 6; ++i) {
    const device_coordinates& r = pack.devices[size_t(i)];
    if (r.address == 0) continue;
    const float x = float(r.x / 1000.0), y = float(r.y / 1000.0), z = float(r.z / 1000.0);
    tdrawitem_ultrasound_beacon_calc* item = view.get_or_create_device_item(r.address, uint8_t(r.channel));
    // Stored before the filters below, because pair_step() of the partner averages with it.
    if (item) item->pack_position[0] = x, item->pack_position[1] = y;
    map_device_state dev;
    if (!links.devices->device_state(r.address, dev)) continue;
    if (!dev.sleeping && !dev.identified) continue;

    bool not_current = false;
    if (dev.rovik) {
      not_current = (r.byte15 & kNotCurrentMark) && !dev.drives_robot;
      if (!not_current && rules.position_usable(-1)) abs_calibration().add_position_sample(r.address, x, y, z);
    } else {
      not_current = !rules.beacon_in_any_submap(r.address);
    }
    // The record reports sleep while the device list does not. It still updates the fail marks,
    // but its position is not used.
    const bool sleeping_report = (r.byte13 & kStatusSleepingBit) && !dev.sleeping;
    links.devices->set_fail_marks(r.address, !sleeping_report,
                                  dev.beacon || dev.rovik ? int(!(r.byte13 & kStatusFailedBit)) : -1);
    if (r.word16 & kPackMarkBit) values.pack_mark_time[r.address] = now;
    if (!dev.beacon && !dev.rovik) continue;
    if (!item || sleeping_report || item->external_position) continue;
    if (dev.rovik && !rules.position_usable(r.address)) continue;

    if (r.byte13 & kStatusSubmapRecord) {
      item->update_submap_position(x, y, z, r.value14, i, r.long18);
      // Slots 1 to 4 also fill three_points 0 to 3.
      if (i >= 1 && i <= 4) values.three_points[size_t(i - 1)] = {x, y, z, r.value14};
      item->last_pack_time = now;
      item->awaiting_first_poll = true;
      values.last_submap_record_time = now;
      continue;
    }
    // The flag number becomes a single bit, 5 giving 0x20; the remainder keeps the shift below the
    // width of the type.
    pack_fix fix{x, y, z, r.byte13, uint8_t(r.byte15 & kQualityMask), 1u << (uint32_t(r.flag14_7) % 32),
                  not_current};
    bool handled = pair_step(view, *item, dev, r, fix);
    // pair_step() has already run, so the headings are set, but the assistant holds back the
    // ordinary position update.
    if (assistant) {
      handled = true;
      item->position_hidden = false;
    }
    if (item->no_fix_yet) centre = true;
    if (!handled)
      item->update_device_position(fix.x, fix.y, fix.z, fix.status, fix.quality, fix.flags, fix.not_current);
    item->awaiting_first_poll = false;
  }
  // Centring waits until all the records are placed, so it happens once per pack at most.
  if (!assistant && centre) view.center_map_view_unless_frozen();

  if (const size_t length = pack_payload_length(pack, received); length != 0)
    links.outputs->user_payload(pack.payload, int32_t(length));
  request_map_repaint();
}

}  // namespace vz
