// The picture a mobile beacon, or a pair of paired mobile beacons, shows on the map in place
// of its marker. For a pair the picture carries two anchor pixels, one per beacon; the map
// stretches and turns it so that the anchors sit on the two beacons. The program keeps at
// most one picture setting per device address. GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/util/colors.h"

namespace vz {

// Cells of a rendering in this colour are outside the turned picture: never drawn.
constexpr color_t kRenderKeyColour = 0xFEFFFC;
// As a second address: a single beacon.
constexpr int32_t kNoPairAddress = 255;
constexpr double kMaxPictureZoom = 5;

struct rovik_render_result {
  double zoom = 1;
  int32_t width = 0, height = 0;
  // Where the pivot anchor falls in the rendering: anchor × zoom + offset.
  int32_t offset_x = 0, offset_y = 0;
};

class trovik_image_context {
 public:
  int32_t first_address = kNoPairAddress, second_address = kNoPairAddress;
  int32_t anchor1_x = -1, anchor1_y = -1, anchor2_x = -1, anchor2_y = -1;
  color_t transparent_colour = 0;
  uint8_t transparency = 50;  // per cent of the map's own pixel under the picture
  int32_t scale = 0;          // per cent; 0 until the first preview
  std::string image_file_name, icon_file_name;

  bool has_bitmap() const { return !bitmap_.isNull(); }
  const QImage& bitmap() const { return bitmap_; }
  // A copy of the picture in 32 bits; a null picture removes the bitmap.
  void set_bitmap(const QImage& picture);
  void clear_bitmap();

  bool anchors_placed() const { return anchor1_x >= 0 && anchor1_y >= 0 && anchor2_x >= 0 && anchor2_y >= 0; }
  // Picture pixels between the anchors times scale / 100; -1 unless both are placed.
  double picture_length() const;

  // Renders the picture turned so that, seen from the pivot anchor (1 or 2; else anchor 2)
  // the other anchor lies at angle_deg (world, counter-clockwise) and, when both are placed
  // and distance_px > 0, distance_px screen pixels away (the zoom held at 5). The view's
  // plane angle turns it further. Nothing is rendered without a bitmap.
  rovik_render_result render(double angle_deg, double distance_px, bool both_placed, int pivot,
                             double plane_angle_deg = 0);
  // The last rendering (it may be larger than the last result's width and height).
  const QImage& rendered() const { return rendered_; }
  // A cell of the last rendering as a colour, the key colour outside it.
  color_t rendered_colour(int32_t x, int32_t y) const;

 private:
  QImage bitmap_;
  QImage rendered_;
};

// The sizes of the last rendering, remembered once for the whole program: a rendering whose
// zoom is within 5 % of the last keeps the last sizes, so that a pair moving a little does
// not make a new bitmap every frame.
void reset_rovik_render_memory();

// The colour a picture leaves out: that of its bottom-left pixel, as pictures with a plain
// background have it; black for an empty picture.
color_t picture_transparent_colour(const QImage& picture);

// The copy of a setting into a device's: only when both exist and the source has a bitmap;
// everything but the transparent colour.
void assign_image_context(const trovik_image_context* source, trovik_image_context* target);

// The program's picture settings by device address.
class rovik_picture_store {
 public:
  trovik_image_context* picture_of(int32_t address);
  // The address's setting, made when it has none.
  trovik_image_context& ensure(int32_t address);
  void remove(int32_t address);
  size_t size() const { return by_address_.size(); }

  // The editor's setting while it is shown for these addresses: the map shows it in place
  // of the devices' own.
  trovik_image_context* edited = nullptr;

 private:
  std::map<int32_t, std::unique_ptr<trovik_image_context>> by_address_;
};

}  // namespace vz
