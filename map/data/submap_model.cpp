/*
 * Keeps the submaps with their members, nearby submaps and extra beacons, and answers queries
 * about them. The list owns the submaps and hands out plain pointers, which survive sorting but
 * not removal or clearing. Adding or removing a member ends in members_changed, which keeps the
 * calibration pairs in step and then tells the program. The list's settings getters and setters
 * work on the selected submap, with defaults when there is none. Devices, map positions and
 * messages are reached through submaps_links, and pending flags mark what is still to be exchanged
 * with the modem.
 */
#include "map/data/submap_model.h"

#include <algorithm>
#include <cmath>

#include "base/util/date_time.h"
#include "map/editors/map_edit_mode.h"

namespace vz {

namespace {

// Alone the list has no devices and tells nobody.
class no_links : public submaps_links {
 public:
  void selection_changed(tsubmap*) override {}
  void lock_submap_rows() override {}
  void members_changed() override {}
  void save_state_snapshot() override {}
  void scroll_tabs(int32_t) override {}
  bool devices_exist() override { return false; }
  device_facts device(uint8_t) override { return {}; }
  int32_t selected_device() override { return -1; }
  bool selected_is_rovik() override { return false; }
  int32_t selected_rovik_submap() override { return -1; }
  int32_t interface_mode() override { return 0; }
  bool device_shown(uint8_t) override { return true; }
  double now_days() override { return now_local_days(); }
  bool map_position(uint8_t, tvector_3d&) override { return false; }
  void heights_message(const std::string&) override {}
};

// Built on first use, so a list that is itself a static object can take it in its constructor.
no_links& neutral_links() {
  static no_links l;
  return l;
}

constexpr double kSecondsPerDay = 86400.0;
// A submap that appears less than this long after add_command_time is selected by add_submap.
constexpr double kAddSelectsWithinS = 2.0;
// A shift or zone corner farther from zero than this makes coordinate_scale return 2.
constexpr double kLargeCoordinateM = 270.0;
constexpr double kDefaultMaxDistanceM = 30.0;
constexpr double kMinHeightShiftM = 0.001;
constexpr double kMaxAutoDistanceM = 120.0;

// Removes the first match and keeps the order of the rest; false means the value was not there.
template <class T>
bool erase_value(std::vector<T>& v, T value) {
  auto it = std::find(v.begin(), v.end(), value);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

}  // namespace

// ---- tsubmap ----

tsubmap::tsubmap(tsubmaps_list* owner, int32_t id, bool write_pending) : write_pending(write_pending), owner_(owner), id_(id) {
  settings.max_range = 30;
}

// The pointer leads into the member vector, so adding or removing members can make it invalid.
tsubmap_member* tsubmap::find_beacon(uint8_t address) {
  for (auto& m : members_)
    if (m.address == address) return &m;
  return nullptr;
}

const tsubmap_member* tsubmap::find_beacon(uint8_t address) const {
  return const_cast<tsubmap*>(this)->find_beacon(address);
}

// The pairs are rebuilt first, so whoever is told of the change already finds pairs that fit the
// members.
void tsubmap::members_changed() {
  rebuild_calibration_pairs();
  if (owner_) owner_->links().members_changed();
}

// An address that is already a member has its entry reset to defaults, losing its position and
// pending flags; callers that want to keep them test has_beacon first. With the submap full, a new
// address is dropped without notice.
void tsubmap::add_beacon(uint8_t address) {
  tsubmap_member* m = find_beacon(address);
  if (!m) {
    if (members_.size() >= kMaxSubmapMembers) return;
    m = &members_.emplace_back();
  }
  *m = tsubmap_member{};
  m->address = address;
  members_changed();
}

void tsubmap::remove_beacon(uint8_t address) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const tsubmap_member& m) { return m.address == address; });
  if (it == members_.end()) return;
  members_.erase(it);
  members_changed();
}

void tsubmap::clear_beacons() {
  members_.clear();
  members_changed();
}

// Moves every member by dz metres and marks its height for writing: 0.5 takes a beacon from 1.2 m
// to 1.7 m. Shifts under 1 mm and non-finite ones are ignored, so they cause no device writes.
void tsubmap::shift_member_heights(double dz) {
  if (!std::isfinite(dz) || std::fabs(dz) < kMinHeightShiftM) return;
  // A map being loaded sets the heights the file gives.
  if (owner_ && owner_->links().loading_wizard_shown()) return;
  for (auto& m : members_) {
    m.position.z += dz;
    m.height_write_pending = true;
  }
  // A frozen map suppresses only the message; the heights have been changed and marked all the
  // same.
  if (owner_ && !owner_->map_frozen())
    owner_->links().heights_message("Changed heights of beacons in submap " + std::to_string(id_));
}

bool tsubmap::is_nearby_submap(uint8_t id) const {
  return std::find(nearby_.begin(), nearby_.end(), id) != nearby_.end();
}

// A number that is already listed counts as success even when the list is full; false means there
// was no room.
bool tsubmap::add_nearby(uint8_t id) {
  if (is_nearby_submap(id)) return true;
  if (nearby_.size() >= kMaxNearbySubmaps) return false;
  nearby_.push_back(id);
  return true;
}

bool tsubmap::remove_nearby(uint8_t id) { return erase_value(nearby_, id); }

bool tsubmap::has_extra_beacon(uint8_t address) const {
  return std::find(extra_beacons_.begin(), extra_beacons_.end(), address) != extra_beacons_.end();
}

bool tsubmap::add_extra_beacon(uint8_t address) {
  // Address 0 is refused because it marks an empty slot in the byte form.
  if (address == 0 || has_extra_beacon(address) || extra_beacons_.size() >= kMaxExtraBeacons) return false;
  extra_beacons_.push_back(address);
  std::sort(extra_beacons_.begin(), extra_beacons_.end());
  return true;
}

bool tsubmap::remove_extra_beacon(uint8_t address) { return erase_value(extra_beacons_, address); }

// Unused slots stay 0. Only the first four members fit.
std::array<uint8_t, 4> tsubmap::members_to_bytes() const {
  std::array<uint8_t, 4> out{};
  for (size_t i = 0; i < members_.size() && i < out.size(); ++i) out[i] = members_[i].address;
  return out;
}

// Brings the members in line with the bytes while keeping the entries of those that stay. Members
// 5, 7, 9 with bytes 7, 9, 11, 0 lose 5, keep 7 and 9 with their positions, and gain 11 at the
// end. The order therefore follows the existing members, not the bytes.
void tsubmap::set_members_from_bytes(const std::array<uint8_t, 4>& bytes) {
  std::vector<uint8_t> gone;
  for (const auto& m : members_)
    if (std::find(bytes.begin(), bytes.end(), m.address) == bytes.end()) gone.push_back(m.address);
  // The addresses were collected beforehand because remove_beacon alters the vector that the loop
  // above walks through.
  for (uint8_t a : gone) remove_beacon(a);
  for (uint8_t a : bytes)
    if (a != 0 && !has_beacon(a)) add_beacon(a);
  // Reports a change even if the bytes matched the members already.
  members_changed();
}

std::array<uint8_t, 8> tsubmap::nearby_to_bytes() const {
  std::array<uint8_t, 8> out;
  // Free slots hold kNoSubmap rather than 0, since 0 is a valid submap number.
  out.fill(kNoSubmap);
  std::copy_n(nearby_.begin(), std::min(nearby_.size(), out.size()), out.begin());
  return out;
}

// The modem keeps the nearby numbers packed at the front.
void tsubmap::set_nearby_from_bytes(const std::array<uint8_t, 8>& bytes) {
  // Counts the used slots and takes that many from the front, which gives the right numbers only
  // as long as there are no gaps between them.
  const auto n = std::count_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != kNoSubmap; });
  nearby_.assign(bytes.begin(), bytes.begin() + n);
}

std::array<uint8_t, 8> tsubmap::extra_beacons_to_bytes() const {
  std::array<uint8_t, 8> out{};
  std::copy_n(extra_beacons_.begin(), std::min(extra_beacons_.size(), out.size()), out.begin());
  return out;
}

void tsubmap::set_extra_beacons_from_bytes(const std::array<uint8_t, 8>& bytes) {
  // The stored list is replaced, not merged; zeros are empty slots and are skipped.
  extra_beacons_.clear();
  for (uint8_t b : bytes)
    if (b != 0) extra_beacons_.push_back(b);
  std::sort(extra_beacons_.begin(), extra_beacons_.end());
}

// Brings the submap into the state that is to be written. The mode has to be settled before
// auto_maximum_distance, which calculates only in mode 2; an area of three or more corners forces
// that mode.
void tsubmap::prepare_write() {
  if (limitation_distances_mode != 2 && service_area.size() > 2) limitation_distances_mode = 2;
  if (owner_) owner_->links().lock_submap_rows();
  auto_maximum_distance();
}

// The farthest 3D distance from a member to a corner of the service zone. Members without a map
// position are skipped, and 0 means that nothing could be measured.
double tsubmap::max_service_distance() const {
  double best = 0;
  if (!owner_) return best;
  // The zone's corners out of the plane at both heights of the tracking range.
  const double z = settings.z_shift;
  const double heights[] = {z + settings.zone_bottom, z + settings.zone_top};
  // The constness is cast away because plane() refreshes the stored shift and quaternion before
  // returning them.
  taffine_transform_submap_plane& p = const_cast<tsubmap*>(this)->plane();
  for (const tsubmap_member& m : members_) {
    tvector_3d at;
    if (!owner_->links().map_position(m.address, at)) continue;
    for (const tvector_3d& corner : service_area)
      for (double h : heights) best = std::max(best, vector_3d_distance(at, p.forward_point({corner.x, corner.y, h}), kDistance3d));
  }
  return best;
}

// Sets the range limit from the zone's geometry in mode 2 and leaves it alone in other modes. The
// changed mark is cleared in either case.
void tsubmap::auto_maximum_distance() {
  service_area_changed = false;
  if (limitation_distances_mode != 2) return;
  double d = kDefaultMaxDistanceM;
  if (service_area.size() > 2 && !members_.empty() && owner_ && owner_->links().devices_exist())
    d = max_service_distance();
  // No member on the map measures nothing: a maximum of 0 would stop all tracking.
  if (d <= 0) d = kDefaultMaxDistanceM;
  d = std::min(d, kMaxAutoDistanceM);
  const double whole = std::floor(d);
  // Rounds up to whole metres, with 0.0001 m of tolerance so that calculation noise does not add a
  // metre: 17.3 gives 18, but 17.00005 gives 17.
  settings.max_range = int32_t(whole) + (d - whole > 0.0001 ? 1 : 0);
}

// One shift or one corner beyond the limit is enough, in either direction: an x of -300 m gives 2,
// while 270 m exactly still gives 1.
float tsubmap::coordinate_scale() const {
  auto large = [](double v) { return std::fabs(v) > kLargeCoordinateM; };
  if (large(settings.x_shift) || large(settings.y_shift) || large(settings.z_shift)) return 2;
  for (const auto& p : service_area)
    if (large(p.x) || large(p.y)) return 2;
  return 1;
}

void tsubmap::set_locked(bool on) {
  locked_ = on;
  if (owner_) owner_->links().lock_submap_rows();
}

// Recalculates the shift and the rotation from the settings at each call. A reference kept from an
// earlier call shows changed settings only after plane() has been called again.
taffine_transform_submap_plane& tsubmap::plane() {
  shift_ = {settings.x_shift, settings.y_shift, settings.z_shift};
  quaternion_set_euler(plane_.quaternion, settings.roll, settings.pitch, settings.yaw);
  return plane_;
}

// ---- display queries of one submap ----

void tsubmap::get_draw_state(uint8_t& state, int32_t& emphasis) const {
  // Sleeping takes precedence: a submap that is both asleep and unused for tracking gets 2, not 1.
  state = sleeping ? 2 : not_used_for_tracking ? 1 : 0;
  emphasis = 1;
  // Compared with the selection of the main list, not with that of the list owning this submap.
  if (main_submaps().selected() == this) {
    emphasis = 2;
    return;
  }
  if (!owner_) return;
  submaps_links& l = owner_->links();
  const int32_t selected = l.selected_device();
  if (selected < 0) return;
  // Without being selected itself, a submap is emphasised if the selected device is one of its
  // members or, in interface mode 2, a rovik that belongs to it.
  if ((l.interface_mode() == 2 && l.selected_is_rovik() && l.selected_rovik_submap() == id_) ||
      has_beacon(uint8_t(selected)))
    emphasis = 2;
}

bool tsubmap::any_member_asleep() const {
  if (!owner_) return false;
  for (const auto& m : members_) {
    const auto d = owner_->links().device(m.address);
    if (d.present && d.sleeping) return true;
  }
  return false;
}

bool tsubmap::has_sleeping_beacon() const {
  // Only a frozen submap that is awake and used for tracking is examined; the others give false
  // whatever their beacons do.
  if (not_used_for_tracking || sleeping || !frozen_) return false;
  return any_member_asleep();
}

// Requires membership, a device record and a device that is not a robot; a sleeping one counts
// only on request.
bool tsubmap::beacon_present(uint8_t address, bool include_sleeping) const {
  if (!has_beacon(address) || !owner_) return false;
  const auto d = owner_->links().device(address);
  return d.present && !d.robot && (include_sleeping || !d.sleeping);
}

int32_t tsubmap::channel_count(bool include_sleeping) const {
  if (!owner_) return 0;
  int32_t sum = 0;
  for (const auto& m : members_) {
    const auto d = owner_->links().device(m.address);
    // Members that are missing, robots or not beacons add nothing to the sum.
    if (d.present && !d.robot && d.beacon && (include_sleeping || !d.sleeping)) sum += d.channel_count;
  }
  return sum;
}

bool submap_has_beacon(const tsubmap* submap, uint8_t address) { return submap && submap->has_beacon(address); }

// ---- tsubmaps_list ----

tsubmaps_list::tsubmaps_list() : links_(&neutral_links()) {}
tsubmaps_list::~tsubmaps_list() = default;

// Null brings back the neutral set, so links_ can be used without a null check.
void tsubmaps_list::set_links(submaps_links* links) { links_ = links ? links : &neutral_links(); }

// Creates a submap and returns it, or null if the list is full, the number is taken or it is too
// high. A number outside 0..255 asks for the one after the list's last submap: after 7 comes 8.
tsubmap* tsubmaps_list::add_submap(int32_t id, bool write_pending) {
  if (count() >= kMaxSubmaps) return nullptr;
  if (id < 0 || id > 255) id = submaps_.empty() ? 0 : submaps_.back()->id() + 1;
  if (id >= kNoSubmap || find_submap(id)) return nullptr;
  tsubmap* s = submaps_.emplace_back(std::make_unique<tsubmap>(this, id, write_pending)).get();
  clear_tab_rects();
  // Both times are in days. An add_command_time of 0 or one in the future selects nothing, so
  // submaps that appear without a recent add command leave the selection alone.
  const double since = links_->now_days() - add_command_time;
  if (add_command_time > 0 && since >= 0 && since < kAddSelectsWithinS / kSecondsPerDay) select_submap(s);
  return s;
}

void tsubmaps_list::remove_submap(tsubmap* submap) {
  auto it = std::find_if(submaps_.begin(), submaps_.end(), [&](const auto& p) { return p.get() == submap; });
  if (it == submaps_.end()) return;
  // Ownership is held until the function ends, so the submap still exists while the selection
  // moves away from it and listeners are told.
  std::unique_ptr<tsubmap> owned = std::move(*it);
  submaps_.erase(it);
  owned->removed = true;
  // The first remaining submap takes over the selection; an emptied list ends up with none.
  if (selected_ == submap) select_submap(submaps_.empty() ? nullptr : submaps_.front().get());
  menu_submap = nullptr;
  // The index holds plain pointers, so it must not keep one to the submap about to be destroyed.
  rebuild_pair_index();
}

// With deselect the program hears of the lost selection while the submaps still exist; without it
// the selection is dropped silently and the edit mode stays.
void tsubmaps_list::clear(bool deselect) {
  if (deselect) {
    select_submap(nullptr);
  } else {
    selected_ = nullptr;
  }
  menu_submap = nullptr;
  for (auto& s : submaps_) s->removed = true;
  submaps_.clear();
  rebuild_pair_index();
}

void tsubmaps_list::sort_by_number() {
  // Only the owning pointers change places, so pointers to submaps stay valid while their list
  // indexes do not.
  std::stable_sort(submaps_.begin(), submaps_.end(), [](const auto& a, const auto& b) { return a->id() < b->id(); });
}

tsubmap* tsubmaps_list::find_submap(int32_t id) const {
  for (const auto& s : submaps_)
    if (s->id() == id) return s.get();
  return nullptr;
}

int32_t tsubmaps_list::index_of_submap(int32_t id) const {
  for (size_t i = 0; i < submaps_.size(); ++i)
    if (submaps_[i]->id() == id) return int32_t(i);
  return -1;
}

int32_t tsubmaps_list::max_submap_number() const {
  // An empty list gives 0, the same as a list holding just submap 0.
  int32_t m = 0;
  for (const auto& s : submaps_) m = std::max(m, s->id());
  return m;
}

// Without a selection, the only submap of a one-submap list stands in; with several the answer is
// null.
tsubmap* tsubmaps_list::current_submap() const {
  if (selected_) return selected_;
  return submaps_.size() == 1 ? submaps_.front().get() : nullptr;
}

tsubmap* tsubmaps_list::first_submap_with_beacon(uint8_t address) const { return other_submap_with_beacon(address, nullptr); }

tsubmap* tsubmaps_list::other_submap_with_beacon(uint8_t address, const tsubmap* excluded) const {
  for (const auto& s : submaps_)
    if (s.get() != excluded && s->has_beacon(address)) return s.get();
  return nullptr;
}

tsubmap* tsubmaps_list::submap_with_both(uint8_t a, uint8_t b) const {
  for (const auto& s : submaps_)
    if (s->has_beacon(a) && s->has_beacon(b)) return s.get();
  return nullptr;
}

int32_t tsubmaps_list::count_submaps_with_beacon(uint8_t address) const {
  return int32_t(std::count_if(submaps_.begin(), submaps_.end(), [&](const auto& s) { return s->has_beacon(address); }));
}

bool tsubmaps_list::beacon_in_any_submap(uint8_t address, bool include_helper) const {
  for (const auto& s : submaps_) {
    if (s->has_beacon(address)) return true;
    // A helper_beacon of 0 means that there is none, so address 0 must not match it.
    if (include_helper && address != 0 && s->settings.helper_beacon == address) return true;
  }
  return false;
}

bool tsubmaps_list::is_helper_beacon(uint8_t address) const {
  return std::any_of(submaps_.begin(), submaps_.end(),
                     [&](const auto& s) { return s->settings.helper_beacon == address; });
}

tsubmap* tsubmaps_list::find_attached_submap(uint8_t address) const {
  for (const auto& s : submaps_)
    if (s->settings.attach_rovik != 0 && s->has_beacon(address)) return s.get();
  return nullptr;
}

tsubmap* tsubmaps_list::submap_attached_to(uint8_t rovik) const {
  // 0 is the value of submaps attached to nothing, and searching for it would return one of those.
  if (rovik == 0) return nullptr;
  for (const auto& s : submaps_)
    if (s->settings.attach_rovik == rovik) return s.get();
  return nullptr;
}

bool tsubmaps_list::all_frozen() const {
  // An empty list counts as all frozen.
  return std::all_of(submaps_.begin(), submaps_.end(), [](const auto& s) { return s->frozen(); });
}

// Null has two meanings here: no submap is unfrozen, or more than one is.
tsubmap* tsubmaps_list::single_unfrozen_submap() const {
  tsubmap* found = nullptr;
  for (const auto& s : submaps_) {
    if (s->frozen()) continue;
    if (found) return nullptr;
    found = s.get();
  }
  return found;
}

tsubmap* tsubmaps_list::first_without_service_area() const {
  for (const auto& s : submaps_)
    if (s->service_area.empty()) return s.get();
  return nullptr;
}

bool tsubmaps_list::current_submap_has_beacon(uint8_t address) const {
  return submap_has_beacon(selected_, address);
}

float tsubmaps_list::distance_range_factor() const {
  // A limit of 65 in a mode other than 0 gives 2; a limit of 64 still gives 1.
  for (const auto& s : submaps_)
    if (s->limitation_distances_mode != 0 && s->settings.max_range > 64) return 2;
  return 1;
}

bool tsubmaps_list::limits_below(double distance) const {
  return std::any_of(submaps_.begin(), submaps_.end(),
                     [&](const auto& s) { return !s->service_area.empty() && s->settings.max_range > distance; });
}

void tsubmaps_list::remove_beacon_everywhere(uint8_t address) {
  for (auto& s : submaps_) s->remove_beacon(address);
}

// Gives each free slot the first submap that differs from slot 0. Slot 0 is filled first and then
// serves as the comparison: with submaps 3 and 5 and all slots free, slot 0 takes 3 and the others
// take 5. With a single submap the other slots stay free.
void tsubmaps_list::fill_router_submaps() {
  router_slot = 0;
  for (uint8_t& slot : router_submaps) {
    if (slot != kNoSubmap) continue;
    for (const auto& s : submaps_)
      if (s->id() != router_submaps[0]) {
        slot = uint8_t(s->id());
        break;
      }
  }
}

void tsubmaps_list::auto_maximum_distances() {
  positions_changed = false;
  for (auto& s : submaps_) s->auto_maximum_distance();
}

void tsubmaps_list::link_nearby(uint8_t a, uint8_t b) {
  tsubmap* sa = find_submap(a);
  tsubmap* sb = find_submap(b);
  if (!sa || !sb || sa == sb) return;
  // The first submap refusing for lack of room keeps the second from being changed.
  if (sa->add_nearby(b)) sb->add_nearby(a);
}

void tsubmaps_list::unlink_nearby(uint8_t a, uint8_t b) {
  if (tsubmap* sa = find_submap(a)) sa->remove_nearby(b);
  if (tsubmap* sb = find_submap(b)) sb->remove_nearby(a);
}

void tsubmaps_list::select_submap(tsubmap* submap) {
  // A whole-map move belongs to the selection it was started on.
  if (submap != selected_) pending_move = {};
  // Set before the notification, so listeners that ask the list already see the new selection. The
  // edit mode comes last: the service zone with a submap, the limiting zones without.
  selected_ = submap;
  links_->selection_changed(submap);
  set_map_edit_mode(submap ? kEditServiceZone : kEditLimitingZones);
}

// Chooses the device to select after a change of submap. A robot or a member of the submap stays
// selected; otherwise the lowest address among the present members that are not robots is taken,
// or -1 if there is none. With members 9, 4 and 12 and no device 4, the answer is 9.
int32_t tsubmaps_list::member_device_to_select() const {
  if (!selected_) return kKeepDevice;
  const int32_t device = links_->selected_device();
  if (device >= 0 && device < 256 && (links_->device(uint8_t(device)).robot || selected_->has_beacon(uint8_t(device))))
    return kKeepDevice;
  int32_t best = -1;
  for (const tsubmap_member& m : selected_->members()) {
    const submaps_links::device_facts d = links_->device(m.address);
    if (d.present && !d.robot && (best < 0 || m.address < best)) best = m.address;
  }
  return best;
}

void tsubmaps_list::deselect_submap() {
  selected_ = nullptr;
  links_->selection_changed(nullptr);
  set_map_edit_mode(kEditLimitingZones);
}

// ---- settings of the selected submap ----

const tsubmap_settings& tsubmaps_list::settings_without_selection() {
  // Built once and shared; fields not set here keep the defaults of tsubmap_settings.
  static const tsubmap_settings s = [] {
    tsubmap_settings d;
    d.max_range = 10;
    d.roviks_height = 0;
    d.helper_deviation = 0.4f;
    d.measure_interval = 5;
    return d;
  }();
  return s;
}

namespace {
template <class T, class F>
T get_or(const tsubmap* s, T fallback, F get) {
  // The getter runs only with a submap, so a null pointer is not followed; the result takes the
  // fallback's type.
  return s ? T(get(*s)) : fallback;
}
}  // namespace

// Generates a getter and setter for a yes/no member of the selected submap. Without a selection
// the getter reports the fallback and the setter does nothing.
#define VZ_SUBMAP_FLAG(getter, setter, member, fallback)                                      \
  bool tsubmaps_list::getter() const { return get_or(selected_, fallback, [](const tsubmap& s) { return s.member; }); } \
  void tsubmaps_list::setter(bool on) {                                                      \
    if (selected_) selected_->member = on;                                                   \
  }
// As above for the settings fields, with the fallback taken from settings_without_selection. The
// setter converts to the field's own type, so a value read back may have lost precision.
#define VZ_SUBMAP_SETTING(type, getter, setter, field)                                        \
  type tsubmaps_list::getter() const {                                                       \
    return type(selected_ ? selected_->settings.field : settings_without_selection().field); \
  }                                                                                          \
  void tsubmaps_list::setter(type v) {                                                       \
    if (selected_) selected_->settings.field = decltype(selected_->settings.field)(v);       \
  }

VZ_SUBMAP_FLAG(get_2d3dnav, set_2d3dnav, navigation_3d, true)
VZ_SUBMAP_FLAG(get_use_for_z, set_use_for_z, only_for_z, false)
VZ_SUBMAP_FLAG(get_measure_temperature, set_measure_temperature, measure_temperature, false)
VZ_SUBMAP_FLAG(get_stat_beacons_visible, set_stat_beacons_visible, stat_beacons_visible, true)
VZ_SUBMAP_FLAG(get_service_areas_visible, set_service_areas_visible, service_areas_visible, true)
VZ_SUBMAP_FLAG(current_beacons_on_top, set_beacons_on_top, beacons_on_top, true)
VZ_SUBMAP_FLAG(current_mirror, set_mirror, mirror, true)

VZ_SUBMAP_SETTING(int32_t, get_trilat_start_adr, set_trilat_start_adr, trilat_start)
VZ_SUBMAP_SETTING(int32_t, get_max_range_limit, set_max_range_limit, max_range)
VZ_SUBMAP_SETTING(float, get_x_shift, set_x_shift, x_shift)
VZ_SUBMAP_SETTING(float, get_y_shift, set_y_shift, y_shift)
VZ_SUBMAP_SETTING(float, get_z_shift, set_z_shift, z_shift)
VZ_SUBMAP_SETTING(int32_t, get_angle_rot, set_angle_rot, rotation_centideg)
VZ_SUBMAP_SETTING(double, get_service_zone_top_height, set_service_zone_top_height, zone_top)
VZ_SUBMAP_SETTING(double, get_service_zone_bottom_height, set_service_zone_bottom_height, zone_bottom)
VZ_SUBMAP_SETTING(double, get_default_roviks_height, set_default_roviks_height, roviks_height)
VZ_SUBMAP_SETTING(int32_t, get_helper_beacon, set_helper_beacon, helper_beacon)
VZ_SUBMAP_SETTING(int32_t, get_attach_rovik, set_attach_rovik, attach_rovik)
VZ_SUBMAP_SETTING(int32_t, get_measure_temperature_interval, set_measure_temperature_interval, measure_interval)
VZ_SUBMAP_SETTING(int32_t, get_measure_temperature_source_submap, set_measure_temperature_source_submap,
                  temperature_source_submap)

#undef VZ_SUBMAP_FLAG
#undef VZ_SUBMAP_SETTING

int32_t tsubmaps_list::get_thickness_mode() const { return selected_ ? selected_->thickness_mode : 1; }
void tsubmaps_list::set_thickness_mode(int32_t v) {
  if (selected_) selected_->thickness_mode = v;
}
int32_t tsubmaps_list::get_max_range_mode() const { return selected_ ? selected_->limitation_distances_mode : 1; }
void tsubmaps_list::set_max_range_mode(int32_t v) {
  if (selected_) selected_->limitation_distances_mode = v;
}
int32_t tsubmaps_list::get_calibrating_beacons() const { return selected_ ? selected_->calibration_pair_index : 0; }
// The index is not checked here; rebuild_calibration_pairs returns it to 0 if no such pair exists,
// and pair_member_index tests it before use.
void tsubmaps_list::set_calibrating_beacons(int32_t v) {
  if (selected_) selected_->calibration_pair_index = v;
}
int32_t tsubmaps_list::get_temperature_source() const { return selected_ ? selected_->temperature_source : 0; }
void tsubmaps_list::set_temperature_source(int32_t v) {
  if (selected_) selected_->temperature_source = uint8_t(v);
}

double tsubmaps_list::get_helper_beacon_max_deviation() const {
  // Rounding to whole centimetres hides the float's inexact storage, so a stored 0.4f is returned
  // as 0.4.
  return selected_ ? std::round(selected_->settings.helper_deviation * 100.0) / 100.0 : 0.4;
}

void tsubmaps_list::set_helper_beacon_max_deviation(double metres) {
  if (!selected_ || !std::isfinite(metres)) return;
  // 0.426 m becomes 43 cm and is stored as 0.43 m. Values above 2.55 m are cut to 2.55 and
  // negative ones to 0.
  const long cm = std::clamp(std::lround(metres * 100.0), 0L, 255L);  // a byte of centimetres
  selected_->settings.helper_deviation = float(cm / 100.0);
}

bool tsubmaps_list::current_frozen() const { return selected_ && selected_->frozen(); }

void tsubmaps_list::set_current_frozen(bool on) {
  if (selected_) selected_->set_frozen(on);
}

void tsubmaps_list::mark_position_edited() {
  if (selected_) selected_->position_edited = true;
}

void tsubmaps_list::set_all_stat_beacons_visible(bool on) {
  for (auto& s : submaps_) s->stat_beacons_visible = on;
}

void tsubmaps_list::set_all_service_areas_visible(bool on) {
  for (auto& s : submaps_) s->service_areas_visible = on;
}

void tsubmaps_list::set_map_frozen_flag(bool on) {
  // This flag belongs to the list as a whole and leaves the frozen state of the single submaps as
  // it is.
  map_frozen_ = on;
  links_->lock_submap_rows();
}

// ---- reads and writes with the modem ----

int32_t tsubmaps_list::first_pending_read() const {
  // Returns the place in the list, not the submap's number; -1 means that no read is pending.
  for (size_t i = 0; i < submaps_.size(); ++i)
    if (submaps_[i]->read_pending) return int32_t(i);
  return -1;
}

void tsubmaps_list::request_read_all(bool drop_writes) {
  for (auto& s : submaps_) {
    s->read_pending = true;
    // Dropping the writes gives up changes not yet sent, so that the values read are not followed
    // by a write.
    if (drop_writes) s->write_pending = false;
  }
}

void tsubmaps_list::clear_pending_device_writes() {
  for (auto& s : submaps_) {
    s->helper_height_pending = false;
    for (const auto& m : s->members()) {
      // members() is read-only, so the entry is fetched again for changing. It is always found, as
      // the address comes from the same list.
      tsubmap_member* e = s->find_beacon(m.address);
      e->height_read_pending = e->height_write_pending = e->with_position = false;
    }
  }
}

std::array<uint32_t, 8> tsubmaps_list::pack_submap_mask() const {
  std::array<uint32_t, 8> words{};
  // One bit for each submap number: submap 40 sets bit 8 of word 1.
  for (const auto& s : submaps_) words[size_t(s->id() / 32)] |= 1u << (s->id() % 32);
  return words;
}

std::array<uint32_t, 16> tsubmaps_list::pack_submap_states() const {
  std::array<uint32_t, 16> words{};
  for (const auto& s : submaps_) {
    // The lower bit means not used for tracking, the upper one sleeping.
    const uint32_t bits = (s->not_used_for_tracking ? 1u : 0u) | (s->sleeping ? 2u : 0u);
    // Each submap takes two bits starting at twice its number: submap 20 uses bits 8 and 9 of word
    // 1. The start is even, so a pair does not cross a word boundary.
    words[size_t(2 * s->id() / 32)] |= bits << (2 * s->id() % 32);
  }
  return words;
}

void tsubmaps_list::clear_tab_rects() {
  head_tabs[0] = head_tabs[1] = {};
  for (auto& s : submaps_) s->tab = {};
}

namespace {

bool inside(const tsubmap_rect& r, int32_t x, int32_t y) {
  // The edges do not belong to the rectangle, so one without width or height contains no point.
  return x > r.left && x < r.right && y > r.top && y < r.bottom;
}

}  // namespace

// The two head tabs are tested before the submaps' tabs. Kind 0 adds or selects; another kind
// opens a submap's menu and does nothing on the add tab.
tsubmaps_list::tab_press tsubmaps_list::tab_press_at(int32_t x, int32_t y, int32_t kind) const {
  if (inside(head_tabs[0], x, y)) return {kind == 0 ? tab_action::add_submap : tab_action::none, nullptr};
  if (inside(head_tabs[1], x, y)) return {tab_action::select_modem, nullptr};
  for (const auto& s : submaps_)
    if (inside(s->tab, x, y)) return {kind == 0 ? tab_action::select_submap : tab_action::submap_menu, s.get()};
  return {};
}

int32_t tsubmaps_list::next_submap_number() const {
  // Follows the last submap in list order, not the highest number; -1 means that the number would
  // pass 254.
  const int32_t n = submaps_.empty() ? 0 : submaps_.back()->id() + 1;
  return n > 254 ? -1 : n;
}

// Moves the window of visible tabs and returns whether it changed. A full window holds room + per
// - 1 tabs: with 10 per row and the map button shown, room is 9 and the window 18. The examples
// below use these figures and 30 submaps.
bool tsubmaps_list::scroll_tab_range(int32_t command, int32_t per, bool map_button_shown) {
  const int32_t n = count();
  int32_t& first = first_visible_tab;
  int32_t& last = last_visible_tab;
  first = std::min(first, n - 1);
  last = std::min(last, n - 1);
  const int32_t visible = last + 1 - first;
  const int32_t room = per - (map_button_shown ? 1 : 0);
  // The visible tabs that do not fit into the first row. Fewer than per - 1 means that the window
  // is not full, so there is nothing to scroll forward to.
  const int32_t over = std::max(visible - std::min(visible, room), 0);
  const int32_t was_first = first, was_last = last;
  switch (command) {
    case 1:
    case 2:
      if (over < per - 1 || last >= n - 1) return false;
      // Command 1 moves on by one row and command 2 by the whole window: from 0..17, command 1
      // gives 9..26.
      first = command == 1 ? first + room : last + 1;
      last = first + visible - 1;
      break;
    case 100:
      if (over < per - 1) return false;
      // Jumps to the end with a full window: last becomes 29 and first 29 - 9 - 10 + 2 = 12.
      last = n - 1;
      first = last - room - per + 2;
      break;
    case -2:
      if (first <= 0) return false;
      // Goes back a whole window, so the tab before the first visible one becomes the last.
      last = first - 1;
      first = last - room - per + 2;
      break;
    case -1:
      if (first <= 0) return false;
      // Goes back by the length of the second row, or of the first if there is no second: from
      // 12..29, last drops by 9 to 20 and first becomes 3.
      last -= over > 0 ? over : room;
      first = last - room - per + 2;
      break;
    default: return false;
  }
  // Near the start the window is pushed back to begin at 0 with its length kept: going back a
  // window from 12..29 first gives -6..11, then 0..17.
  if (first < 0) {
    last -= first;
    first = 0;
  }
  return first != was_first || last != was_last;
}

bool tsubmaps_list::after_modem_mask_change(bool created) {
  // A due snapshot is saved on any mask change, whether or not a submap was created.
  if (snapshot_due) links_->save_state_snapshot();
  snapshot_due = false;
  if (!created || !add_command_sent) return false;
  // Used up only by a creation; a mask change without one leaves the flag waiting.
  add_command_sent = false;
  links_->scroll_tabs(100);
  return true;
}

// ---- display queries of the list ----

tsubmap* tsubmaps_list::single_channel_submap_of(uint8_t address, bool include_sleeping) const {
  for (const auto& s : submaps_)
    if (s->channel_count(include_sleeping) == 1 && !s->modem_flags[1] && s->has_beacon(address)) return s.get();
  return nullptr;
}

// Without devices every beacon is shown, and without a selection the program decides. With one,
// any submap whose beacons are visible can show the beacon as member or helper, not just the
// selected submap.
bool tsubmaps_list::beacon_shown(uint8_t address) const {
  if (!links_->devices_exist()) return true;
  if (!selected_) return links_->device_shown(address);
  for (const auto& s : submaps_)
    if (s->stat_beacons_visible && (s->has_beacon(address) || (address != 0 && s->settings.helper_beacon == address)))
      return true;
  return false;
}

// True for a beacon shared by two or more submaps, for one in a frozen submap, and for one whose
// fellow members are not shared either. A beacon in no submap gives false.
bool tsubmaps_list::pressed_beacon_check(uint8_t address) const {
  if (count_submaps_with_beacon(address) >= 2) return true;
  const tsubmap* holder = first_submap_with_beacon(address);
  if (!holder) return false;
  if (holder->frozen()) return true;
  for (const auto& m : holder->members())
    if (m.address != address && count_submaps_with_beacon(m.address) >= 2) return false;
  return true;
}

// Lists the submaps of a beacon, such as "2,5", and leaves the same numbers in result_ids_. Each
// call replaces those numbers, so they belong to the latest query.
std::string tsubmaps_list::beacon_submaps_text(uint8_t address, bool frozen_only, const char* none) {
  result_ids_.clear();
  std::string text;
  for (const auto& s : submaps_) {
    if (!s->has_beacon(address) || (frozen_only && !s->frozen())) continue;
    if (!text.empty()) text += ",";
    text += std::to_string(s->id());
    result_ids_.push_back(uint8_t(s->id()));
  }
  return text.empty() ? none : text;
}

std::string tsubmaps_list::frozen_submaps_text(uint8_t address) { return beacon_submaps_text(address, true, ""); }

std::string tsubmaps_list::submaps_text(uint8_t address) { return beacon_submaps_text(address, false, "none"); }

// Files each two-member submap under its first member's address. When all places of an address are
// taken, further submaps are left out. Pointers from before are wiped first, since their submaps
// may be gone.
void tsubmaps_list::rebuild_pair_index() {
  for (auto& places : pair_index_) places.fill(nullptr);
  for (const auto& s : submaps_) {
    if (s->members().size() != 2) continue;
    auto& places = pair_index_[s->members().front().address];
    auto free = std::find(places.begin(), places.end(), nullptr);
    if (free != places.end()) *free = s.get();
  }
}

taffine_transform_submap_plane* tsubmaps_list::current_plane() {
  tsubmap* s = main_submaps().selected();
  return s ? &s->plane() : nullptr;
}

// ---- the program's lists ----

tsubmaps_list& main_submaps() {
  static tsubmaps_list l;
  return l;
}

tsubmaps_list& auto_build_submaps() {
  static tsubmaps_list l;
  return l;
}

// ---- no-service submaps ----

std::array<uint8_t, 33> tNoServiceSubmaps::pack() {
  // Byte 0 gives the length in 32-bit words and the flags follow, one bit per submap. If 40 is the
  // highest flagged number, byte 0 is 40 / 32 + 1 = 2 and its flag is bit 0 of byte 6. Packing
  // also clears the changed marks.
  std::array<uint8_t, 33> r{};
  int highest = -1;
  for (int n = 0; n < 256; ++n) {
    if (no_service_[size_t(n)]) {
      r[size_t(1 + n / 8)] |= uint8_t(1u << (n % 8));
      highest = n;
    }
    changed_[size_t(n)] = false;
  }
  r[0] = highest < 0 ? 0 : uint8_t(highest / 32 + 1);
  return r;
}

void tNoServiceSubmaps::unpack(const std::array<uint8_t, 33>& record) {
  // Reads all 256 flags without looking at the length in byte 0, so bytes beyond that length must
  // be 0 in the record. Local changes are overwritten and every number becomes known.
  for (size_t n = 0; n < 256; ++n) {
    no_service_[n] = (record[1 + n / 8] >> (n % 8)) & 1;
    changed_[n] = false;
    known_[n] = true;
  }
}

// A number out of range counts as without service, whereas changed and known answer false for it.
bool tNoServiceSubmaps::no_service(int32_t n) const { return n < 0 || n > 255 || no_service_[size_t(n)]; }
bool tNoServiceSubmaps::changed(int32_t n) const { return n >= 0 && n <= 255 && changed_[size_t(n)]; }
bool tNoServiceSubmaps::known(int32_t n) const { return n >= 0 && n <= 255 && known_[size_t(n)]; }

void tNoServiceSubmaps::toggle(int32_t n) {
  if (n < 0 || n > 255) return;
  no_service_[size_t(n)] = !no_service_[size_t(n)];
  // Stays set even if a second toggle restores the old value; pack and unpack clear it.
  changed_[size_t(n)] = true;
}

bool tNoServiceSubmaps::any_changed() const {
  return std::any_of(changed_.begin(), changed_.end(), [](bool b) { return b; });
}

void tNoServiceSubmaps::assign_flags(const tNoServiceSubmaps* source) {
  // Copies the flags alone: the changed and known marks remain this object's own.
  if (source) no_service_ = source->no_service_;
}

bool tNoServiceSubmaps::same_flags(const tNoServiceSubmaps* other) const {
  // With nothing to compare against, the flags count as the same.
  return !other || other->no_service_ == no_service_;
}

}  // namespace vz
