// The floor plan under the map window's mouse. A left press on an unglued floor plan picks it
// up: while the button is held the view stays put and the 100 ms tick moves the picture by
// the cursor's travel instead; on release the submaps nailed to it follow and its file is
// written. A selected floor plan shows its border and eight handles that scale it. The
// two-point scaling takes two clicks on the picture and the real distance between them.
#include <QInputDialog>
#include <QMenu>

#include "base/messages/messages_list.h"
#include "base/util/colors.h"
#include "map/data/beacon_drag.h"
#include "map/data/submap_model.h"
#include "map/layers/floor_plan_layer.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

// How long each refusal stays up: start_floorplan_scaling uses the first for a glued floor plan
// and the second for its other refusals.
constexpr double kGluedSeconds = 3, kNailedSeconds = 6;
constexpr const char* kGluedRefusal = "Floorplan is glued. Can't scale";

// Takes map-window pixels and tests them in the picture's own coordinates, so callers never
// convert the cursor first.
bool inside_picture(const tdrawitem_raster_layer& layer, int x, int y) {
  double u, v;
  layer.screen_to_image(x, y, u, v);
  return layer.image_contains(u, v);
}

}  // namespace

// Writes floor even when it returns null; zero or less there means that no floor plan is on top.
// The pointer may be null for a positive floor too, so callers test the pointer, not the number.
tdrawitem_raster_layer* Tvodudoduz_graph_form::top_floorplan_layer(int& floor) {
  floor = links_.floors->top_floorplan();
  return floor > 0 ? links_.floors->floorplan_layer(floor) : nullptr;
}

// The handle number is the index into the table, so the order of the shapes must follow the
// numbering of the handles: 6 gives SizeFDiagCursor. Entry 0 only fills the place of "no handle";
// anything outside 1 to 8 drops the window's own cursor.
void Tvodudoduz_graph_form::set_substrate_scale_cursor(int handle) {
  static constexpr Qt::CursorShape kShapes[] = {Qt::ArrowCursor,     Qt::SizeHorCursor,   Qt::SizeVerCursor,
                                                Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                                Qt::SizeFDiagCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor};
  if (handle > 0 && handle < int(std::size(kShapes)))
    map_image_->setCursor(kShapes[handle]);
  else
    map_image_->unsetCursor();
}

// ---- the press ----

void Tvodudoduz_graph_form::scaling_press(int x, int y, Qt::MouseButton button) {
  // Clicks beside the picture are ignored and do not count as one of the two points.
  int floor = 0;
  tdrawitem_raster_layer* layer = top_floorplan_layer(floor);
  if (button != Qt::LeftButton || !layer || !inside_picture(*layer, x, y)) return;
  // The prompt is cleared only by an accepted click that brings the state to 2; an earlier click
  // leaves it up.
  if (scaling_.click(x, y) && scaling_.state() == 2)
    messages_left_->clear_message(command_slots_[size_t(command_message::scaling)].get());
}

// True means the press is used up here. False lets the caller go on with it, which is also the
// answer for a right press, where only the floor is noted for add_floorplan_items.
bool Tvodudoduz_graph_form::floorplan_press(int x, int y, Qt::MouseButton button) {
  int floor = 0;
  tdrawitem_raster_layer* layer = top_floorplan_layer(floor);
  if (!layer || beacon_drag().is_dragging()) return false;
  // A Ctrl-drag of the current submap keeps its submap: picking the floor plan up would
  // select the floor plan and so end the submap's selection under the drag.
  if (submap_dragging_) return false;
  if (button == Qt::RightButton) {
    right_clicked_floorplan_ = floor;
    return false;
  }
  if (button != Qt::LeftButton) return false;
  const map_floor_plans::floorplan_flags flags = links_.floors->floorplan_state(floor);
  // A selected floor plan scales by the handle under the cursor.
  if (flags.selected && layer->hover_handle != kHandleNone) {
    // hover_handle was left by the last move without the left button, in floorplan_handles_move.
    // From here active_handle steers the drag until the release.
    layer->begin_handle_drag(x, y);
    set_substrate_scale_cursor(layer->active_handle);
    return true;
  }
  if (inside_picture(*layer, x, y)) {
    // A glued floor plan stays where it is; the delayed click selects it.
    if (flags.glued) return false;
    // These two fields arm floorplan_movable. The floor number stays set after the release; it is
    // floorplan_drag_done_ that ends the drag.
    dragged_floorplan_ = floor;
    floorplan_drag_done_ = false;
    links_.floors->set_floorplan_selected(floor, true);
    return true;
  }
  // A press beside the picture deselects only under a plain arrow or hand. A resize shape left by
  // a handle keeps the selection.
  const Qt::CursorShape shape = map_image_->cursor().shape();
  if (shape == Qt::ArrowCursor || shape == Qt::PointingHandCursor)
    links_.floors->set_floorplan_selected(floor, false);
  return false;
}

// Selects a glued floor plan only, since floorplan_press has already selected an unglued one.
// Setting dragged_floorplan_ moves nothing here: floorplan_movable refuses while the glue is on.
void Tvodudoduz_graph_form::floorplan_click_select(int x, int y) {
  int floor = 0;
  tdrawitem_raster_layer* layer = top_floorplan_layer(floor);
  if (!layer || !links_.floors->floorplan_state(floor).glued || !inside_picture(*layer, x, y)) return;
  dragged_floorplan_ = floor;
  floorplan_drag_done_ = false;
  links_.floors->set_floorplan_selected(floor, true);
  repaint_requested = true;
}

// ---- moves ----

bool Tvodudoduz_graph_form::floorplan_handles_move(int x, int y, Qt::MouseButtons buttons) {
  int floor = 0;
  tdrawitem_raster_layer* layer = top_floorplan_layer(floor);
  if (!layer) return false;
  const map_floor_plans::floorplan_flags flags = links_.floors->floorplan_state(floor);
  if (!flags.selected) return false;
  if (buttons & Qt::LeftButton) {
    // A left drag that did not begin on a handle is no scaling, so the move goes back to the
    // caller.
    if (layer->active_handle == kHandleNone) return false;
    if (flags.glued) {
      post_command_message(true, command_message::scaling, kGluedRefusal, kGluedSeconds, kColourOrange);
      return true;
    }
    layer->drag_handle(x, y);
    set_substrate_scale_cursor(layer->active_handle);
    return true;
  }
  double u, v;
  layer->screen_to_image(x, y, u, v);
  // Refreshed on each move without the left button, because the next press trusts this value
  // instead of looking for the handle again.
  layer->hover_handle = layer->handle_at(u, v);
  if (layer->hover_handle == kHandleNone) return false;
  set_substrate_scale_cursor(layer->hover_handle);
  return true;
}

// Does not ask whether the floor plan is selected; floorplan_drag_step adds that condition itself.
bool Tvodudoduz_graph_form::floorplan_movable() {
  return dragged_floorplan_ > 0 && !floorplan_drag_done_ && !links_.floors->floorplan_state(dragged_floorplan_).glued &&
         !submap_dragging_ && !beacon_drag().is_dragging();
}

void Tvodudoduz_graph_form::floorplan_drag_step() {
  if (!floorplan_moved_) return;
  floorplan_moved_ = false;
  int floor = 0;
  tdrawitem_raster_layer* layer = top_floorplan_layer(floor);
  if (!layer) return;
  // Only the travel not yet applied: pressed at x = 100, cursor now at 130 and 20 already applied
  // gives dx = 10, and the applied sum becomes 30.
  const int dx = move_x_ - press_x_ - pan_applied_x_, dy = move_y_ - press_y_ - pan_applied_y_;
  // Counted even when the picture may not move, so that travel is not made up later in one jump.
  pan_applied_x_ += dx;
  pan_applied_y_ += dy;
  const bool moved = floorplan_movable() && links_.floors->floorplan_state(dragged_floorplan_).selected;
  layer->drag_step(dx, dy, moved);
  repaint_requested = true;
}

// ---- the release ----

void Tvodudoduz_graph_form::floorplan_mouse_up() {
  if (links_.floors->floor_count() <= 0) return;
  // The last travel of the drag, not yet applied by the 100 ms tick.
  floorplan_drag_step();
  // Must come after the last step, so that the sums hold the whole travel, and before
  // floorplan_drag_done_ is set, since floorplan_movable is false from then on.
  if (floorplan_movable() && (pan_applied_x_ != 0 || pan_applied_y_ != 0))
    main_submaps().follow_floorplan_drag(pan_applied_x_, pan_applied_y_);
  floorplan_drag_done_ = true;
  // The next drag measures from a new press point, so a remainder kept here would shift its first
  // step.
  pan_applied_x_ = pan_applied_y_ = 0;
  int floor = 0;
  tdrawitem_raster_layer* layer = top_floorplan_layer(floor);
  if (!layer) return;
  layer->apply_nail_shift();
  // The file is written only when the layer reports a change; a plain click costs no write.
  if (layer->changed) {
    layer->changed = false;
    links_.floors->save_floorplan(floor);
  }
  repaint_requested = true;
}

// ---- the map menu's floor-plan items and the two-point scaling ----

void Tvodudoduz_graph_form::add_floorplan_items(QMenu* menu) {
  // Floor and flags are copied into the actions below, so a click reverses the state the menu
  // showed when it was built. With no floor noted the flags are defaults and all three items are
  // disabled.
  const int floor = right_clicked_floorplan_;
  const map_floor_plans::floorplan_flags flags =
      floor > 0 ? links_.floors->floorplan_state(floor) : map_floor_plans::floorplan_flags{};
  QAction* selected = menu->addAction(QStringLiteral("Select floorplan"));
  QAction* glued = menu->addAction(QStringLiteral("Glue floorplan to ether"));
  QAction* scale = menu->addAction(QStringLiteral("Set floorplan scale by two points"));
  selected->setObjectName("floorplan_selected_item");
  glued->setObjectName("floorplan_glued_item");
  scale->setObjectName("floorplan_scale_item");
  for (QAction* a : {selected, glued}) {
    a->setCheckable(true);
    a->setEnabled(floor > 0);
  }
  selected->setChecked(flags.selected);
  glued->setChecked(flags.glued);
  scale->setEnabled(flags.selected);
  connect(selected, &QAction::triggered, this, [this, floor, flags] {
    links_.floors->set_floorplan_selected(floor, !flags.selected);
    repaint_requested = true;
  });
  connect(glued, &QAction::triggered, this, [this, floor, flags] {
    links_.floors->set_floorplan_glued(floor, !flags.glued);
    repaint_requested = true;
  });
  // Takes no floor along: the scaling looks up the top floor plan again when it starts.
  connect(scale, &QAction::triggered, this, [this] { start_floorplan_scaling(); });
}

void Tvodudoduz_graph_form::start_floorplan_scaling() {
  const int floor = links_.floors->top_floorplan();
  const bool glued = floor > 0 && links_.floors->floorplan_state(floor).glued;
  std::vector<int32_t> nailed;
  for (int a : links_.floors->nailed_beacons()) nailed.push_back(a);
  std::string refusal;
  // start makes the decision from the glue and the nailed beacons; on false its refusal text is
  // posted.
  if (scaling_.start(glued, nailed, refusal)) return;
  post_command_message(true, command_message::scaling, refusal, glued ? kGluedSeconds : kNailedSeconds,
                       kColourOrange);
}

void Tvodudoduz_graph_form::ask_scaling_distance() {
  messages_left_->clear_message(command_slots_[size_t(command_message::scaling)].get());
  auto* box = new QInputDialog(this);
  box->setObjectName("scaling_distance_box");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setInputMode(QInputDialog::DoubleInput);
  box->setLabelText(QStringLiteral("Distance between points, meters"));
  box->setDoubleDecimals(3);
  // The lower limit matches the three decimals and keeps a zero distance from being typed.
  box->setDoubleRange(0.001, 1000);
  box->setDoubleValue(1);
  box->move(map_point_to_screen(scaling_.x1, scaling_.y1));
  connect(box, &QInputDialog::finished, this,
          [this, box](int result) { scaling_distance_answer(result == QDialog::Accepted, box->doubleValue()); });
  // open returns at once, so the answer arrives later through finished. The box then deletes
  // itself, but Qt defers that, so the handler can still read its value.
  box->open();
}

void Tvodudoduz_graph_form::scaling_distance_answer(bool ok, double metres) {
  messages_left_->clear_message(command_slots_[size_t(command_message::scaling)].get());
  // A cancelled box is reported to scaling_ as well, before anything is scaled.
  if (!scaling_.answered(ok)) return;
  int floor = 0;
  // Looked up again because the window kept running while the box was open, and the floor plan may
  // have gone.
  tdrawitem_raster_layer* layer = top_floorplan_layer(floor);
  if (!layer) return;
  layer->scale_by_two_points(scaling_.x1, scaling_.y1, metres, scaling_.pixel_distance());
  if (layer->changed) {
    layer->changed = false;
    links_.floors->save_floorplan(floor);
  }
  repaint_requested = true;
}

}  // namespace vz
