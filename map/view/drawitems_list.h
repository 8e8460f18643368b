// The ordered list of the map view's fixed items, which hands them input and drawing in
// list order, and the bases of the items anchored to a corner of the map panel: a plain
// rectangle, a raster picture, and the picture copied from one of the map window's
// pictures (the base of every on-map button).
#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "map/engine/bmp_buf.h"
#include "map/engine/drawitem.h"

namespace vz {

class map_panel;

// The list does not own its items: the map view creates and frees them.
class tdrawitems_list {
 public:
  void add(tdrawitem* item) { items_.push_back(item); }
  void clear() { items_.clear(); }

  // A press goes to every item until one takes it, and after that still to the items that
  // always receive the mouse; answers whether any item took it.
  bool mouse_down(int x, int y, int button);
  // Both end at the first item that takes the event.
  bool double_click(int x, int y);
  bool wheel(int delta);
  // The items that are not hidden, those below the device items, respectively above them.
  void draw_base_layer(map_canvas& canvas, int draw_mode);
  void draw_top_layer(map_canvas& canvas, int draw_mode);
  // Every sprite builds its picture again (colours or language changed).
  void rebuild_sprite_pictures();

  const std::vector<tdrawitem*>& items() const { return items_; }

 private:
  std::vector<tdrawitem*> items_;
};

enum anchor_kind : int32_t {
  kAnchorTopLeft = 0,
  kAnchorBottomLeft = 1,
  kAnchorTopRight = 2,
  kAnchorBottomRight = 4,
};

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

// An item in a rectangle of panel pixels, placed from one corner of the panel.
class tdrawitem_screen_rel : public tdrawitem {
 public:
  explicit tdrawitem_screen_rel(trobot_map_view* owner) : tdrawitem(owner) {}

  void set_anchor(int32_t kind, int32_t x, int32_t y);
  // Computes the rectangle of a width × height item on the panel (the panel's last pixel
  // column and row, see map_image_size) and answers its top-left corner.
  void place(const map_panel& panel, int32_t& x, int32_t& y, int32_t width, int32_t height);
  // Edges included.
  bool contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }

  // Left presses only: pressed is whether the press lies in the rectangle, and the click may
  // clear it to refuse the press.
  void mouse_down(int x, int y, int button, bool& taken) override;
  // A double click on the item does nothing and does not reach the map.
  void double_click(int x, int y, bool& taken) override { taken = contains(x, y); }
  virtual void click(bool& pressed, int x, int y) = 0;

  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t anchor_x = 0, anchor_y = 0, anchor = kAnchorTopLeft;

 protected:
  // Whether a press may reach the click at all.
  virtual bool accepts_press() { return true; }
};

// A picture of fixed size copied onto the back buffer, pixels of the key colour left out
// when the item is transparent.
class tdrawitem_raster : public tdrawitem_screen_rel {
 public:
  tdrawitem_raster(trobot_map_view* owner, int width, int height, pixel_t key_colour, bool transparent);

  tbmp_buf picture;
  pixel_t key_colour;
  bool transparent;
};

// The pictures of the map window that on-map items show.
enum class map_picture : int {
  none,
  centre,
  plus,
  plus_grey,
  minus,
  minus_grey,
  view_xy,
  view_yz,
  view_xz,
  view_xy_submap,
  mirror,
  mirror_m,
  mirror_sz,
  mirror_m_sz,
  mirror_sz_grey,
  mirror_m_sz_grey,
  ceiling_up,
  ceiling_down,
  ceiling_up_grey,
  ceiling_down_grey,
  submap_m1,
  submap_m2,
  submap_m1_grey,
  submap_m2_grey,
  freeze_map,
  freeze_map_frozen,
  freeze_submap,
  freeze_submap_frozen,
  freeze_zones,
  unfreeze_zones,
  update,
  update_grey,
  build_auto,
  build_auto_grey,
  build_manual,
  build_manual_grey,
  apply,
  apply_grey,
};

// Where the items find the map window's pictures; none while there is no such picture.
class map_picture_source {
 public:
  virtual ~map_picture_source() = default;
  virtual const QImage* picture(map_picture id) = 0;
};

// A raster item whose picture is copied from one of the map window's pictures. The colour
// of the picture's top-left pixel is transparent everywhere in it.
class tdrawitem_sprite : public tdrawitem_raster {
 public:
  tdrawitem_sprite(trobot_map_view* owner, int width, int height, pixel_t key_colour, bool transparent);

  void set_enabled(bool flag) { enabled = flag; }
  // Takes another picture and builds it.
  void set_source(map_picture id);
  virtual void rebuild_picture();

  // False when disabled; else by the visibility class: 0 always, 1 with the right-hand
  // column of buttons on, 2 with the map buttons on, 3 never.
  bool visible() override;
  void draw(map_canvas& canvas, int draw_mode) override;

  map_picture source = map_picture::none;
  bool enabled = true;
  // A colour word (0x00BBGGRR) for every visible pixel of the next picture, 0 for none.
  color_t tint = 0;
  int visibility_class = 0;

 protected:
  bool accepts_press() override { return visibility_class == 0 || visible(); }
  // The image becomes the picture, its top-left pixel's colour the key (and the tint,
  // when set, every other pixel's colour).
  void take_picture(const QImage& image);
};

}  // namespace vz
