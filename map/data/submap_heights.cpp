// Member heights, frozen distances and calibration pairs of the submaps: every beacon is
// told its position and height in each of its submaps; a height edit is written, confirmed
// by the device and carried to the same beacon in its other submaps; a frozen submap's
// member distances go to the modem one pair per request; the member pairs are the pairs
// the modem's self-calibration measures. GUI thread only.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/util/colors.h"
#include "base/util/text_format.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The service zone's top counts as moved when it differs from the stored one by more than 5 cm.
constexpr double kTopMovedM = 0.05;
// Counted from height_edit_time: a height confirmed 10 s or more after the edit is not carried to
// the beacon's other submaps.
constexpr double kCarryOverS = 10.0;
constexpr double kCalibrationHoldS = 5.0;
constexpr double kCalibrationShownS = 100500.0;
constexpr double kMessageS = 5.0;
constexpr uint32_t kPairCheckColour = 0x1158B8;

// Rounds to the nearest millimetre, so 1.2346 m gives 1235. NaN and infinities become 0, and the
// clamp keeps the conversion to int32_t defined for huge values.
int32_t to_mm(double metres) {
  if (!std::isfinite(metres)) return 0;
  const double mm = std::round(metres * 1000);
  return int32_t(std::clamp(mm, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Fills with zeros on the left to three digits: 7 becomes "007" and 123 stays "123".
std::string pad3(uint8_t address) {
  std::string s = std::to_string(address);
  return std::string(3 - std::min<size_t>(3, s.size()), '0') + s;
}

// Alone the list writes nothing and knows no device.
class no_devices : public submap_devices {
 public:
  ext_device_facts ext_device(uint8_t) override { return {}; }
  bool ext_params_write_queued(uint8_t) override { return false; }
  bool ext_params_read_queued(uint8_t) override { return false; }
  bool write_ext_params(const tsubmap_ext_params&) override { return false; }
  void read_ext_params(uint8_t, uint8_t) override {}
  bool write_frozen_distance(uint8_t, uint8_t, int32_t, uint8_t) override { return false; }
  bool modem_hw27() override { return false; }
  void apply_map_changes() override {}
  int32_t frequency_khz(uint8_t) override { return -1; }
  bool send_submap_command(uint8_t, uint8_t) override { return false; }
  void write_devices_submaps_mask() override {}
  void write_router_params() override {}
  void set_power_state(uint8_t, uint8_t) override {}
};

}  // namespace

// Falls back to one shared no_devices object, so callers can use the result without checking
// whether a device set is plugged.
submap_devices& tsubmaps_list::devices() const {
  static no_devices none;
  return devices_ ? *devices_ : none;
}

// ---- calibration pairs ----

void tsubmap::rebuild_calibration_pairs() {
  // Each unordered pair is listed once, in member order: members 0, 1 and 2 give 0-1, 0-2 and 1-2.
  // Below two members or above kMaxSubmapMembers the list stays empty, which also sends the chosen
  // index back to 0.
  pairs_.clear();
  const size_t n = members_.size();
  if (n >= 2 && n <= kMaxSubmapMembers)
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j)
        pairs_.push_back({uint8_t(i), uint8_t(j), members_[i].address, members_[j].address});
  // Two members have one pair; with more the chosen pair stays while it still exists.
  if (n < 3 || calibration_pair_index < 0 || calibration_pair_index >= int32_t(pairs_.size()))
    calibration_pair_index = 0;
}

// Gives the place in members_ of the chosen pair's first (which = 0) or second (which = 1) beacon.
// Two members are the pair themselves, so pairs_ is not consulted. The fallback 0 is a usable
// index only while there are members, which is why callers check for at least two first.
int32_t tsubmap::pair_member_index(int32_t which) const {
  const int32_t n = int32_t(members_.size());
  if (n < 2 || which < 0 || which > 1) return 0;
  if (n == 2) return which;
  if (calibration_pair_index < 0 || calibration_pair_index >= int32_t(pairs_.size())) return 0;
  const tsubmap_pair& p = pairs_[size_t(calibration_pair_index)];
  const int32_t index = which == 0 ? p.first_index : p.second_index;
  return index < n ? index : 0;
}

// Packs the table's state of the chosen pair into kCalPair bits. A beacon without a row in the
// table gives 0, the same result as a pair with no flag set.
uint8_t tsubmap::calibration_pair_flags(const range_matrix& table) const {
  if (members_.size() < 2) return 0;
  const uint8_t a = members_[size_t(pair_member_index(0))].address;
  const uint8_t b = members_[size_t(pair_member_index(1))].address;
  const int row = table.find_row(a, 0), column = table.find_row(b, 0);
  if (row < 0 || column < 0) return 0;
  const range_pair_state p = table.pair_state(row, column);
  return uint8_t((p.use ? kCalPairUse : 0) | (p.cleared ? kCalPairCleared : 0) | (p.frozen ? kCalPairFrozen : 0) |
                 (p.asymmetric ? kCalPairAsymmetric : 0));
}

// Rebuilds the pairs before captioning them, so a caption's position in the list equals the index
// kept in calibration_pair_index. Beacons 5 and 12 are shown as "n005, n012".
void tsubmap::refresh_pair_captions() {
  if (!owner_ || !owner_->links().devices_exist()) return;
  rebuild_calibration_pairs();
  std::vector<std::string> captions;
  for (const tsubmap_pair& p : pairs_) captions.push_back("n" + pad3(p.first_address) + ", n" + pad3(p.second_address));
  owner_->links().calibration_pair_captions(captions);
}

// Compares a coefficient with the previous one. A repeated value posts the plain coefficient if a
// message is pending and otherwise empties the message slot; a new value sets calibration_ratio
// and reports the distance before and after. With a previous coefficient of 1.00, a new one of
// 1.02 and a table distance of 10 m, the ratio is 1.02 and the measured distance shown is 10.2 m.
void tsubmap::self_calibration_message(double coefficient) {
  if (!std::isfinite(coefficient) || !owner_) return;
  submaps_links& l = owner_->links();
  if (l.startup_read_first() && !(coefficient > 0)) return;
  // Reset before the remaining checks, so a ratio from an earlier result does not outlive a
  // repeated coefficient.
  calibration_ratio = 1;
  if (id_ < 0 || id_ > 254 || members_.size() < 2) return;
  const std::string in_submap = " in submap " + std::to_string(id_);
  if (coefficient == last_calibration_coefficient) {
    if (calibration_message_pending)
      l.post_message(submap_message_slot::self_calibration, id_,
                     "Self calibration coefficient" + in_submap + ": " + float_to_text(coefficient, 3, false),
                     10, kColourBlue);
    else
      l.post_message(submap_message_slot::self_calibration, id_, "", 0, 0);
  } else {
    // A first result (nothing to compare with) keeps the ratio at 1.
    if (last_calibration_coefficient != 0) calibration_ratio = coefficient / last_calibration_coefficient;
    // Times here are in days, so the 5 seconds are divided by the seconds of a day before they are
    // added.
    calibration_message_time = l.now_days() + kCalibrationHoldS / kSecondsPerDay;
    const uint8_t a = members_[size_t(pair_member_index(0))].address;
    const uint8_t b = members_[size_t(pair_member_index(1))].address;
    const double r = main_range_matrix().distance_between(a, b);
    // A negative distance from the table gives no message, but the ratio and the coefficient are
    // still kept.
    if (r >= 0)
      l.post_message(submap_message_slot::self_calibration, id_,
                     "Calibration updated" + in_submap + ". Measured distance " +
                         float_to_text(r * calibration_ratio, 3, false) + " m, reference distance " +
                         float_to_text(r, 3, false) + " m, coef. " + float_to_text(coefficient, 3, false),
                     kCalibrationShownS, kColourBlue);
  }
  // Stored last, because the comparison and the ratio above need the previous coefficient.
  last_calibration_coefficient = coefficient;
  calibration_message_pending = false;
}

void tsubmaps_list::self_calibration_result(int32_t id, double coefficient) {
  if (tsubmap* s = find_submap(id)) s->self_calibration_message(coefficient);
}

// ---- heights ----

bool tsubmap::fit_service_top_to_beacons() {
  // Sets the zone's top to the highest member. The search starts at 0, so members below zero leave
  // the top at 0. The new top is stored even when the result is false: a top of 2.00 m and a
  // highest beacon at 2.03 m store 2.03 and return false, as 3 cm is under the limit.
  if (thickness_mode == 1 || !beacons_on_top) return false;
  double top = 0;
  for (const tsubmap_member& m : members_) top = std::max(top, m.position.z);
  const bool moved = std::fabs(top - settings.zone_top) > kTopMovedM;
  settings.zone_top = float(top);
  return moved;
}

// Handles submaps until one top has moved, applies the map changes and stops; later submaps wait
// for the next call. A submap with a member height still to be read is passed over, since its
// heights may be about to change.
bool tsubmaps_list::fit_service_tops() {
  for (const auto& s : submaps_) {
    const auto& ms = s->members();
    if (std::any_of(ms.begin(), ms.end(), [](const tsubmap_member& m) { return m.height_read_pending; })) continue;
    if (s->fit_service_top_to_beacons()) {
      devices().apply_map_changes();
      return true;
    }
  }
  return false;
}

bool tsubmaps_list::height_writes_pending() const {
  return std::any_of(submaps_.begin(), submaps_.end(), [](const auto& s) {
    const auto& ms = s->members();
    return s->helper_height_pending ||
           std::any_of(ms.begin(), ms.end(), [](const tsubmap_member& m) { return m.height_write_pending; });
  });
}

// Builds one parameter record from the beacon's place on the map and its local place in this
// submap, and hands it to the device list. The pending flags are not touched here: they fall in
// confirm_member_height, so a refused write is tried again on a later pass.
bool tsubmap::write_member_ext_params(uint8_t address, const tvector_3d& position, bool with_position) {
  if (!owner_) return false;
  submaps_links& l = owner_->links();
  submap_devices& devices = owner_->devices();
  // One write per device at a time: the newest height goes out once the last one ran.
  if (devices.ext_params_write_queued(address)) return false;
  const submap_devices::ext_device_facts f = devices.ext_device(address);
  tsubmap_ext_params b;
  b.address = address;
  b.submap = uint8_t(id_);
  tvector_3d device;
  if (l.map_position(address, device)) b.device_mm = {to_mm(device.x), to_mm(device.y), to_mm(device.z)};
  // For a write with position, the place given by the loaded map replaces the one the map view
  // reported just above.
  if (with_position && f.in_loaded_map)
    b.device_mm = {to_mm(f.loaded_position.x), to_mm(f.loaded_position.y), to_mm(f.loaded_position.z)};
  b.member_mm = {to_mm(position.x), to_mm(position.y), to_mm(position.z)};
  if (with_position) b.flags |= tsubmap_ext_params::kExtWithPosition;
  if (f.nailed) b.flags |= tsubmap_ext_params::kExtNailed;
  // The settings travel only with the asleep flag; for other devices the record keeps its default
  // settings.
  if (f.asleep_or_inactive) {
    b.flags |= tsubmap_ext_params::kExtAsleep;
    b.settings = f.settings;
  }
  return devices.write_ext_params(b);
}

// Meant to be called repeatedly: each pass offers all pending heights again, and a device whose
// write or read is still queued is skipped, so requests do not pile up.
void tsubmaps_list::write_member_heights() {
  const double now = links_->now_days();
  for (const auto& sp : submaps_) {
    tsubmap& s = *sp;
    // Only 1 to 254 name a helper beacon here; other values are passed over.
    const int32_t helper = s.settings.helper_beacon;
    if (helper > 0 && helper < 255 && s.helper_height_pending) {
      // A helper beacon outside the members is told where the map shows it.
      tvector_3d where;
      if (const tsubmap_member* m = s.find_beacon(uint8_t(helper)))
        where = m->position;
      else
        links_->map_position(uint8_t(helper), where);
      s.write_member_ext_params(uint8_t(helper), where, true);
    }
    // Member heights are held back until the clock has passed member_write_time. The helper's
    // write above and the reads below do not wait for it.
    if (member_write_time < now)
      for (const tsubmap_member& m : s.members())
        if (m.height_write_pending) s.write_member_ext_params(m.address, m.position, m.with_position);
    for (const tsubmap_member& m : s.members())
      if (m.height_read_pending && !devices().ext_params_read_queued(m.address))
        devices().read_ext_params(m.address, uint8_t(s.id()));
  }
}

// Clears the pending flags once a height write is confirmed. If the write was pending and the
// operator's edit is less than 10 s old, the height is carried to the same beacon in its other
// submaps.
void tsubmaps_list::confirm_member_height(int32_t id, uint8_t address) {
  tsubmap* s = find_submap(id);
  if (!s) return;
  // Done before the member lookup, because a helper beacon need not be a member and the function
  // would return without clearing its flag.
  if (address != 0 && s->settings.helper_beacon == address) s->helper_height_pending = false;
  tsubmap_member* m = s->find_beacon(address);
  if (!m) return;
  const bool was_pending = m->height_write_pending;
  m->height_write_pending = false;
  if (!was_pending || links_->loading_wizard_shown() || height_edit_time == 0) return;
  if ((links_->now_days() - height_edit_time) * kSecondsPerDay >= kCarryOverS) return;
  // Cleared before the other submaps are marked, so that the confirmations of their own writes do
  // not carry the height round again.
  height_edit_time = 0;
  // The operator edited this beacon's height a moment ago: its other submaps follow.
  const bool reread = devices().modem_hw27();
  for (const auto& op : submaps_) {
    tsubmap& o = *op;
    tsubmap_member* om = &o == s ? nullptr : o.find_beacon(address);
    if (!om) continue;
    // With this modem the other submaps' heights are read back from the device; otherwise they are
    // calculated here and written.
    if (reread) {
      om->height_read_pending = true;
    } else {
      om->height_write_pending = true;
      // Goes through the map height: the local height plus this submap's shift, less the other's.
      // A height of 1.5 m with shifts of 0.5 m here and 0.2 m there becomes 1.8 m.
      om->position.z = m->position.z + s->settings.z_shift - o.settings.z_shift;
      om->height_source = m->height_source;
    }
    links_->post_message(
        submap_message_slot::beacon, address,
        "Changed height of beacon n" + std::to_string(address) + " in submap " + std::to_string(o.id()),
        kMessageS, kColourBlue);
  }
}

void tsubmaps_list::clear_height_read_request(int32_t id, uint8_t address) {
  tsubmap* s = find_submap(id);
  if (tsubmap_member* m = s ? s->find_beacon(address) : nullptr) m->height_read_pending = false;
}

// Two beacons cannot be closer than the difference of their heights. Heights of 2.5 m and 0.5 m
// differ by 2000 mm, so a measured 1.8 m posts the warning. A measurement with rx below tx is
// ignored, so a pair measured both ways is checked one way only.
void tsubmaps_list::check_pair_heights(uint8_t rx, uint8_t tx, double distance_m) {
  if (rx < tx || !std::isfinite(distance_m)) return;
  if (links_->device(rx).rovik || links_->device(tx).rovik) return;
  for (const auto& s : submaps_) {
    if (s->frozen()) continue;
    const tsubmap_member* a = s->find_beacon(rx);
    const tsubmap_member* b = s->find_beacon(tx);
    if (!a || !b) continue;
    // Subtracted in 64 bits, since the difference of two clamped int32_t values can exceed 32
    // bits.
    const int64_t difference = std::llabs(int64_t(to_mm(a->position.z)) - to_mm(b->position.z));
    if (std::llround(distance_m * 1000) < difference)
      links_->post_message(submap_message_slot::pair_check, 0,
                           "Measured distance between n" + std::to_string(tx) + " and n" + std::to_string(rx) +
                               " is less than their heights difference. Check beacons heights.",
                           kMessageS, kPairCheckColour);
    // The first unfrozen submap holding both beacons decides, whether or not it gave a warning.
    return;
  }
}

// ---- frozen distances ----

void tsubmap::snapshot_frozen_distances(const range_matrix& table) {
  // Every member gets a full row including itself at distance 0, replacing any earlier row
  // together with its pending marks.
  for (tsubmap_member& m : members_) {
    std::vector<tsubmap_distance> items;
    for (const tsubmap_member& o : members_)
      items.push_back({.other = o.address,
                       .distance_mm = o.address == m.address ? 0 : to_mm(table.distance_between(m.address, o.address))});
    m.frozen_distances = std::move(items);
  }
}

// Marks both directions of each pair, so three members with full rows make six writes. The first
// goes out at once, the others one by one through write_next_frozen_distance. The result tells
// whether anything was marked, not whether the write was accepted.
bool tsubmap::mark_frozen_distances_for_write() {
  bool any = false;
  for (tsubmap_member& m : members_)
    for (tsubmap_distance& d : m.frozen_distances)
      if (d.other != m.address) d.pending = any = true;
  write_next_frozen_distance();
  return any;
}

bool tsubmap::write_next_frozen_distance() {
  for (tsubmap_member& m : members_)
    for (tsubmap_distance& d : m.frozen_distances) {
      if (!d.pending || d.other == 0 || d.other == m.address) continue;
      // A refused write returns with the mark still set, so the next call starts with the same
      // pair.
      if (!owner_ || !owner_->devices().write_frozen_distance(d.other, m.address, d.distance_mm, uint8_t(id_)))
        return false;
      d.pending = false;
      return true;
    }
  return false;
}

// Only notes which submap has to continue; the next pair is sent by frozen_distance_step.
void tsubmaps_list::frozen_distance_written() { pending_distance_submap = selected_ ? selected_->id() : -1; }

void tsubmaps_list::frozen_distance_step() {
  if (pending_distance_submap < 0) return;
  tsubmap* s = find_submap(pending_distance_submap);
  // Cleared before the write, so one notification sends at most one pair and the following pair
  // needs another.
  pending_distance_submap = -1;
  if (s) s->write_next_frozen_distance();
}

// Looks at each pair in both orders, and one bad entry is enough to clear pairs_known. A submap
// with fewer than two members counts as known.
void tsubmap::check_pairs_known(const range_matrix& table) {
  pairs_known = true;
  for (const tsubmap_member& a : members_)
    for (const tsubmap_member& b : members_)
      if (a.address != b.address && table.pair_bad(a.address, b.address)) pairs_known = false;
  next_move_check = 0;
  moved = false;
}

// Frozen submaps keep their moved flag as it is: the check of their members' movement has
// no start condition yet.
void tsubmaps_list::submap_check_tick(const range_matrix& table) {
  for (const auto& s : submaps_)
    if (!s->frozen()) s->check_pairs_known(table);
}

// Joins the known frequencies in member order and leaves out beacons without one: 19, unknown and
// 25 give "19-25".
std::string tsubmap::frequencies_text() const {
  std::string out;
  for (const tsubmap_member& m : members_) {
    const int32_t khz = owner_ ? owner_->devices().frequency_khz(m.address) : -1;
    if (khz < 0) continue;
    if (!out.empty()) out += "-";
    out += std::to_string(khz);
  }
  return out;
}

}  // namespace vz
