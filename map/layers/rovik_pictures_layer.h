// The map view's access to the pictures of mobile beacons: the picture of a beacon's
// address, rendered for the pair it belongs to with the asking beacon's anchor as the pivot.
// While the editor is shown for a beacon, the map shows the editor's setting.
#pragma once

#include <memory>

#include "map/data/rovik_image.h"
#include "map/engine/map_canvas.h"
#include "map/engine/map_view_transform.h"
#include "map/view/map_view_links.h"

namespace vz {

// Copies the rendered part of a rendering into a grid whose (left, top) is the rendering's
// corner relative to the point the pivot anchor must fall on.
void rendering_to_grid(const trovik_image_context& context, const rovik_render_result& r, int pivot,
                       rovik_picture_grid& out);

class map_rovik_pictures_on_picture_store : public map_rovik_pictures {
 public:
  explicit map_rovik_pictures_on_picture_store(rovik_picture_store& store) : store_(store) {}
  map_rovik_picture* picture_of(int32_t address) override;

 private:
  class bound_picture : public map_rovik_picture {
   public:
    trovik_image_context* context = nullptr;
    int pivot = 1;
    double anchor_length() override { return context->picture_length(); }
    color_t transparent_colour() override { return context->transparent_colour; }
    int32_t opacity() override { return context->transparency; }
    void render(double angle_deg, double length_px, double plane_angle_deg, rovik_picture_grid& out) override;
  };
  rovik_picture_store& store_;
  bound_picture bound_;
};

}  // namespace vz
