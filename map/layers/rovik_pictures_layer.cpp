/*
 * Chooses the picture that stands for a beacon and turns its rendering into a grid of map colours
 * placed around the pivot anchor. picture_of stores the chosen context and pivot in the single
 * bound_ member and returns its address. The caller then calls render on it, which passes the
 * context's result through rendering_to_grid. The next successful picture_of call rebinds that
 * same object, so a picture has to be rendered before another is asked for.
 */
#include "map/layers/rovik_pictures_layer.h"

#include <algorithm>
#include <cmath>

namespace vz {

void rendering_to_grid(const trovik_image_context& context, const rovik_render_result& r, int pivot,
                       rovik_picture_grid& out) {
  // An anchor not placed counts as the picture's corner.
  const double px = std::max(pivot == 1 ? context.anchor1_x : context.anchor2_x, 0);
  const double py = std::max(pivot == 1 ? context.anchor1_y : context.anchor2_y, 0);
  out.width = r.width;
  out.height = r.height;
  // With the anchor at 40, zoom 0.5 and offset 3, left is -20 - 3 = -23, so the grid starts 23
  // pixels left of the anchor's point.
  out.left = -int32_t(std::lround(px * r.zoom)) - r.offset_x;
  out.top = -int32_t(std::lround(py * r.zoom)) - r.offset_y;
  out.cells.resize(size_t(r.width) * size_t(r.height));
  const QImage& img = context.rendered();
  for (int32_t y = 0; y < r.height; ++y) {
    color_t* row = out.cells.data() + size_t(y) * size_t(r.width);
    // The result's size can exceed the image; cells beyond it get the key colour instead of being
    // read out of bounds.
    if (y >= img.height()) {
      std::fill(row, row + r.width, kRenderKeyColour);
      continue;
    }
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int32_t x = 0; x < r.width; ++x)
      row[x] = x < img.width() ? rgb_color(uint8_t(qRed(line[x])), uint8_t(qGreen(line[x])), uint8_t(qBlue(line[x])))
                               : kRenderKeyColour;
  }
}

map_rovik_picture* map_rovik_pictures_on_picture_store::picture_of(int32_t address) {
  trovik_image_context* c = store_.edited;
  // The edited context wins only if it has a bitmap and names this address.
  if (!c || !c->has_bitmap() || (c->first_address != address && c->second_address != address))
    c = store_.picture_of(address);
  if (!c || !c->has_bitmap()) return nullptr;
  bound_.context = c;
  // The asking beacon's own anchor stays on it; the other goes towards the partner.
  bound_.pivot = address == c->second_address && address != c->first_address ? 2 : 1;
  return &bound_;
}

void map_rovik_pictures_on_picture_store::bound_picture::render(double angle_deg, double length_px,
                                                                double plane_angle_deg,
                                                                rovik_picture_grid& out) {
  const rovik_render_result r = context->render(angle_deg, length_px, context->anchors_placed(), pivot, plane_angle_deg);
  rendering_to_grid(*context, r, pivot, out);
}

}  // namespace vz
