/*
 * Carries a beacon or submap drag from the press to the drop and refuses it when nailed beacons
 * stand in the way. press records what was hit and where, start_after_hold turns a long enough
 * press into a drag, and check_beacon_move may end that drag at once. drop then places a single
 * beacon, moves the whole chain, or stores the move for apply_deferred_move. All of it shares the
 * one object from beacon_drag, where a negative pressed or dragged means there is none.
 */
#include "map/data/beacon_drag.h"

#include "base/util/mono_clock.h"
#include "map/data/submap_geometry.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

constexpr color_t kNoticeColour = 0x0040FF;
constexpr int kNoticeSeconds = 2, kNoticeSize = 12;
constexpr color_t kRefusalColour = 0x0158DC;
constexpr int kRefusalSeconds = 6;
const char* const kFloorPlanReason = "nailed to floorplan";
const char* const kEtherReason = "nailed to ether";

// The link must be set before anything here calls through it.
submap_moves_links& moves() { return *submap_moves_link(); }

}  // namespace

tdragging_beacon& beacon_drag() {
  static tdragging_beacon drag;
  return drag;
}

void tdragging_beacon::press(int32_t address, int32_t key, double x, double y, int32_t flags, int32_t submap) {
  // This range is what lets the later casts to uint8_t keep the address intact.
  if (address < 0 || address > 255) return;
  tvector_3d at;
  if (!main_submaps().links().map_position(uint8_t(address), at)) return;
  pressed = address;
  pressed_key = key;
  press_time = mono_now();
  if (flags & kSubmapPress) {
    press_x = x;
    press_y = y;
  } else {
    // The drag is measured from the beacon's own screen position, not from the spot that was hit:
    // a beacon at 100, pressed at 104 and dropped at 150, moves by 50.
    const tvector_3d s = moves().map_to_screen(at);
    press_x = s.x;
    press_y = s.y;
  }
  press_flags = flags;
  dragged_submap = submap;
  // Noted now, so letting go of Ctrl during the drag changes nothing.
  ctrl_at_press = moves().ctrl_held();
}

void tdragging_beacon::start_after_hold() {
  if (pressed < 0 || mono_now() - press_time <= kHoldSeconds) return;
  const submaps_links::device_facts f = main_submaps().links().device(uint8_t(pressed));
  // A mobile beacon or an absent device cannot be dragged by itself, but a submap press goes
  // through whatever the device is.
  if ((f.present && !f.rovik) || (press_flags & kSubmapPress)) {
    if (main_submaps().map_frozen()) {
      moves().show_notice("Map is frozen", kNoticeSeconds, kNoticeColour, kNoticeSize);
    } else {
      dragged = pressed;
      dragged_key = pressed_key;
    }
  }
  // The press is used up even when no drag began, so the frozen notice appears once per press.
  pressed = -1;
  if (dragged >= 0) check_beacon_move();
}

std::string tdragging_beacon::refusal_text(const std::vector<uint8_t>& beacons, bool rotation,
                                           const std::string& reason) {
  std::string list;
  for (uint8_t a : beacons) list += (list.empty() ? "n" : ",n") + std::to_string(a);
  const bool several = beacons.size() > 1;
  // Beacons 5 and 9 give "Can't move submap - beacons n5,n9 are nailed to ether".
  return std::string(rotation ? "Can't rotate submap - " : "Can't move submap - ") +
         (several ? "beacons " : "beacon ") + list + (several ? " are " : " is ") + reason;
}

bool tdragging_beacon::refuse(const std::vector<uint8_t>& beacons, bool rotation, const std::string& reason) {
  // An empty list is no objection: nothing is posted, the drag goes on, and the caller may try its
  // next check.
  if (beacons.empty()) return false;
  moves().post_drag_message(refusal_text(beacons, rotation, reason), kRefusalSeconds, kRefusalColour);
  moves().repaint();
  stop();
  return true;
}

void tdragging_beacon::check_beacon_move() {
  if (dragged < 0) return;
  const uint8_t beacon = uint8_t(dragged);
  // Tested before Ctrl, so a beacon nailed to the floor plan itself stays put even with Ctrl held;
  // Ctrl only skips the chain checks below.
  if (moves().nail_kinds(beacon) & tsubmaps_list::kNailFloorPlan) {
    moves().post_drag_message("Can't move: beacon n" + std::to_string(beacon) + " is nailed to floorplan",
                              kRefusalSeconds, kRefusalColour);
    moves().repaint();
    stop();
    return;
  }
  if (ctrl_at_press) return;
  tsubmaps_list& list = main_submaps();
  // With beacons nailed to the floor plan in the chain the drop moves this beacon alone.
  if (!list.collect_nailed_in_chain(beacon, tsubmaps_list::kNailFloorPlan).empty()) return;
  refuse(list.collect_nailed_in_chain(beacon, tsubmaps_list::kNailEther), false, kEtherReason);
}

bool tdragging_beacon::refuse_submap_move() {
  tsubmaps_list& list = main_submaps();
  tsubmap* s = list.selected();
  if (!s || s->members().empty()) return false;
  const uint8_t first = s->members().front().address;
  // The floor plan is asked first, so its reason is the one shown when both kinds of nail are
  // found.
  if (refuse(list.collect_nailed_in_chain(first, tsubmaps_list::kNailFloorPlan), false, kFloorPlanReason)) return true;
  return refuse(list.collect_nailed_in_chain(first, tsubmaps_list::kNailEther), false, kEtherReason);
}

bool tdragging_beacon::refuse_submap_rotation() {
  tsubmaps_list& list = main_submaps();
  tsubmap* s = list.selected();
  if (!s || s->members().size() < 2) return false;
  // The submap turns about a beacon it shares, so that the other submap keeps it.
  uint8_t pivot = s->starting_beacons[0];
  // The starting beacon stays the pivot if it is shared or if no member is; otherwise the last
  // shared member takes over.
  if (!list.other_submap_with_beacon(pivot, s)) {
    for (const tsubmap_member& m : s->members())
      if (list.other_submap_with_beacon(m.address, s)) pivot = m.address;
  }
  if (refuse(list.collect_nailed_for_rotation(s, pivot, tsubmaps_list::kNailFloorPlan), true, kFloorPlanReason))
    return true;
  return refuse(list.collect_nailed_for_rotation(s, pivot, tsubmaps_list::kNailEther), true, kEtherReason);
}

void tdragging_beacon::drop(double x, double y) {
  if (dragged < 0) return;
  tsubmaps_list& list = main_submaps();
  int32_t beacon = dragged;
  if (press_flags & kSubmapPress) {
    // A submap is moved through its first member. If it is gone or empty by now, the pressed
    // beacon is used.
    if (tsubmap* s = list.find_submap(dragged_submap); s && !s->members().empty()) beacon = s->members().front().address;
  }
  submap_moves_links& l = moves();
  // The order decides the kind of move: the first two branches take the drop point as a map
  // position for one beacon, the later ones take the screen offset since the press for the chain.
  if (l.assistant_in_setup()) {
    const tvector_3d p = l.screen_to_map(x, y);
    l.assistant_set_beacon_position(uint8_t(beacon), p.x, p.y);
  } else if (l.assistant_running() ||
             !list.collect_nailed_in_chain(uint8_t(beacon), tsubmaps_list::kNailFloorPlan).empty()) {
    const tvector_3d p = l.screen_to_map(x, y);
    l.place_beacon(uint8_t(beacon), p.x, p.y);
  } else if (list.first_pending_read() < 0) {
    list.move_chain(uint8_t(beacon), x - press_x, y - press_y);
  } else {
    // The submaps are being read: the move waits for their answers.
    deferred_move = {beacon, x - press_x, y - press_y, true};
  }
  stop();
}

void tdragging_beacon::apply_deferred_move() {
  tsubmaps_list& list = main_submaps();
  // There is one slot, so a second drop made while submaps are still being read replaces the
  // first.
  if (!deferred_move.pending || list.first_pending_read() >= 0) return;
  deferred_move.pending = false;
  list.move_chain(uint8_t(deferred_move.beacon), deferred_move.dx, deferred_move.dy);
}

}  // namespace vz
