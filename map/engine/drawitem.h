// The base of everything drawn on the map: the five input operations and the draw operation
// that the map view dispatches in list order. The list, the screen-anchored items and the
// map view itself build on it.
#pragma once

#include <cstdint>

namespace vz {

class map_canvas;
class trobot_map_view;

class tdrawitem {
 public:
  explicit tdrawitem(trobot_map_view* owner) : owner_(owner) {}
  virtual ~tdrawitem() = default;
  tdrawitem(const tdrawitem&) = delete;
  tdrawitem& operator=(const tdrawitem&) = delete;

  // Whether the item is shown now.
  virtual bool visible() { return true; }
  // A press at pixel (x, y); an item that acts on it sets taken.
  virtual void mouse_down(int x, int y, int button, bool& taken) { taken = false; }
  virtual void double_click(int x, int y, bool& taken) { taken = false; }
  // Answers whether the item handled the turn.
  virtual bool wheel(int delta) { return false; }
  // Movement without a press; an item that shows a hint or cursor sets handled.
  virtual void hover(int x, int y, uint32_t shift_state, bool& handled) {}
  // Paints the item on the canvas; the program renders with draw mode 0 only.
  virtual void draw(map_canvas& canvas, int draw_mode) = 0;

  trobot_map_view* owner() const { return owner_; }

  // The item gets every press, also one an earlier item took.
  bool always_receives_mouse = false;
  // Skipped by both draw passes.
  bool hidden = false;
  // Drawn in the second pass, after the device items.
  bool top_layer = false;

 private:
  trobot_map_view* owner_;
};

}  // namespace vz
