/*
 * Passes mouse, wheel and draw calls to the map's items in list order, and places and paints the
 * items that are fixed to a corner of the panel. Drawing a sprite first places it, which also
 * records its bounds on the panel, and then copies its picture to the canvas. Sprite pictures are
 * prepared ahead of drawing from a shared source and have to be rebuilt to pick up a new source or
 * tint.
 */
#include "map/view/drawitems_list.h"

#include "base/settings/global_params.h"
#include "map/engine/map_canvas.h"
#include "map/engine/map_panel.h"
#include "map/view/map_view.h"

namespace vz {

namespace {
// The width is narrowed only if the part inside the window, less one, exceeds this, so from 103
// pixels up.
constexpr int kMinShownWidth = 101;
}  // namespace

// Once an item takes the press, later ones are skipped unless they ask to receive every press.
// Each gets a fresh flag, because an item's handler may reset it to false and would lose an
// earlier take.
bool tdrawitems_list::mouse_down(int x, int y, int button) {
  bool taken = false;
  for (tdrawitem* item : items_) {
    if (taken && !item->always_receives_mouse) continue;
    bool item_taken = false;
    item->mouse_down(x, y, button, item_taken);
    taken = taken || item_taken;
  }
  return taken;
}

bool tdrawitems_list::double_click(int x, int y) {
  for (tdrawitem* item : items_) {
    bool taken = false;
    item->double_click(x, y, taken);
    if (taken) return true;
  }
  return false;
}

bool tdrawitems_list::wheel(int delta) {
  for (tdrawitem* item : items_)
    if (item->wheel(delta)) return true;
  return false;
}

// Call before draw_top_layer on the same canvas, so that top items cover these. Within a layer,
// later items cover earlier ones.
void tdrawitems_list::draw_base_layer(map_canvas& canvas, int draw_mode) {
  for (tdrawitem* item : items_)
    if (!item->hidden && !item->top_layer) item->draw(canvas, draw_mode);
}

void tdrawitems_list::draw_top_layer(map_canvas& canvas, int draw_mode) {
  for (tdrawitem* item : items_)
    if (!item->hidden && item->top_layer) item->draw(canvas, draw_mode);
}

void tdrawitems_list::rebuild_sprite_pictures() {
  for (tdrawitem* item : items_)
    if (auto* sprite = dynamic_cast<tdrawitem_sprite*>(item)) sprite->rebuild_picture();
}

void tdrawitem_screen_rel::set_anchor(int32_t kind, int32_t x, int32_t y) {
  anchor = kind;
  anchor_x = x;
  anchor_y = y;
}

void tdrawitem_screen_rel::place(const map_panel& panel, int32_t& x, int32_t& y, int32_t width, int32_t height) {
  panel_size size = map_image_size(panel);
  // Items anchored to the right stay visible on a panel that reaches beyond the window.
  if (const int inside = panel.width_inside_window(); inside < panel.client_width() && inside - 1 > kMinShownWidth)
    size.width = inside - 1;
  // The offsets are measured inwards from the anchor corner to the item's left and top edges, so a
  // right-hand offset must include the item's width. With a width of 899, a right anchor and an
  // offset of 50, x is 849; a 40 pixel item then ends at 889.
  x = anchor_x;
  y = anchor_y;
  if (anchor == kAnchorBottomLeft || anchor == kAnchorBottomRight) y = size.height - y;
  if (anchor == kAnchorTopRight || anchor == kAnchorBottomRight) x = size.width - x;
  left = x;
  right = x + width;
  top = y;
  bottom = y + height;
}

void tdrawitem_screen_rel::mouse_down(int x, int y, int button, bool& taken) {
  taken = false;
  if (button != kLeftButton || !accepts_press()) return;
  bool pressed = contains(x, y);
  // Also called for a left press outside the item, with pressed false.
  click(pressed, x, y);
  taken = pressed;
}

tdrawitem_raster::tdrawitem_raster(trobot_map_view* owner, int width, int height, pixel_t key_colour, bool transparent)
    : tdrawitem_screen_rel(owner), picture(width, height), key_colour(key_colour), transparent(transparent) {
  picture.set_clip(width, height);
  picture.fill(0, 0, key_colour);
  set_anchor(kAnchorTopLeft, 0, 0);
}

tdrawitem_sprite::tdrawitem_sprite(trobot_map_view* owner, int width, int height, pixel_t key_colour,
                                   bool transparent)
    : tdrawitem_raster(owner, width, height, key_colour, transparent) {}

void tdrawitem_sprite::set_source(map_picture id) {
  source = id;
  rebuild_picture();
}

namespace {
// A QImage pixel (0xAARRGGBB) as a colour word (0x00BBGGRR).
color_t colour_word(QRgb rgb) { return color_t(qBlue(rgb)) << 16 | color_t(qGreen(rgb)) << 8 | color_t(qRed(rgb)); }
}  // namespace

void tdrawitem_sprite::rebuild_picture() {
  const QImage* src = owner() ? owner()->links().pictures->picture(source) : nullptr;
  if (!src || src->isNull()) {
    // Nothing to copy: the picture stays as it was, and the tint waits for a picture.
    return;
  }
  take_picture(*src);
}

void tdrawitem_sprite::take_picture(const QImage& source_image) {
  // The conversion guarantees 32-bit pixels, which the scan line cast below relies on.
  const QImage image = source_image.convertToFormat(QImage::Format_ARGB32);
  // The top left pixel defines the key colour, so source pictures need background there.
  const color_t k = colour_word(image.pixel(0, 0));
  key_colour = color_to_dib(k);
  picture.fill(0, 0, key_colour);
  // Copies the overlap without scaling: a 24x40 image in a 32x32 picture fills 24x32.
  const int w = std::min(picture.width(), image.width()), h = std::min(picture.height(), image.height());
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      color_t c = colour_word(line[x]);
      // Every pixel that is not the key takes the one tint colour, leaving a silhouette. Zero
      // means no tint, so black cannot be requested.
      if (tint != 0 && c != k) c = tint;
      picture.set_pixel_at(picture.pixel_index(x, y), color_to_dib(c));
    }
  }
  // The tint lasts for one copy; the next rebuild brings back the source colours unless it is set
  // again.
  tint = 0;
}

bool tdrawitem_sprite::visible() {
  if (!enabled) return false;
  const global_params& p = gparams();
  switch (visibility_class) {
    case 0: return true;
    case 1: return p.view_right_column;
    case 2: return p.view_map_buttons;
    default: return false;
  }
}

void tdrawitem_sprite::draw(map_canvas& canvas, int draw_mode) {
  if (!visible() || !owner() || !owner()->panel()) return;
  int32_t x = 0, y = 0;
  // Runs in every draw mode, so the bounds are updated even when nothing is painted.
  place(*owner()->panel(), x, y, picture.width(), picture.height());
  if (draw_mode == 0) canvas.buf.draw_sprite(picture, x, y, transparent, key_colour);
}

}  // namespace vz
