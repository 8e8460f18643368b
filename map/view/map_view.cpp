/*
 * Holds the map view together: it owns the device items, dot paths and buttons, paints them,
 * routes input to them and moves the view. A render pass first advances any animation, then paints
 * the floor plan, the base layer, the devices and the top layer, and leaves the visible corners
 * and submap boxes that are read later. Input is offered to the devices from the topmost down
 * before the other items. A fit only records targets and start times, which animation_step carries
 * out frame by frame. Methods that add, remove or reorder device items hold item_lock, and the
 * button pointers are usable only after create_map_items.
 */
#include "map/view/map_view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "base/settings/global_params.h"

#include "base/state/build_profile.h"
#include "base/util/mono_clock.h"
#include "map/engine/map_canvas.h"
#include "map/engine/pixel_round.h"
#include "map/engine/repaint_request.h"
#include "map/view/map_controls.h"
#include "map/view/map_freeze_buttons.h"
#include "map/engine/view_moves.h"
#include "map/engine/view_plane_ops.h"
#include "map/editors/map_editors.h"
#include "map/view/grid_item.h"
#include "map/view/map_buttons.h"
#include "map/view/minimap.h"
#include "map/view/track_visibility.h"
#include "map/view/view_selector.h"

namespace vz {

namespace {

trobot_map_view* g_map_view = nullptr;

constexpr int kWheelNotch = 120;
constexpr int kWheelStepDivisor = 10;
constexpr double kMaxAnimationSeconds = 2;
constexpr double kPanThresholdSeconds = 0.15;
constexpr double kZoomOutRatio = 1.3;
constexpr double kFitShare = 0.8;
constexpr double kFitDelaySeconds = 0.3;
constexpr double kFocusPushSeconds = 3;
constexpr int kBottomRows = 50;
// Start values for the minimum and maximum searches below. They begin inverted, so a search that
// finds nothing ends with its minimum above its maximum.
constexpr float kEmptyBox = 100500;
constexpr double kEmptyBounds = 1000000;
constexpr double kCornerRangeStart = 1.005e8;
constexpr int kResetBottomRows = 35;
constexpr double kResetMetresAcross = 30;

}  // namespace

trobot_map_view* current_map_view() { return g_map_view; }
void set_current_map_view(trobot_map_view* view) { g_map_view = view; }

void plane_view_slots::switch_plane_view(taffine_transform_map_view& t, int32_t old_plane, int32_t new_plane) {
  // The old plane is saved before the new one is restored, so a switch to the same plane keeps the
  // current view. An index outside the slots, such as a negative one for no plane, skips its half.
  if (old_plane >= 0 && old_plane < int32_t(slots_.size())) {
    t.save_view(slots_[size_t(old_plane)]);
    slots_[size_t(old_plane)].valid = 1;
  }
  if (new_plane >= 0 && new_plane < int32_t(slots_.size())) t.restore_view(slots_[size_t(new_plane)]);
}

trobot_map_view::trobot_map_view(const map_view_links& links, taffine_transform_screen& t) : links_(links), t_(t) {
  created_at = mono_now();
  for (auto& path : dot_paths_) path = std::make_unique<tdrawitem_dotted_path>(this, *this);
  dot_paths_[2]->fade_by_age = false;
  dot_paths_[kImuPath]->fade_by_age = false;
  main_robot = std::make_unique<tdrawitem_robot_main>(this, 0, 0, 0, 0);
  t_.set_listener(this);
  constructed = true;
}

trobot_map_view::~trobot_map_view() {
  // Lets go only if this view is still the listener, so a view that has since taken the place
  // keeps it.
  if (t_.listener() == this) t_.set_listener(nullptr);
  // The list holds raw pointers to the owned items and the dot paths, so it is emptied before they
  // are destroyed.
  items.clear();
  owned_items_.clear();
  // The paths tell the device items when they drop a dot: they go first.
  for (auto& path : dot_paths_) path.reset();
  editors.reset();  // the curves belong to the main robot
  main_robot.reset();
  device_items.clear();
  if (g_map_view == this) g_map_view = nullptr;
}

// ---- Registry ----

std::unique_ptr<tdrawitem_ultrasound_beacon_calc> trobot_map_view::create_device_item(int32_t address, uint8_t key,
                                                                                       int32_t index) {
  return std::make_unique<tdrawitem_ultrasound_beacon_calc>(this, address, key, index);
}

tdrawitem_ultrasound_beacon_calc* trobot_map_view::get_or_create_device_item(int32_t address, uint8_t key) {
  // The table holds the key-0 item of each address: most callers ask for it, and an item of
  // another key must never stand in for it (nor it for them).
  const bool cached = address >= 0 && address < 255;
  if (cached && key == 0 && item_by_address[size_t(address)]) return item_by_address[size_t(address)];
  // Held from the search through the push, so two callers cannot both miss and add the same item
  // twice. Address 255 is not in the table and takes this way each time.
  std::lock_guard lock(item_lock);
  for (const auto& item : device_items)
    if (item->address() == address && item->key() == key) return item.get();
  device_items.push_back(create_device_item(address, key, int32_t(device_items.size())));
  tdrawitem_ultrasound_beacon_calc* item = device_items.back().get();
  if (cached && key == 0) item_by_address[size_t(address)] = item;
  return item;
}

tdrawitem_ultrasound_beacon_calc* trobot_map_view::live_device_item(int32_t address) {
  // While a log is played back there is no live item, so callers must expect null as well as an
  // item.
  if (log_player_active() || address < 0 || address > 255) return nullptr;
  return get_or_create_device_item(address, 0);
}

tdrawitem_ultrasound_beacon_calc* trobot_map_view::find_device_item(int32_t address) {
  // Only the low byte counts: 0x105 finds address 5, and -1 finds 255. The first match is returned
  // whatever its key.
  const int32_t byte = address & 0xFF;
  for (const auto& item : device_items)
    if (item->address() == byte) return item.get();
  return nullptr;
}

tdrawitem_ultrasound_beacon_calc* trobot_map_view::find_device_item_by_key(int64_t address_and_key) {
  if (!links_.devices->exists()) return nullptr;
  // The low 32 bits are the address and the next 8 the key: 0x0000000300000007 means address 7
  // with key 3.
  const auto address = int32_t(uint32_t(uint64_t(address_and_key) & 0xFFFFFFFFu));
  const auto key = uint8_t(uint64_t(address_and_key) >> 32 & 0xFF);
  for (const auto& item : device_items)
    if (item->address() == address && item->key() == key) return item.get();
  return nullptr;
}

void trobot_map_view::remove_device_item(int32_t address) {
  std::lock_guard lock(item_lock);
  auto it = std::find_if(device_items.begin(), device_items.end(),
                         [address](const auto& item) { return item->address() == address; });
  if (it == device_items.end()) return;
  // Must come before the erase, which destroys the item. The entry is cleared only if it points at
  // this very item, since one with another key may share the address.
  if (address >= 0 && address < 256 && item_by_address[size_t(address)] == it->get())
    item_by_address[size_t(address)] = nullptr;
  device_items.erase(it);
}

void trobot_map_view::remove_all_device_items() {
  // The addresses are copied out first and the devices told only after the lock is released, so a
  // handler that calls back into the view finds the list already empty and the lock free.
  std::vector<int32_t> addresses;
  {
    std::lock_guard lock(item_lock);
    for (const auto& item : device_items) addresses.push_back(item->address());
    device_items.clear();
    item_by_address.fill(nullptr);
  }
  for (const int32_t a : addresses) links_.devices->device_left_map(a);
}

void trobot_map_view::bring_device_to_front(int32_t address) {
  if (address < 0) return;
  std::lock_guard lock(item_lock);
  auto it = std::find_if(device_items.begin(), device_items.end(),
                         [address](const auto& item) { return item->address() == address; });
  if (it == device_items.end()) return;
  // Moves the item to the end and keeps the order of the rest: b in a, b, c, d gives a, c, d, b.
  // The last item is drawn on top and is offered the mouse first.
  std::rotate(it, it + 1, device_items.end());
  for (size_t i = 0; i < device_items.size(); ++i) device_items[i]->order_index = int32_t(i);
}

// A snapshot taken under the lock and walked after it, so a mouse handler may reorder the list
// meanwhile. The pointers are good only as long as their items are not removed.
std::vector<tdrawitem_ultrasound_beacon_calc*> trobot_map_view::device_items_in_draw_order() {
  std::lock_guard lock(item_lock);
  std::vector<tdrawitem_ultrasound_beacon_calc*> out;
  out.reserve(device_items.size());
  for (const auto& item : device_items) out.push_back(item.get());
  return out;
}

void trobot_map_view::sort_device_items() {
  std::lock_guard lock(item_lock);
  // Insertion sort by ascending address. Equal addresses are swapped too, so items that share one
  // come out in reverse order.
  for (size_t i = 1; i < device_items.size(); ++i)
    for (size_t j = i; j > 0 && device_items[j - 1]->address() >= device_items[j]->address(); --j)
      std::swap(device_items[j - 1], device_items[j]);
}

void trobot_map_view::hide_all_device_positions() {
  std::lock_guard lock(item_lock);
  for (const auto& item : device_items) item->position_hidden = true;
}

void trobot_map_view::clear_device_marks() {
  std::lock_guard lock(item_lock);
  for (const auto& item : device_items) item->timed_marks.fill({});
}

void trobot_map_view::clear_device_dot_rings() {
  std::lock_guard lock(item_lock);
  for (const auto& item : device_items) item->dot_ring.clear();
}

bool trobot_map_view::device_item_position(const tdrawitem_ultrasound_beacon_calc* item, tvector_3d& out) {
  if (!item) return false;
  map_device_state state;
  // A device that is not known gives the origin and still returns true; false means only that
  // there was no item.
  out = links_.devices->device_state(item->address(), state) ? item->map_position() : tvector_3d{};
  return true;
}

void trobot_map_view::shift_marked_device_items(const std::array<bool, 256>& marked, float dx, float dy) {
  if (!links_.devices->exists()) return;
  for (const auto& item : device_items) {
    const int32_t a = item->address();
    if (a < 0 || a > 255 || !marked[size_t(a)]) continue;
    const tvector_3d p = item->get_position(), m = item->map_position();
    item->set_position({p.x + dx, p.y + dy, p.z});
    item->set_map_position({m.x + dx, m.y + dy, m.z});
    // The drag position follows, so that it does not keep the place from before the shift.
    item->drag_position = item->get_position();
  }
}

void trobot_map_view::add_frame_circle(int32_t x, int32_t y, float radius, int64_t colour) {
  frame_circles.push_back({x, y, radius, colour});
}

void trobot_map_view::create_map_items() {
  if (items_created) return;
  // Moves ownership into owned_items_, registers the raw pointer for drawing and input, and
  // returns it with its own type for the named members. The raw pointer is taken first, because
  // the move empties the unique_ptr.
  auto own = [this](auto item) {
    auto* raw = item.get();
    owned_items_.push_back(std::move(item));
    items.add(raw);
    return raw;
  };
  grid = own(std::make_unique<tdrawitem_setka>(this));
  // Registered without own(): dot_paths_ already owns them.
  for (auto& path : dot_paths_) items.add(path.get());
  editors = std::make_unique<map_editors>(*this, items);
  scale_cell = own(std::make_unique<tdrawitem_scale_cell>(this));
  plus_scale = own(std::make_unique<tdrawitem_plus_scale>(this));
  minus_scale = own(std::make_unique<tdrawitem_minus_scale>(this));
  mirror_beac = own(std::make_unique<tdrawitem_mirror_beac>(this));
  mirror_sz = own(std::make_unique<tdrawitem_mirror_sz>(this));
  updown = own(std::make_unique<tdrawitem_updown>(this));
  submap_m1m2 = own(std::make_unique<tdrawitem_submap_m1m2>(this));
  center_map = own(std::make_unique<tdrawitem_center_map>(this));
  selector = own(std::make_unique<tdrawitem_view3d_selector>(this));
  view_logo = own(std::make_unique<tdrawitem_view_logo>(this));
  minimap = own(std::make_unique<tdrawitem_minimap>(this));
  search_beacons = own(std::make_unique<tdrawitem_search_beacons>(this));
  wake_map = own(std::make_unique<tdrawitem_wake_map>(this));
  constexpr int kFullFreezeFeature = 15;
  // Made only when the profile has the feature, so code that uses freeze_map must allow for its
  // absence.
  if (current_profile().feature(kFullFreezeFeature)) freeze_map = own(std::make_unique<tdrawitem_freeze_map>(this));
  freeze_map_short = own(std::make_unique<tdrawitem_freeze_map_short>(this));
  freeze_interface = own(std::make_unique<tdrawitem_freeze_interface>(this));
  build_mode = own(std::make_unique<tdrawitem_submap_build_mode>(this));
  submaps_apply = own(std::make_unique<tdrawitem_submaps_apply>(this));
  manual_update = own(std::make_unique<tdrawitem_submap_manual_update_request>(this));
  // Editions without the map's editing switch show no view or submap buttons.
  constexpr int kMapEditingFeature = 3;
  // The buttons are made and only disabled, so the zoom code below still has plus_scale and
  // minus_scale to step with. The casts give the differing pointer types the common one that the
  // list needs.
  if (!current_profile().feature(kMapEditingFeature))
    for (tdrawitem_sprite* b : {static_cast<tdrawitem_sprite*>(center_map), static_cast<tdrawitem_sprite*>(plus_scale),
                                static_cast<tdrawitem_sprite*>(minus_scale), static_cast<tdrawitem_sprite*>(mirror_beac),
                                static_cast<tdrawitem_sprite*>(mirror_sz), static_cast<tdrawitem_sprite*>(updown),
                                static_cast<tdrawitem_sprite*>(submap_m1m2), static_cast<tdrawitem_sprite*>(manual_update),
                                static_cast<tdrawitem_sprite*>(build_mode), static_cast<tdrawitem_sprite*>(submaps_apply),
                                static_cast<tdrawitem_sprite*>(freeze_interface)})
      b->set_enabled(false);
  items_created = true;
}

void trobot_map_view::refresh_item_pictures() {
  items.rebuild_sprite_pictures();
  if (selector) selector->render_selector();
}

void trobot_map_view::view_rotation_changed() {
  // The view listens to the transform from its constructor on, so a rotation can arrive before the
  // selector exists.
  if (selector) selector->render_selector();
}

void trobot_map_view::view_plane_changed() {
  if (selector) selector->refresh_selector_picture();
}

// ---- Track dots ----

double trobot_map_view::dot_clock_now() {
  int64_t ms = 0;
  // The modem's clock comes first, and system time is the fallback. Both give seconds, 1500 ms
  // becoming 1.5, but they need not share a starting point, so times from the two should not be
  // mixed.
  if (links_.positions->modem_clock_ms(ms)) return double(ms) / 1000.0;
  return double(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count()) /
         1000.0;
}

namespace {

std::array<bool, 256>& track_visibility() {
  // Filled on first use with every address shown, and shared by all views. Setting an address
  // outside 0..255 is ignored, and asking for one gives false.
  static std::array<bool, 256> shown = [] {
    std::array<bool, 256> a;
    a.fill(true);
    return a;
  }();
  return shown;
}

}  // namespace

void set_track_visible(int32_t address, bool shown) {
  if (address >= 0 && address <= 255) track_visibility()[size_t(address)] = shown;
}

bool track_visible(int32_t address) { return address >= 0 && address <= 255 && track_visibility()[size_t(address)]; }

bool trobot_map_view::track_shown(uint8_t source) {
  map_device_state s;
  // The state is read only once device_state has returned true; a device that is not known has no
  // shown track.
  return links_.devices->device_state(source, s) && s.active && s.shown_on_map && track_visible(source);
}

int trobot_map_view::track_mode() { return links_.positions->track_mode(); }

color_t trobot_map_view::background_colour() { return links_.window->background_colour(); }

double trobot_map_view::dots_timeout() { return gparams().dots_timeout; }

void trobot_map_view::clear_device_tracks() {
  // The other paths keep their dots.
  for (const int i : {0, 1, kOdometryPath})
    if (tdrawitem_dotted_path* path = track_path(i)) path->clear();
}

void trobot_map_view::forget_dot(uint8_t source, const track_dot* dot) {
  std::lock_guard lock(item_lock);
  // Goes on after a match, because items with different keys can share an address.
  for (const auto& item : device_items)
    if (item->address() == source) item->dot_ring.forget_dot(dot);
}

bool trobot_map_view::z_visible(int32_t z_mm) { return links_.floors->z_range_visible(z_mm); }
uint64_t trobot_map_view::tick_ms() { return links_.track_facts->tick_ms(); }
bool trobot_map_view::curve_pick_active() { return links_.track_facts->curve_pick_active(); }
bool trobot_map_view::log_player_active() { return links_.track_facts->log_player_active(); }
bool trobot_map_view::last_track_fix(uint8_t address, int64_t& device_time, uint64_t& arrival_tick) {
  return links_.track_facts->last_track_fix(address, device_time, arrival_tick);
}
bool trobot_map_view::track_fix_fresh(uint8_t address) { return links_.track_facts->track_fix_fresh(address); }
bool trobot_map_view::post_processing_enabled() { return links_.track_facts->post_processing_enabled(); }
bool trobot_map_view::post_processed_track(uint8_t address, uint64_t& newest_fix) {
  return links_.track_facts->post_processed_track(address, newest_fix);
}
bool trobot_map_view::fix_buffer_covers(uint8_t address, uint64_t fix_time) {
  return links_.track_facts->fix_buffer_covers(address, fix_time);
}

// Seconds to whole milliseconds, rounded to the nearest: 1.2346 s gives 1235.
uint64_t map_track_facts_stand_in::tick_ms() { return uint64_t(std::llround(mono_now() * 1000.0)); }

// ---- Render pass ----

void trobot_map_view::render_map_view(tbmp_buf& buf, int mode) {
  // A call made from inside a running pass returns at once. The guard below clears the flag on
  // every way out, the early return without floors included.
  if (rendering || !panel_) return;
  rendering = true;
  struct clear_flag {
    bool& flag;
    ~clear_flag() { flag = false; }
  } guard{rendering};
  draw_mode = mode;
  // The pass's own moves of the view (the fit to the devices and its animation) are not
  // the operator's: the modem is sent the view only some time after the operator moved it.
  struct own_moves_unstamped {
    taffine_transform_map_view& t;
    // Remembers whether the stamp was clear before the pass. If the operator had already moved the
    // view, the stamp is kept; only one set by the pass itself is wiped.
    const bool was_clear = t.change_stamp() == 0;
    ~own_moves_unstamped() {
      if (was_clear) t.clear_change_stamp();
    }
  } unstamped{t_};
  if (!links_.floors->exists()) return;
  frame_time = mono_now();
  // Moves the view before the corners are computed and anything is painted, so the whole frame
  // uses one scale and offset.
  animation_step(frame_time);
  // Circles last for one pass and have to be added again in each. Any added between passes are
  // dropped here.
  frame_circles.clear();
  map_canvas canvas(buf, t_, panel_->client_width(), panel_->client_height());
  if (map_floor_plan* plan = links_.floors->top_floor_plan()) plan->draw(canvas);
  {
    std::lock_guard lock(item_lock);
    for (const auto& item : device_items) item->pair_position = {};
  }
  // Emptied for this pass, so a double click is tested only against boxes from the latest frame.
  frame_submap_boxes.clear();
  update_visible_corners();
  if (minimap) minimap->map_area_valid = minimap->toggle_valid = false;
  items.draw_base_layer(canvas, mode);
  {
    std::lock_guard lock(item_lock);
    // All items are prepared before the first is drawn, so drawing one can rely on what
    // prepare_frame set in the others. The lock spans both loops, so the list stays the same
    // between them.
    for (const auto& item : device_items) {
      item->drawn_in_frame = false;
      item->prepare_frame(canvas);
    }
    for (const auto& item : device_items) {
      if (!item->visible_in_frame) continue;
      item->draw(canvas, mode);
      item->draw_timed_marks(canvas);
    }
  }
  // The circles lie above the devices and below the top layer, so one added while the top layer is
  // drawn would come too late.
  draw_frame_circles(canvas);
  items.draw_top_layer(canvas, mode);
}

void trobot_map_view::draw_frame_circles(map_canvas& canvas) {
  const double scale = t_.scale();
  // The scale is in pixels per metre, so a radius of 50 at scale 100 is passed as 0.5.
  for (const frame_circle& c : frame_circles)
    canvas.circle_px(c.x, c.y, double(c.radius) / scale, color_t(c.colour), false, true);
}

void trobot_map_view::update_visible_corners() {
  if (!panel_) return;
  const double w = panel_->client_width(), h = panel_->client_height();
  visible_corners[0] = t_.back_point({0, 0, 0});
  visible_corners[1] = t_.back_point({0, h, 0});
  visible_corners[2] = t_.back_point({w, 0, 0});
  visible_corners[3] = t_.back_point({w, h, 0});
}

plane_range trobot_map_view::visible_plane_range() const {
  // Starts inverted so that the first corner sets all four limits. Each corner is looked at
  // because in a rotated view any of them may hold an extreme. The result is as old as the last
  // update_visible_corners.
  plane_range r{kCornerRangeStart, -kCornerRangeStart, kCornerRangeStart, -kCornerRangeStart};
  for (const tvector_3d& c : visible_corners) {
    const double u = plane_u(t_, c), v = plane_v(t_, c);
    r.u_min = std::min(r.u_min, u);
    r.u_max = std::max(r.u_max, u);
    r.v_min = std::min(r.v_min, v);
    r.v_max = std::max(r.v_max, v);
  }
  return r;
}

// ---- Input ----

bool trobot_map_view::mouse_down(int x, int y, int button) {
  pressed = true;
  // The zone editors see the press first, as a world point with a code 0 left, 1 right.
  if (editors && editors->zone_press(x, y, button == kLeftButton ? 0 : button == kRightButton ? 1 : 2)) return true;
  // Walked backwards, so where devices overlap the one drawn on top gets the press first. The
  // other items are asked only when no device took it.
  const std::vector<tdrawitem_ultrasound_beacon_calc*> in_order = device_items_in_draw_order();
  for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) {
    bool taken = false;
    (*it)->mouse_down(x, y, button, taken);
    if (taken) return true;
  }
  return items.mouse_down(x, y, button);
}

bool trobot_map_view::double_click(int x, int y) {
  const std::vector<tdrawitem_ultrasound_beacon_calc*> in_order = device_items_in_draw_order();
  for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) {
    bool taken = false;
    (*it)->double_click(x, y, taken);
    if (taken) return true;
  }
  // Selecting a submap comes last, only when no device or other item took the double click.
  return items.double_click(x, y) || select_submap_at(x, y);
}

bool trobot_map_view::select_submap_at(int x, int y) {
  // Where boxes overlap, the one recorded first wins.
  for (const frame_submap_box& box : frame_submap_boxes) {
    if (!point_in_polygon(x, y, box.outline)) continue;
    links_.submaps->select_submap(box.submap);
    return true;
  }
  return false;
}

void trobot_map_view::wheel(int x, int y, int delta) {
  if (delta == 0) return;
  // Parts of a notch add up while they turn the same way; a turn the other way starts over.
  if ((wheel_rest_ > 0) != (delta > 0)) wheel_rest_ = 0;
  wheel_rest_ += delta;
  // Division and remainder both round toward zero, so both directions behave alike: three deltas
  // of 50 add up to 150, which gives one notch and leaves 30, and -150 gives -1 and leaves -30.
  const int notches = wheel_rest_ / kWheelNotch;
  if (notches == 0) return;
  wheel_rest_ %= kWheelNotch;
  // One notch makes a step of 120 / 10 = 12, and two make 24. Rotation and the items get the whole
  // step, while zooming uses only its sign and so makes one zoom step per event.
  const int step = notches * kWheelNotch / kWheelStepDivisor;
  const int direction = step > 0 ? 1 : -1;
  if (links_.floors->top_floor_plan()) {
    // The floor-plan layer is scaled anew for the step.
    links_.window->request_floor_plan_rebuild(step);
    request_map_repaint();
    zoom_about_cursor(x, y, direction);
    return;
  }
  if (items.wheel(step)) return;
  // The operator's turn cancels a running pan or zoom and a waiting fit; otherwise animation_step
  // would overwrite the new view on the next frame.
  pan_start_time = 0;
  zoom_start_time = 0;
  fit_state_value = kFitIdle;
  fit_active = false;
  if (links_.window->ctrl_pressed()) {
    if (selector) selector->rotate_view_plane(step);
  } else {
    zoom_about_cursor(x, y, direction);
  }
  request_map_repaint();
}

void trobot_map_view::hover(int x, int y, uint32_t shift_state) {
  bool handled = false;
  // Asked in this order, and the first to claim the pointer ends the search. If none does, a hint
  // left from before is taken down.
  for (tdrawitem* item :
       {static_cast<tdrawitem*>(selector), static_cast<tdrawitem*>(mirror_beac), static_cast<tdrawitem*>(mirror_sz),
        static_cast<tdrawitem*>(updown), static_cast<tdrawitem*>(plus_scale), static_cast<tdrawitem*>(minus_scale),
        static_cast<tdrawitem*>(submap_m1m2), static_cast<tdrawitem*>(center_map)}) {
    if (!item) continue;
    item->hover(x, y, shift_state, handled);
    if (handled) return;
  }
  links_.window->cancel_map_hint();
}

void trobot_map_view::zoom_about_cursor(int x, int y, int direction) {
  // Remembers the world point under the cursor, lets the zoom button change the scale under its
  // own limits, then shifts the view so that the point is back under the cursor.
  const tvector_3d w = t_.back_point({double(x), double(y), 0});
  bool press = true;
  if (direction >= 1) {
    if (plus_scale) plus_scale->click(press, 0, 0);
  } else if (minus_scale) {
    minus_scale->click(press, 0, 0);
  }
  const tvector_3d s = t_.forward_point(w);
  const tvector_3d o = t_.offset();
  // If the point went from x = 200 to 215, the offset grows by 15. The y offset runs against
  // screen y, hence the minus. When the scale did not change, the shift is zero.
  t_.set_offset({o.x + (s.x - x), o.y - (s.y - y), o.z});
  last_view_move_time = mono_now();
}

// ---- Animation, focus, fit ----

void trobot_map_view::animation_step(double now) {
  if (!panel_) return;
  const panel_size size = map_image_size(*panel_);
  const int left = map_draw_area(*panel_).left;
  // Does not fit at once: it arms the next fit for 0.3 s after the movement ends.
  auto end_animation = [this, now] {
    fit_active = true;
    fit_not_before = now + kFitDelaySeconds;
    fit_state_value = kFitIdle;
  };
  if (zoom_start_time != 0) {
    fit_active = false;
    fit_state_value = kFitIdle;
    // A pan that waits for the zoom has its start moved along each frame, so its time does not run
    // out before its turn.
    if (pan_start_pending) pan_start_time = now;
    if (now <= zoom_start_time + zoom_duration) {
      // A set focus has its expiry pushed on in every animated frame, so it does not run out while
      // the view is moving.
      if (focus_expiry != 0) focus_expiry += kFocusPushSeconds;
      const auto b = float((now - zoom_start_time) / zoom_duration);
      // Goes linearly from start to target: from 100 to 40 at b = 0.25 gives 10 + 75 = 85.
      t_.set_scale(double(zoom_target_scale * b + zoom_start_scale * (1 - b)));
      const tvector_3d s = t_.forward_point(zoom_centre);
      // The sideways shift grows with b to half of left, so the point ends in the middle of the
      // area right of left instead of the middle of the panel. With left = 300 and b = 0.5 it is
      // 75 pixels.
      centre_on_screen_point(t_, *panel_, round_pixel(s.x - (left / 2) * double(b)), round_pixel(s.y));
    } else {
      zoom_start_time = 0;
      // With a pan waiting, the fit is not armed yet; the next frame takes the pan branch, which
      // arms it at its end.
      if (!pan_start_pending) end_animation();
    }
  } else if (pan_start_time != 0) {
    fit_active = false;
    fit_state_value = kFitIdle;
    if (now <= pan_start_time + pan_duration) {
      if (focus_expiry != 0) focus_expiry += kFocusPushSeconds;
      // The first frame of a pan takes its start point afresh, since a zoom before it may have
      // changed what lies in the middle. With the start set to now, b is 0 in this frame.
      if (pan_start_pending) {
        pan_start_pending = false;
        pan_start_time = now;
        pan_start_point = t_.back_point({double(size.width / 2), double((size.height - kBottomRows) / 2), 0});
      }
      const double b = (now - pan_start_time) / pan_duration;
      const tvector_3d p{b * pan_target_x + (1 - b) * pan_start_point.x, b * pan_target_y + (1 - b) * pan_start_point.y,
                         0};
      const tvector_3d s = t_.forward_point(p);
      centre_on_screen_point(t_, *panel_, round_pixel(s.x - (left / 2) * b), round_pixel(s.y));
    } else {
      pan_start_time = 0;
      end_animation();
    }
  }
}

bool trobot_map_view::view_animating() const {
  // A fit that is armed but still waiting counts as well, not just a movement under way.
  return pan_start_time != 0 || zoom_start_time != 0 || fit_state_value != kFitIdle || fit_active;
}

void trobot_map_view::set_focus_addresses(const std::vector<int32_t>& addresses, double seconds) {
  focus_addresses = addresses;
  focus_expiry = mono_now() + seconds;
}

void trobot_map_view::clear_focus_addresses() {
  focus_addresses.clear();
  // Zero means no focus timer; animation_step then leaves the expiry alone.
  focus_expiry = 0;
}

bool trobot_map_view::in_focus(int32_t address) const {
  // An empty list means no restriction: every device is in focus.
  return focus_addresses.empty() ||
         std::find(focus_addresses.begin(), focus_addresses.end(), address) != focus_addresses.end();
}

void trobot_map_view::devices_plane_bounds(double& u_min, double& u_max, double& v_min, double& v_max, int& count) {
  // Measured in the current view plane, over active, waking beacons and roviks in focus. When
  // count is 0 the bounds stay inverted, so callers must check it.
  u_min = v_min = kEmptyBounds;
  u_max = v_max = -kEmptyBounds;
  count = 0;
  for (const auto& item : device_items) {
    map_device_state s;
    if (!links_.devices->device_state(item->address(), s) || !s.active || s.sleeping || !(s.beacon || s.rovik) ||
        !in_focus(item->address()))
      continue;
    const tvector_3d p = item->shown_position();
    const double u = plane_u(t_, p), v = plane_v(t_, p);
    u_min = std::min(u_min, u);
    u_max = std::max(u_max, u);
    v_min = std::min(v_min, v);
    v_max = std::max(v_max, v);
    ++count;
  }
}

void trobot_map_view::reset_map_view() {
  if (!panel_ || !links_.window->exists()) return;
  const int w = panel_->client_width(), h0 = panel_->client_height();
  // Leaves out the 35 bottom rows unless nothing would remain: 300 rows give 265, but a panel of
  // 20 keeps its 20.
  const int h = h0 - kResetBottomRows < 1 ? h0 : h0 - kResetBottomRows;
  set_view_offset(t_, -w / 2, h / 2);
  // Fits 30 metres across the panel: a width of 900 pixels gives 30 pixels per metre.
  t_.set_scale(double(float(w) / float(kResetMetresAcross)));
}

bool trobot_map_view::device_shown(const tdrawitem_ultrasound_beacon_calc& item) {
  map_device_state s;
  return item.colour_status != 2 && links_.devices->device_state(item.address(), s) && s.active && !s.sleeping &&
         in_focus(item.address());
}

bool trobot_map_view::shown_devices_box(float& x_min, float& x_max, float& y_min, float& y_max) {
  // On false the box is still inverted and must not be used; both callers here return then.
  x_min = y_min = kEmptyBox;
  x_max = y_max = -kEmptyBox;
  bool any = false;
  for (const auto& item : device_items) {
    if (!device_shown(*item)) continue;
    const tvector_3d p = item->map_position();
    x_min = std::min(x_min, float(p.x));
    x_max = std::max(x_max, float(p.x));
    y_min = std::min(y_min, float(p.y));
    y_max = std::max(y_max, float(p.y));
    any = true;
  }
  return any;
}

void trobot_map_view::fit_pass() {
  if (!panel_) return;
  float x0, x1, y0, y1;
  if (!shown_devices_box(x0, x1, y0, y1)) return;
  const draw_area a = map_draw_area(*panel_);
  const panel_size size = map_image_size(*panel_);
  const tvector_3d m{(double(x0) + x1) / 2, (double(y0) + y1) / 2, 0};
  const tvector_3d p = t_.forward_point(m);
  const double d = std::hypot(p.x - (a.width / 2 + a.left), p.y - ((a.height - kBottomRows) / 2 + a.top));
  // The pan takes 2 ms per pixel: 400 pixels take 0.8 s, and from 1000 on it stays at 2 s. At 75
  // pixels or less the time is within the 0.15 s threshold and no pan is started.
  const double t = std::min(d * 2 / 1000, kMaxAnimationSeconds);
  const double now = mono_now();
  if (t > kPanThresholdSeconds) {
    pan_target_x = m.x;
    pan_target_y = m.y;
    pan_start_point = t_.back_point({double(size.width / 2), double((size.height - kBottomRows) / 2), 0});
    pan_start_time = now;
    pan_start_pending = true;  // a zoom started with it runs first
    pan_duration = t;
  }
  // The tighter direction decides: an 800 x 600 area and a 10 x 5 m box give min(80, 120) * 0.8 =
  // 64. A single device has a box of no size, so the division gives infinity and the clamp below
  // makes it kMaxScale.
  double s = std::min(a.width / std::fabs(double(x1) - x0), a.height / std::fabs(double(y1) - y0)) * kFitShare;
  s = std::clamp(s, kMinScale, kMaxScale);
  const double r = t_.scale() / s;
  // This only ever zooms out, and only by a clear margin: scale 100 against a wanted 64 gives r =
  // 1.56 and a zoom of 0.56 s, while a view that is already wide enough keeps its scale.
  if (r > kZoomOutRatio) {
    zoom_centre = t_.back_point({double(size.width / 2), double(size.height / 2), 0});
    zoom_start_scale = float(t_.scale());
    zoom_target_scale = float(s);
    zoom_start_time = now;
    zoom_duration = std::min(r - 1, kMaxAnimationSeconds);
  }
  // Stays armed only when no movement was started; otherwise the end of the animation arms the
  // next fit.
  fit_active = pan_start_time == 0 && zoom_start_time == 0;
  fit_state_value = kFitIdle;
}

void trobot_map_view::center_map_view() {
  fit_pass();
  fit_pass();
  links_.floors->request_rescale();
}

void trobot_map_view::center_map_view_unless_frozen() {
  if (!links_.submaps->frozen()) center_map_view();
}

void trobot_map_view::center_view_on_devices() {
  if (!panel_) return;
  float x0, x1, y0, y1;
  if (!shown_devices_box(x0, x1, y0, y1)) return;
  const tvector_3d p = t_.forward_point({(double(x0) + x1) / 2, (double(y0) + y1) / 2, 0});
  const draw_area a = map_draw_area(*panel_);
  // Jumps there at once and keeps the scale. The shift by half of left is the one a finished pan
  // ends with.
  centre_on_screen_point(t_, *panel_, round_pixel(p.x - (a.left / 2)), round_pixel(p.y));
  request_map_repaint();
}

namespace {
// One zoom step of the button that keeps the world point under screen point c there.
void zoom_keeping(taffine_transform_screen& t, tdrawitem_screen_rel* button, double cx, double cy) {
  if (!button) return;
  // Works as zoom_about_cursor does, but about a given screen point, and it carries the depth into
  // the offset as well.
  const tvector_3d w = t.back_point({cx, cy, 0});
  bool press = true;
  button->click(press, 0, 0);
  const tvector_3d c = t.forward_point(w);
  const tvector_3d o = t.offset();
  t.set_offset({o.x + (c.x - cx), o.y - (c.y - cy), o.z + c.z});
}
}  // namespace

void trobot_map_view::zoom_in_keeping_draw_area_centre() {
  if (!panel_) return;
  const draw_area a = map_draw_area(*panel_);
  // Holds the middle of the draw area, which starts at left and top, whereas the zoom out below
  // holds the middle of the whole panel.
  zoom_keeping(t_, plus_scale, a.width / 2 + a.left, a.height / 2 + a.top);
}

void trobot_map_view::zoom_out_keeping_panel_centre() {
  if (!panel_) return;
  zoom_keeping(t_, minus_scale, panel_->client_width() / 2, panel_->client_height() / 2);
}

}  // namespace vz
