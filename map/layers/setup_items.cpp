/*
 * Draws three kinds of helper items: the axes being chosen, diagnostic labels and round obstacles.
 * The axes item reads its source afresh on every draw, while the labels and obstacles keep their
 * own lists, changed through the add and remove methods. The obstacles set owns its obstacles and
 * draws them itself, setting each one's colour just before from the window's selection.
 */
#include "map/layers/setup_items.h"

#include "map/engine/map_canvas.h"

namespace vz {

namespace {
constexpr color_t kAxisColour = 0x008000;
constexpr color_t kSelectedObstacle = 0x808080;
constexpr color_t kObstacle = 0;
constexpr int kLabelOffset = 17;
}  // namespace

tdrawitem_axis_setup::tdrawitem_axis_setup(trobot_map_view* owner, axis_setup_source& source)
    : tdrawitem_map_object(owner, {}, 0), source_(source) {}

void tdrawitem_axis_setup::draw(map_canvas& c, int draw_mode) {
  if (draw_mode != 0 || source_.state() != kAxisSetupSide) return;
  // A beacon without an item counts as standing at the world origin.
  tvector_3d origin{}, x_axis{};
  if (!source_.device_position(source_.origin_address(), origin)) origin = {};
  if (!source_.device_position(source_.x_axis_address(), x_axis)) x_axis = {};
  c.line_at(origin, x_axis, kAxisColour, 1);
  // The second axis is built in panel pixels because the pointer is given in them.
  const tvector_3d p1 = c.transform.forward_point(origin), p2 = c.transform.forward_point(x_axis);
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  // The sign of the cross product tells the pointer's side of the X axis. With p1 (0, 0), p2 (10,
  // 0) and the pointer at (5, -5) it is 50, so side is 1 and the line ends at (0, -10), on the
  // pointer's side. A pointer exactly on the axis gives -1.
  const double side = (pointer_x - p1.x) * dy - dx * (pointer_y - p1.y) > 0 ? 1 : -1;
  c.map_line(p1.x, p1.y, p1.x + side * dy, p1.y - side * dx, kAxisColour, kLineSolid, 1);
}

tdrawitem_dbg_draw::tdrawitem_dbg_draw(trobot_map_view* owner) : tdrawitem_map_object(owner, {}, 0) {}

bool tdrawitem_dbg_draw::add_label(const std::string& text, const tvector_3d& position, color_t colour) {
  // A full set keeps its labels and drops the new one until clear() resets the count.
  if (count_ >= kMaxLabels) return false;
  texts_[size_t(count_)] = text.substr(0, kMaxText);
  positions_[size_t(count_)] = position;
  colours_[size_t(count_)] = colour;
  ++count_;
  return true;
}

void tdrawitem_dbg_draw::draw(map_canvas& c, int draw_mode) {
  if (draw_mode != 0) return;
  for (int i = 0; i < count_; ++i)
    c.text_at(positions_[size_t(i)], texts_[size_t(i)], kLabelOffset, kLabelOffset, colours_[size_t(i)], false);
}

tdrawitem_obstacle_round::tdrawitem_obstacle_round(trobot_map_view* owner, double x, double y, double radius)
    : tdrawitem_map_object(owner, {x, y, 0}, 0), radius(radius) {}

// Ignores the draw mode, unlike the axes and the labels.
void tdrawitem_obstacle_round::draw(map_canvas& c, int) { circle_at(c, position_, radius, colour, true); }

tdrawitem_obstacles_round::tdrawitem_obstacles_round(trobot_map_view* owner, obstacles_window& window)
    : tdrawitem_map_object(owner, {}, 0), window_(window) {}

void tdrawitem_obstacles_round::add_obstacle(double x, double y, double radius) {
  obstacles_.push_back(std::make_unique<tdrawitem_obstacle_round>(owner(), x, y, radius));
}

void tdrawitem_obstacles_round::set_obstacle_radius(int index, double radius) {
  if (index >= 0 && index < count()) obstacles_[size_t(index)]->radius = radius;
}

void tdrawitem_obstacles_round::remove_obstacle(int index) {
  // Later obstacles move down by one index, and a pointer obtained from obstacle() for the removed
  // one becomes invalid.
  if (index >= 0 && index < count()) obstacles_.erase(obstacles_.begin() + index);
}

const tdrawitem_obstacle_round* tdrawitem_obstacles_round::obstacle(int index) const {
  return index >= 0 && index < count() ? obstacles_[size_t(index)].get() : nullptr;
}

void tdrawitem_obstacles_round::draw(map_canvas& c, int draw_mode) {
  if (!window_.exists()) return;
  const int selected = window_.selected_index();
  for (int i = 0; i < count(); ++i) {
    tdrawitem_obstacle_round& o = *obstacles_[size_t(i)];
    // Rewritten on every draw, so a colour set elsewhere on an obstacle does not last.
    o.colour = i == selected ? kSelectedObstacle : kObstacle;
    o.draw(c, draw_mode);
  }
}

}  // namespace vz
