/*
 * Turns the submap list, distance matrix, super-map and device facts into plain structs for
 * drawing, and turns clicks and commands back into calls on those models. The views hold
 * references to the models, which must outlive them, and they build their answers afresh on a
 * call. The button rows work as a loop: the facts go out, the finished layout comes back through
 * the two drawn methods, which store the rectangles, and later presses, hints and wheel turns are
 * tested against those. In the distance table a pair is selected first, and the single-pair
 * commands then act on it. The zone and link views address a submap by its index in the list, the
 * map view's adapter by its submap number.
 */
#include "map/window/map_data_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "map/window/map_button_rows.h"

namespace vz {

namespace {

// Upper limit on the members that coverage() hands out and averages.
constexpr size_t kCoverageMembers = 10;
// A zone seen from aside with no heights set spans this far about the submap's height.
constexpr double kSideSpanM = 60;

}  // namespace

// ---- distance table ----

bool map_tables_view::current_submap_frozen() {
  const tsubmap* s = list_.current_submap();
  return s && s->frozen();
}

// The range check comes before the narrowing to uint8_t; without it 256 would be looked up as
// device 0 and -1 as device 255.
bool map_tables_view::device_exists(int32_t address) {
  return address >= 0 && address < 256 && list_.links().device(uint8_t(address)).present;
}

bool map_tables_view::is_mobile_beacon(int32_t address) {
  return address >= 0 && address < 256 && list_.links().device(uint8_t(address)).rovik;
}

// Besides reporting the pair's state this makes it the selected pair in frozen_, which
// pair_operation() and set_pair_distance() rely on, as neither is given any addresses. A default
// state comes back when an address is out of range or the selection is refused.
distance_pair_state map_tables_view::select_pair(int32_t row_address, int32_t column_address) {
  if (row_address < 0 || row_address > 255 || column_address < 0 || column_address > 255) return {};
  const int r = matrix_.find_row(uint8_t(row_address), 0), c = matrix_.find_row(uint8_t(column_address), 0);
  if (!frozen_.select(r, c)) return {};
  const range_pair_state p = matrix_.pair_state(r, c);
  return {.frozen = p.frozen, .excluded = !p.use, .cleared = p.cleared};
}

std::vector<distance_table_row> map_tables_view::distance_rows() {
  std::vector<distance_table_row> out;
  const tsubmap* current = list_.current_submap();
  // The limit counts matrix rows and not listed ones, so rows skipped below for their sub_key use
  // it up too. distance_cell() refuses indices from kRangeCells on, which keeps the two in step.
  for (int i = 0; i < std::min(matrix_.row_count(), kRangeCells); ++i) {
    range_matrix_row* r = matrix_.row_at(i);
    if (r->sub_key != 0) continue;
    const submaps_links::device_facts d = list_.links().device(r->address);
    // The table colours a mobile beacon's cells by this mark.
    r->is_rovik = d.rovik;
    out.push_back({.address = r->address,
                   .exists = d.present,
                   .shown = r->row_wanted,
                   .mobile = d.rovik,
                   .member = current && current->has_beacon(r->address),
                   .sleeping = d.sleeping});
  }
  return out;
}

// Tests each submap holding a against each submap holding b. One neighbour entry in either
// direction is enough: with a in submap 1 and b in submap 2, the pair is not foreign if 1 lists 2
// or if 2 lists 1.
bool map_tables_view::foreign_pair(uint8_t a, uint8_t b) const {
  if (list_.submap_with_both(a, b)) return false;
  for (int32_t i = 0; i < list_.count(); ++i) {
    const tsubmap* sa = list_.at(i);
    if (!sa->has_beacon(a)) continue;
    for (int32_t j = 0; j < list_.count(); ++j) {
      const tsubmap* sb = list_.at(j);
      if (sb->has_beacon(b) && (sa->is_nearby_submap(uint8_t(sb->id())) || sb->is_nearby_submap(uint8_t(sa->id()))))
        return false;
    }
  }
  // Both beacons must belong to some submap to be foreign to each other; a beacon in no submap
  // gives false here.
  return list_.first_submap_with_beacon(a) && list_.first_submap_with_beacon(b);
}

distance_cell_info map_tables_view::distance_cell(int32_t row_address, int32_t column_address) {
  if (row_address < 0 || row_address > 255 || column_address < 0 || column_address > 255) return {};
  const int r = matrix_.find_row(uint8_t(row_address), 0), c = matrix_.find_row(uint8_t(column_address), 0);
  // find_row() gives a negative index for an address with no row, and that must not reach the
  // matrix calls below.
  if (r < 0 || c < 0 || r >= kRangeCells || c >= kRangeCells) return {};
  const submaps_links::device_facts rd = list_.links().device(uint8_t(row_address)),
                                    cd = list_.links().device(uint8_t(column_address));
  distance_cell_info info;
  info.colour = matrix_.cell_color(r, c);
  // cell_text() and cell_stale() take indices one higher than cell_color() and distance_cell():
  // matrix row 0 is passed as 1.
  info.text = matrix_.cell_text(r + 1, c + 1);
  info.metres = matrix_.distance_cell(r, c).distance;
  // A distance of exactly 0 stands for no distance.
  info.has_distance = info.metres != 0;
  info.excluded = !matrix_.pair_state(r, c).use;
  // A mobile beacon is never marked foreign, whichever side of the pair it is on, and the search
  // through the submaps is then skipped.
  info.foreign = !rd.rovik && !cd.rovik && foreign_pair(uint8_t(row_address), uint8_t(column_address));
  info.stale = matrix_.cell_stale(r + 1, c + 1);
  // Only the column's device decides this; the row's is not asked.
  info.no_text = cd.robot;
  return info;
}

std::vector<int> map_tables_view::submaps() {
  std::vector<int> out;
  for (int32_t i = 0; i < list_.count(); ++i) out.push_back(list_.at(i)->id());
  return out;
}

// The three single-pair freeze commands and the two toggles work on the pair last chosen through
// select_pair(). The commands for all pairs get a filter instead, which lives on the stack and is
// valid only during the call.
void map_tables_view::pair_operation(distance_op op) {
  // Freezing and unfreezing every pair takes the rows of the current submap's beacons.
  struct current_members : frozen_range_filter {
    explicit current_members(const tsubmaps_list& l) : list(l) {}
    bool accepts(uint8_t a) override { return list.current_submap_has_beacon(a); }
    const tsubmaps_list& list;
  } members(list_);
  switch (op) {
    case distance_op::freeze: frozen_.freeze_pair(); break;
    case distance_op::freeze_average: frozen_.freeze_average(false); break;
    case distance_op::unfreeze: frozen_.unfreeze_pair(); break;
    case distance_op::toggle_use: frozen_.toggle_use(); break;
    case distance_op::freeze_all: frozen_.freeze_all(&members); break;
    case distance_op::unfreeze_all: frozen_.unfreeze_all(&members); break;
    case distance_op::toggle_clear: frozen_.toggle_cleared(); break;
  }
}

// ---- submap buttons ----

bool submap_distances_good(const tsubmap& s, const range_matrix& matrix) {
  // A submap with fewer than two members has no pair to test and counts as good, so callers that
  // care must look at the member count themselves, as notice() does.
  const auto& m = s.members();
  // Each unordered pair is visited once: three members give 0-1, 0-2 and 1-2. One missing or bad
  // pair settles the answer.
  for (size_t i = 0; i < m.size(); ++i)
    for (size_t j = i + 1; j < m.size(); ++j) {
      // Only a negative value means a missing distance here; 0 passes this test.
      if (matrix.distance_between(m[i].address, m[j].address) < 0) return false;
      if (matrix.pair_bad(m[i].address, m[j].address)) return false;
    }
  return true;
}

submap_bar_facts submap_rows_view::submaps() {
  submap_bar_facts f;
  const tsubmap* selected = list_.selected();
  submaps_links& links = list_.links();
  const int32_t device = links.selected_device();
  f.map_button_shown = true;
  f.first_visible = list_.first_visible_tab;
  for (int32_t i = 0; i < list_.count(); ++i) {
    const tsubmap& s = *list_.at(i);
    submap_button_facts b;
    b.number = s.id();
    b.sleeping = s.sleeping;
    b.frozen = s.frozen();
    b.has_sleeping_beacon = s.has_sleeping_beacon();
    b.members = int(s.members().size());
    b.distances_good = distances_good(s);
    // The selected submap is never shown as its own neighbour, even if its list should name it.
    b.nearby_of_selected = selected && selected != &s && selected->is_nearby_submap(uint8_t(s.id()));
    // The selected device may be a number that is no address, so the range is checked before the
    // cast.
    b.has_selected_device = device >= 0 && device < 256 && s.has_beacon(uint8_t(device));
    b.used_for_tracking = !s.not_used_for_tracking;
    b.current_pair = s.id() == list_.router_submaps[0] || s.id() == list_.router_submaps[1];
    b.selected = selected == &s;
    f.submaps.push_back(b);
  }
  // Over a tarnex the submaps not in the selected map of the super-map are greyed.
  if (const tsupermap_map* map = supermap_.selected_map; map && tarnex_modem())
    for (submap_button_facts& b : f.submaps) b.outside_current_map = !map->has_submap(uint8_t(b.number));
  return f;
}

void submap_rows_view::submap_bar_drawn(const bar_layout& layout) {
  // The old rectangles go first, so that a tab scrolled out of the row can no longer be hit where
  // it used to be.
  list_.clear_tab_rects();
  for (const bar_button& b : layout.buttons) {
    const tsubmap_rect r{b.x, b.y, b.x + kBarButtonWidth, b.y + kBarButtonHeight};
    // The add and Map buttons have reserved indices and go to the two head tabs; an index from 0
    // up is a position in the submap list. The check against count() covers a list that has shrunk
    // since the layout was made.
    if (b.index == kAddButton)
      list_.head_tabs[0] = r;
    else if (b.index == kMapButton)
      list_.head_tabs[1] = r;
    else if (b.index >= 0 && b.index < list_.count())
      list_.at(b.index)->tab = r;
  }
  list_.last_visible_tab = layout.last_visible;
  list_.tab_strip_shown = !layout.buttons.empty();
  // min_element() on an empty range returns the end, which must not be dereferenced. With no
  // buttons the previous strip top stays as it was.
  if (!layout.buttons.empty())
    list_.tab_strip_top = std::min_element(layout.buttons.begin(), layout.buttons.end(), [](const bar_button& a, const bar_button& b) {
                            return a.y < b.y;
                          })->y;
}

// Placed maps and free modems go out as two lists. map_bar_drawn() finds a modem again by its
// place among the free ones, so the order and the modem_is_free() test must stay the same in both
// methods.
supermap_bar_facts submap_rows_view::supermap() {
  supermap_bar_facts f;
  f.first_visible = supermap_.first_tile;
  for (const auto& m : supermap_.maps)
    f.maps.push_back({m->number, m->greyed || m->tag != 0, m.get() == supermap_.selected_map});
  for (const auto& m : supermap_.modems)
    if (supermap_.modem_is_free(*m)) f.unplaced.push_back({m->cpu_id, m.get() == supermap_.selected_modem});
  return f;
}

void submap_rows_view::map_bar_drawn(const bar_layout& layout) {
  tsupermap& s = supermap_;
  s.clear_hit_rects();
  // Rebuilt in the order in which supermap() listed the unplaced modems, because a button carries
  // only a position in that list. The pointers are borrowed from s.modems and used only within
  // this call.
  std::vector<tsupermap_modem*> free;
  for (const auto& m : s.modems)
    if (s.modem_is_free(*m)) free.push_back(m.get());
  for (const bar_button& b : layout.buttons) {
    // This rectangle takes both x values first and then both y values, unlike tsubmap_rect, which
    // takes x, y, x, y.
    const tsupermap_rect r{b.x, b.x + kBarButtonWidth, b.y, b.y + kBarButtonHeight};
    if (b.index == kAddButton) {
      s.add_tile_rect = r;
    } else if (b.index >= 0 && b.index < int(s.maps.size())) {
      s.maps[size_t(b.index)]->tile_rect = r;
    } else if (const int n = -3 - b.index; n >= 0 && n < int(free.size())) {
      // Free modems are numbered downwards from -3: button -3 is free[0] and -5 is free[2].
      free[size_t(n)]->tile_rect = r;
    }
  }
  // Tiles are counted through the maps and then the free modems, so 3 maps and 2 modems give 4.
  // The cast comes before the subtraction, so no tiles at all give -1 and not a wrapped unsigned
  // value.
  s.last_tile = int32_t(s.maps.size() + free.size()) - 1;
  s.per_page = bar_buttons_per_row(map_page_left());
}

bool submap_rows_view::bar_press(int x, int y, int kind) {
  if (!submap_bar_shown()) return false;
  // The super-map's tiles are asked first; the submap tabs see only the presses that the super-map
  // did not take.
  if (supermap_.mouse_down(x, y, kind)) return true;
  const tsubmaps_list::tab_press p = list_.tab_press_at(x, y, kind);
  switch (p.action) {
    case tsubmaps_list::tab_action::none: return false;
    case tsubmaps_list::tab_action::add_submap:
      // The submap appears with the next mask read, which then selects it. A refused
      // command says why: the modem takes no submap command before its devices/submaps
      // mask was read from it (the refusal asks for that read).
      if (!list_.send_add_submap())
        post_submap_message(list_.next_submap_number() < 0 ? "No submap can be added: 254 is the last submap number"
                                                            : "Submap not added: the modem's submaps are being read, "
                                                              "click + again in a moment");
      // Reached after a refused command as well as after one that was sent, so a press on the add
      // button unfreezes the map in either case.
      if (list_.map_frozen()) list_.set_map_frozen_flag(false);
      return true;
    case tsubmaps_list::tab_action::select_modem: select_modem(); return true;
    case tsubmaps_list::tab_action::select_submap:
    case tsubmaps_list::tab_action::submap_menu:
      // The super-map follows the press before the submap is selected. The check is needed because
      // the id is read through the pointer.
      if (p.submap) supermap_.follow_pressed_submap(uint8_t(p.submap->id()), kind);
      list_.select_submap(p.submap);
      // The menu waits in menu_ until take_submap_menu() fetches it and leaves the field empty, so
      // one press opens it once.
      if (p.action == tsubmaps_list::tab_action::submap_menu) menu_ = list_.show_submap_menu(p.submap);
      return true;
  }
  return false;
}

bool submap_rows_view::bar_double_click(int x, int y) {
  if (!submap_bar_shown()) return false;
  tsubmap* s = list_.submap_at(x, y);
  if (!s) return false;
  list_.toggle_sleep(s);
  return true;
}

bool submap_rows_view::bar_wheel(int x, int y, int delta) {
  if (!submap_bar_shown() || !(list_.submap_at(x, y) || list_.in_add_button(x, y) || list_.in_map_button(x, y)))
    return false;
  // A delta of 0 or below steps forward, a positive one steps back.
  page_submaps(delta <= 0 ? 1 : -1);
  return true;
}

// The page controls: a page of tabs.
void submap_rows_view::page_submaps(int step) {
  // This rectangle comes from the last draw. If the Map button was not in that layout its width is
  // zero, and the scroll is told that no such button takes up room.
  const tsubmap_rect& map_button = list_.head_tabs[1];
  list_.scroll_tab_range(step, bar_buttons_per_row(submap_page_left(), true), map_button.right > map_button.left);
}

int submap_rows_view::submap_page_left() {
  const int left = window_page_left(false);
  return left >= 0 ? left : kBarLeft + 5 * kBarButtonPitch + 2;
}

int submap_rows_view::map_page_left() {
  const int left = window_page_left(true);
  // Without controls of their own the map tiles end where the submap row does, which has its own
  // fallback.
  return left >= 0 ? left : submap_page_left();
}

std::string submap_rows_view::bar_hint(int x, int y) {
  if (!submap_bar_shown()) return {};
  // Uses the same hit test as a real press of kind 0 but does not act on the result, so the hint
  // names what a click there would do. The Map button and empty space give no hint.
  const tsubmaps_list::tab_press p = list_.tab_press_at(x, y, 0);
  if (p.action == tsubmaps_list::tab_action::add_submap) return "Click to add new submap";
  if (p.action != tsubmaps_list::tab_action::select_submap || !p.submap) return {};
  char number[8];
  // At least two digits: 3 becomes 03, while 254 stays 254.
  std::snprintf(number, sizeof number, "%02d", int(p.submap->id()));
  return std::string("Submap ") + number + ". Click to select";
}

map_rows_source::notice_facts submap_rows_view::notice() {
  notice_facts n;
  const tsubmap* s = list_.selected();
  // With nothing selected, or with a frozen submap, the default facts go back and
  // selected_unfrozen is not set here.
  if (!s || s->frozen()) return n;
  n.selected_unfrozen = true;
  n.number = s->id();
  int members = 0;
  for (const tsubmap_member& m : s->members()) {
    const submaps_links::device_facts d = list_.links().device(m.address);
    // Mobile beacons count neither as members nor as sleepers, so a submap with one stationary and
    // one mobile beacon is reported as having one member.
    if (d.rovik) continue;
    ++members;
    if (d.present && d.sleeping)
      n.sleeping_members += (n.sleeping_members.empty() ? "" : ", ") + std::to_string(m.address);
  }
  // The order of the tests matters. Sleeping members come first, since they are reported whatever
  // the count, and 0 and 1 members must be caught before distances_good(), which would call a
  // submap without pairs complete.
  n.state = !n.sleeping_members.empty() ? submap_notice_state::sleeping
            : members == 0             ? submap_notice_state::no_members
            : members == 1             ? submap_notice_state::one_member
            : distances_good(*s)       ? submap_notice_state::complete
                                       : submap_notice_state::bad_distances;
  return n;
}

// ---- service zones ----

int service_zones_view::selected_index() {
  const tsubmap* s = list_.selected();
  return s ? list_.index_of_submap(s->id()) : -1;
}

// The first member with a map position decides alone; later members on other floors are not looked
// at. Heights are passed on in thousandths, rounded to the nearest: 2.5 becomes 2500.
bool service_zones_view::on_visible_floor(int index) {
  tsubmap* s = at(index);
  if (!s) return false;
  if (floors_.show_all()) return true;
  for (const tsubmap_member& m : s->members())
    if (tvector_3d placed; list_.links().map_position(m.address, placed))
      return floors_.z_range_visible(std::llround(placed.z * 1000), 0);
  return floors_.z_range_visible(std::llround(double(s->settings.z_shift) * 1000), 0);
}

bool service_zones_view::plane_parallel_to_view(int index) {
  tsubmap* s = at(index);
  if (!s) return false;
  const int32_t plane = view_.view_plane();
  // In the submap plane only the selected submap is parallel to the view, even if another one lies
  // in the same plane. In the XY plane each submap without rotation is, and in other view planes
  // none.
  return plane == kViewPlaneSubmap ? s == list_.selected() : plane == kViewPlaneXY && !s->plane().has_rotation();
}

void service_zones_view::select(int index) { list_.select_submap(at(index)); }

int service_zones_view::submap_id(int index) {
  const tsubmap* s = at(index);
  return s ? s->id() : -1;
}

// Returns the submap's own array, so changes made through the reference edit the zone directly;
// call mark_changed() after them to set the change flag. Bad indices share the one member empty_,
// which must be left empty by callers.
tvector_3d_array& service_zones_view::polygon(int index) {
  tsubmap* s = at(index);
  return s ? s->service_area : empty_;
}

// The inverse of plane_to_world(). For an index without a submap both return the point unchanged.
tvector_3d service_zones_view::to_plane(int index, const tvector_3d& world) {
  tsubmap* s = at(index);
  return s ? s->plane().back_point(world) : world;
}

tvector_3d service_zones_view::plane_to_world(int index, const tvector_3d& p) {
  tsubmap* s = at(index);
  return s ? s->plane().forward_point(p) : p;
}

tvector_3d service_zones_view::vertex_world(int index, const tvector_3d& vertex) {
  tsubmap* s = at(index);
  if (!s) return vertex;
  // The vertex's own z is ignored: the zone's floor is drawn at the submap's height plus the
  // zone's bottom, so a shift of 2 and a bottom of -0.5 give 1.5 in the plane.
  return s->plane().forward_point({vertex.x, vertex.y, double(s->settings.z_shift) + s->settings.zone_bottom});
}

service_zone_look service_zones_view::look(int index) {
  service_zone_look l;
  const tsubmap* s = at(index);
  if (!s) return l;
  const tsubmap* selected = list_.selected();
  uint8_t state = 0;
  int32_t emphasis = 1;
  s->get_draw_state(state, emphasis);
  l.sleeping = s->sleeping;
  l.line_style = state;
  l.emphasised = emphasis == 2;
  l.selected = selected == s;
  l.nearby_of_selected = selected && selected != s && selected->is_nearby_submap(uint8_t(s->id()));
  l.plane_parallel = plane_parallel_to_view(index);
  const double z = s->settings.z_shift, bottom = s->settings.zone_bottom, top = s->settings.zone_top;
  // Heights count as unset only when both are 0. A shift of 2 then spans -58 to 62, while a bottom
  // of 0 with a top of 3 is a set range and gives 2 to 5.
  if (bottom == 0 && top == 0) {
    l.z_low = z - kSideSpanM, l.z_high = z + kSideSpanM;
  } else {
    l.z_low = z + bottom, l.z_high = z + top;
  }
  l.single_member = s->members().size() == 1;
  l.only_for_z = s->only_for_z;
  return l;
}

service_zone_coverage service_zones_view::coverage(int index) {
  service_zone_coverage c;
  const tsubmap* s = at(index);
  if (!s) return c;
  c.max_distance_m = s->settings.max_range;
  double sx = 0, sy = 0;
  for (const tsubmap_member& m : s->members()) {
    // Stopping here also ends the sums, so the reference is the centre of the members taken and
    // not of all.
    if (c.members.size() >= kCoverageMembers) break;
    c.members.push_back({.position = m.position});
    sx += m.position.x, sy += m.position.y;
  }
  // The mean of the members' x and y: (0, 0) and (4, 2) give (2, 1). Without members the default
  // reference stays and the division by zero is avoided.
  if (!c.members.empty()) c.reference = {sx / double(c.members.size()), sy / double(c.members.size())};
  return c;
}

void service_zones_view::mark_changed(int index) {
  if (tsubmap* s = at(index)) s->service_area_changed = true;
}

void service_zones_view::set_owner_mouse(int index) {
  tsubmap* s = at(index);
  if (!s) return;
  // The three owner fields belong together and are set as one record: who drew the zone, when, and
  // by what means.
  s->service_area_owner_user = true;
  s->owner_time = list_.links().now_days();
  s->owner_source = "mouse";
}

// ---- the map view's submaps ----

int map_submaps_on_submaps_list::selected() {
  const tsubmap* s = list_.selected();
  return s ? s->id() : -1;
}

bool map_submaps_on_submaps_list::locked(int number) {
  // The argument is a submap number, not a list index as in service_zones_view. The getters here
  // answer for an unknown number with a fixed value, and the setters do nothing.
  const tsubmap* s = list_.find_submap(number);
  return s && s->locked();
}

bool map_submaps_on_submaps_list::mirror(int number) {
  const tsubmap* s = list_.find_submap(number);
  return s && s->mirror;
}

void map_submaps_on_submaps_list::set_mirror(int number, bool on) {
  if (tsubmap* s = list_.find_submap(number)) s->mirror = on;
}

bool map_submaps_on_submaps_list::service_zone_mirror(int number) {
  const tsubmap* s = list_.find_submap(number);
  return s && s->service_area_mirror;
}

void map_submaps_on_submaps_list::set_service_zone_mirror(int number, bool on) {
  if (tsubmap* s = list_.find_submap(number)) s->service_area_mirror = on;
}

bool map_submaps_on_submaps_list::beacons_on_top(int number) {
  const tsubmap* s = list_.find_submap(number);
  return !s || s->beacons_on_top;
}

void map_submaps_on_submaps_list::set_beacons_on_top(int number, bool on) {
  if (tsubmap* s = list_.find_submap(number)) s->beacons_on_top = on;
}

void map_submaps_on_submaps_list::select_submap(uint8_t number) {
  // An unknown number leaves the selection alone, whereas service_zones_view::select() passes a
  // null pointer on to the list.
  if (tsubmap* s = list_.find_submap(number)) list_.select_submap(s);
}

bool map_submaps_on_submaps_list::submap_colour(int number, color_t& out) {
  const tsubmap* s = list_.find_submap(number);
  if (!s) return false;
  // out is written only on success, so a caller's preset colour survives an unknown submap.
  out = color_t(s->colour);
  return true;
}

int32_t map_submaps_on_submaps_list::attached_rovik_of(int32_t beacon) {
  if (beacon < 0 || beacon > 255) return 0;
  const tsubmap* s = list_.find_attached_submap(uint8_t(beacon));
  return s ? s->settings.attach_rovik : 0;
}

bool map_submaps_on_submaps_list::beacon_passes_filter(int32_t address) {
  // The range tests come first, so the cast sees only values from 0 to 255.
  return address < 0 || address > 255 || list_.beacon_shown(uint8_t(address));
}

// ---- links between beacons ----

bool submap_links_view::link(int32_t index, map_submap_link& out) {
  if (index < 0 || index >= list_.count()) return false;
  const tsubmap& s = *list_.at(index);
  // The caller may reuse one struct for several links; without this reset the members would pile
  // up and the counts would run on.
  out = {};
  out.number = uint8_t(s.id());
  for (const tsubmap_member& m : s.members()) {
    out.members.push_back(m.address);
    const submaps_links::device_facts d = list_.links().device(m.address);
    // All members are listed in out.members, but only present beacons that are not robots enter
    // the two counts, so beacon_units can be smaller than the member list.
    if (!d.present || !d.beacon || d.robot) continue;
    ++out.beacon_units;
    if (!d.sleeping) ++out.awake_beacons;
  }
  // The ends are the first two members in the submap's order. With one member only from is set;
  // further members do not change the ends.
  if (!out.members.empty()) out.from = out.members[0];
  if (out.members.size() > 1) out.to = out.members[1];
  out.in_use = !s.not_used_for_tracking;
  out.hidden = !s.stat_beacons_visible;
  out.mirrored = s.mirror;
  int32_t emphasis = 1;
  s.get_draw_state(out.line_style, emphasis);
  out.emphasis = emphasis;
  out.direction = s.settings.rotation_centideg;
  out.line_length = s.settings.max_range;
  return true;
}

// The array has 256 entries and the index is a uint8_t, so each number has its slot and no range
// check is needed. A number nothing was stored for reads back the initial value.
void submap_links_view::store_to_position(uint8_t number, const tvector_3d& p) { to_ends_[number] = p; }

tvector_3d submap_links_view::to_position(uint8_t number) { return to_ends_[number]; }

}  // namespace vz
