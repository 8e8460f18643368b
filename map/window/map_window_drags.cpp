// The map window's drags: a beacon pressed and held becomes a beacon drag that the drop
// (0.3 s after the release) hands to the submaps; Ctrl and a press on the map drag the
// current submap, drawn with its pending offset until the next paint commits it.
#include <QGuiApplication>

#include "base/util/mono_clock.h"
#include "map/data/beacon_drag.h"
#include "map/data/submap_model.h"
#include "map/links/submap_moves_links_on_map_window.h"
#include "map/view/device_item.h"
#include "map/view/map_buttons.h"
#include "map/window/map_window.h"

namespace vz {

submap_moves_links& Tvodudoduz_graph_form::submap_moves() {
  if (!submap_moves_) submap_moves_ = std::make_unique<submap_moves_links_on_map_window>(*this, view_);
  return *submap_moves_;
}

void Tvodudoduz_graph_form::beacon_press(int32_t address, int32_t mode, int32_t submap) {
  beacon_drag().press(address, 0, last_press_x_, last_press_y_, mode == 1 ? tdragging_beacon::kSubmapPress : 0, submap);
}

bool Tvodudoduz_graph_form::pending_screen_point(int32_t address, const tvector_3d& map_point, double& x, double& y) {
  tsubmaps_list& list = main_submaps();
  tsubmap* s = list.current_submap();
  const tpending_map_move& m = list.pending_move;
  if (!s || address < 0 || address > 255 || (m.drag_x == 0 && m.drag_y == 0 && m.rotation == 0)) return false;
  const uint8_t a = uint8_t(address);
  if (s->has_beacon(a) || s->settings.helper_beacon == a) {
    list.submap_point_to_screen(s, map_point, 0, x, y);
    return true;
  }
  if (m.drag_x == 0 && m.drag_y == 0) return false;
  // The rest of the chain goes with the dragged submap.
  list.clear_chain_marks();
  s->mark_chain(0);
  bool in_chain = false;
  for (int32_t i = 0; i < list.count() && !in_chain; ++i) in_chain = list.at(i)->visited && list.at(i)->has_beacon(a);
  list.clear_chain_marks();
  if (!in_chain) return false;
  const tvector_3d screen = submap_moves().map_to_screen(map_point);
  x = screen.x + m.drag_x;
  y = screen.y - m.drag_y;
  return true;
}

bool Tvodudoduz_graph_form::start_submap_drag(int x, int y, Qt::KeyboardModifiers mods) {
  tsubmaps_list& list = main_submaps();
  tsubmap* s = list.current_submap();
  if (!(mods & Qt::ControlModifier) || !s) return false;
  // Ctrl on a current submap never pans; it drags the submap when it may move.
  if (s->on_visible_floor() && !beacon_drag().is_dragging() && !map_edit_locked(view_) &&
      !beacon_drag().refuse_submap_move()) {
    submap_dragging_ = true;
    submap_drag_x_ = x;
    submap_drag_y_ = y;
    list.pending_move.drag_x = list.pending_move.drag_y = 0;
  }
  return true;
}

void Tvodudoduz_graph_form::drag_mouse_move(int x, int y, Qt::MouseButtons buttons) {
  if (!(buttons & Qt::LeftButton)) return;
  tdragging_beacon& drag = beacon_drag();
  drag.start_after_hold();
  // A press still waiting for its hold is a click that selects.
  if (drag.pressed >= 0) click_consumed_ = false;
  if (drag.is_dragging()) {
    const int64_t key = int64_t(drag.dragged) | int64_t(drag.dragged_key) << 32;
    if (tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item_by_key(key)) {
      const double depth = view_.transform().forward_point(item->map_position()).z;
      item->drag_position = view_.transform().back_point({double(x), double(y), depth});
      repaint_requested = true;
    }
  }
  tsubmaps_list& list = main_submaps();
  if (submap_dragging_ && list.current_submap()) {
    list.pending_move.drag_x = x - submap_drag_x_;
    list.pending_move.drag_y = submap_drag_y_ - y;
    repaint_requested = true;
  }
}

void Tvodudoduz_graph_form::drag_mouse_up(int x, int y) {
  if (submap_dragging_) {
    // Committed by the next paint, after the last dragged picture was drawn.
    if (main_submaps().current_submap())
      submap_commit_due_ = true;
    else
      submap_dragging_ = false;
    repaint_requested = true;
  }
  if (beacon_drag().is_dragging()) {
    beacon_drop_time_ = mono_now();
    beacon_drop_x_ = x;
    beacon_drop_y_ = y;
  }
}

void Tvodudoduz_graph_form::beacon_drag_tick() {
  tdragging_beacon& drag = beacon_drag();
  if (beacon_drop_time_ != 0 && mono_now() - beacon_drop_time_ > tdragging_beacon::kHoldSeconds) {
    beacon_drop_time_ = 0;
    if (drag.is_dragging()) drag.drop(beacon_drop_x_, beacon_drop_y_);
    repaint_requested = true;
  }
  // A drop that met submaps still being read waits for their answers.
  drag.apply_deferred_move();
}

void Tvodudoduz_graph_form::commit_submap_drag() {
  submap_commit_due_ = false;
  submap_dragging_ = false;
  main_submaps().commit_submap_drag();
  repaint_requested = true;
}

}  // namespace vz
