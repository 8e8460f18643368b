// The floor-plan layer: where its picture lands on the panel, its handles, the drags and
// the two-point scaling, a nailed beacon following the picture, and the refusals of a
// picture too large to decode and of a placement that leaves no usable matrix.
#include "map/layers/floor_plan_layer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <cmath>
#include <limits>

#include "base/util/mono_clock.h"
#include "map/engine/bmp_buf.h"
#include "map/engine/map_canvas.h"
#include "support/qt_gui_app.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

struct panel_800x600 : map_panel {
  int client_width() const override { return 800; }
  int client_height() const override { return 600; }
  bool progress_tree_visible() const override { return false; }
  int progress_tree_left() const override { return 0; }
  int progress_tree_width() const override { return 0; }
};

// Stands in for the beacon side of the layer: a test fills nailed and nailed_position beforehand,
// and the layer's calls pile up in shifts and messages in the order they come. The same position
// is given for whatever address is asked, so a test that needs positions can nail one beacon only.
struct fake_plan_links : floor_plan_links {
  std::vector<int> nailed;
  tvector_3d nailed_position;
  std::vector<std::string> messages;
  struct shift {
    int address, dx, dy;
  };
  std::vector<shift> shifts;
  bool device_list_exists() override { return true; }
  std::vector<int> nailed_beacons() override { return nailed; }
  bool device_map_position(int, tvector_3d& out) override {
    out = nailed_position;
    return true;
  }
  bool submaps_exist() override { return true; }
  void shift_submap_of_beacon(int a, int dx, int dy) override { shifts.push_back({a, dx, dy}); }
  void post_message(const std::string& t, int, color_t) override { messages.push_back(t); }
};

// The picture colours are opaque QRgb values, while kBackground is a color_t and has to pass
// through color_to_dib_rgb before it can be compared with a buffer pixel.
constexpr QRgb kLeftHalf = 0xFFC00000, kRightHalf = 0xFF0000C0;
constexpr color_t kBackground = 0xE0E0E0;

// A 1000 × 500 picture, red on the left half and blue on the right.
QImage two_halves() {
  QImage p(1000, 500, QImage::Format_RGB32);
  // Column 500 is the first blue one, so at scale 0.5 the colours meet 250 panel pixels right of
  // the picture's corner.
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) p.setPixel(x, y, x < 500 ? kLeftHalf : kRightHalf);
  return p;
}

struct FloorPlanLayer : ::testing::Test {
  panel_800x600 panel;
  taffine_transform_screen view;
  fake_plan_links links;
  std::unique_ptr<tdrawitem_raster_layer> layer;

  // Every test starts from a good matrix: the world x of 1 gives 1 × 50 + 100 = 150 on the panel,
  // the world y of 2 gives 400 − 2 × 50 = 300, and 50 panel pixels a metre over 100 picture pixels
  // a metre make the scale 0.5.
  FloorPlanLayer() {
    testsupport::qt_gui_app();
    view.set_scale(50);
    view.set_offset({-100, 400, 0});  // world (1, 2) at panel (150, 300)
    layer = std::make_unique<tdrawitem_raster_layer>(nullptr, view, &panel, links, two_halves(), 2, kBackground);
    // Picture pixel (0, 0) at the world point (1, 2), 100 picture pixels a metre: s = 0.5.
    layer->pixels_per_m = 100;
    layer->shift_x_m = 1;
    layer->shift_y_m = 2;
    // The placement fields are plain values; the matrix is worked out from them here, so this call
    // has to follow whenever one of them or the view's scale is set by hand.
    layer->update_transform();
  }
  // Goes through the matrix the layer holds at the moment, so after a refused update it still
  // shows the last accepted placement.
  tvector_3d screen_of(double u, double v) const {
    tvector_3d s;
    layer->image_to_screen(u, v, s.x, s.y);
    return s;
  }
  // Sets the hovered handle directly instead of moving a mouse over it, because begin_handle_drag
  // takes the handle to drag from hover_handle. The drag starts at panel point (0, 0). A failed
  // ASSERT leaves only this helper, not the test that called it.
  void begin(int handle) {
    layer->hover_handle = handle;
    layer->begin_handle_drag(0, 0);
    ASSERT_EQ(layer->active_handle, handle);
  }
};

}  // namespace

// World y runs up and picture rows run down, so the world point (1, 2) is the picture's upper left
// corner: the picture spans (150, 300) to (650, 550) on the panel.
TEST_F(FloorPlanLayer, a_picture_at_half_scale_covers_500_by_250_panel_pixels_from_its_world_corner) {
  EXPECT_DOUBLE_EQ(layer->scale(), 0.5);
  const tvector_3d corner = view.forward_point({1, 2, 0});
  const tvector_3d a = screen_of(0, 0), b = screen_of(1000, 500);
  EXPECT_NEAR(a.x, corner.x, 1e-9);
  EXPECT_NEAR(a.y, corner.y, 1e-9);
  EXPECT_NEAR(b.x - a.x, 500, 1e-9);
  EXPECT_NEAR(b.y - a.y, 250, 1e-9);

  // Rendered sharp, the panel shows the halves where the geometry puts them.
  layer->finish_preview(mono_now() + 2);
  // The time handed to finish_preview lies ahead of the clock, which gets the sharp rendering at
  // once without the test having to wait.
  ASSERT_FALSE(layer->preview_rendered);
  tbmp_buf buf(820, 620);
  buf.set_clip(820, 620);
  // Black occurs neither in the picture nor in the layer's background, so a pixel that is still
  // black after draw was not painted.
  buf.fill(0, 0, 0xFF000000);
  map_canvas canvas(buf, view, 800, 600);
  layer->draw(canvas, 0);
  // The samples stay 5 pixels or more away from each border, so a corner cut to the pixel below by
  // int() does no harm: 245 and 255 lie on either side of the colour change at 250, 495 and 505 on
  // either side of the right edge at 500, and 240 and 255 on either side of the lower edge at 250.
  const int x0 = int(a.x), y0 = int(a.y);
  EXPECT_EQ(buf.get_pixel(x0 + 10, y0 + 10), kLeftHalf);
  EXPECT_EQ(buf.get_pixel(x0 + 245, y0 + 240), kLeftHalf);
  EXPECT_EQ(buf.get_pixel(x0 + 255, y0 + 240), kRightHalf);
  EXPECT_EQ(buf.get_pixel(x0 + 495, y0 + 5), kRightHalf);
  EXPECT_EQ(buf.get_pixel(x0 + 505, y0 + 5), 0xFF000000u | color_to_dib_rgb(kBackground));
  EXPECT_EQ(buf.get_pixel(x0 + 5, y0 + 255), 0xFF000000u | color_to_dib_rgb(kBackground));

  // Seen from the side the floor plan is not drawn.
  buf.fill(0, 0, 0xFF000000);
  // The buffer was blackened again just before, otherwise the red left by the first draw would
  // hide whether the second one painted.
  view.set_view_plane(kViewPlaneYZ);
  layer->draw(canvas, 0);
  EXPECT_EQ(buf.get_pixel(x0 + 10, y0 + 10), 0xFF000000);
  view.set_view_plane(kViewPlaneXY);
}

// No finish_preview follows the drag step, so draw has to work from the small rendering. The
// corner has moved to (153, 300); the samples 30 and 400 pixels right of it keep far from the
// colour change at 250, where enlarging a coarse picture may blur or shift the border.
TEST_F(FloorPlanLayer, a_change_renders_a_third_of_the_size_and_is_enlarged_when_drawn) {
  layer->drag_step(3, 0, true);
  EXPECT_TRUE(layer->preview_rendered);
  tbmp_buf buf(820, 620);
  buf.set_clip(820, 620);
  buf.fill(0, 0, 0xFF000000);
  map_canvas canvas(buf, view, 800, 600);
  layer->draw(canvas, 0);
  const tvector_3d a = screen_of(0, 0);
  EXPECT_EQ(buf.get_pixel(int(a.x) + 30, int(a.y) + 30), kLeftHalf);
  EXPECT_EQ(buf.get_pixel(int(a.x) + 400, int(a.y) + 30), kRightHalf);
}

TEST_F(FloorPlanLayer, the_handles_are_found_6_pixels_around_the_edges_and_corners) {
  // The reach is fixed on the panel, so in picture pixels it depends on the scale: 6 / 0.5 = 12
  // here.
  const double e = 6 / layer->scale();  // 6 panel pixels in picture pixels
  struct handle_case {
    double u, v;
    int handle;
  };
  // At a corner two edges are in reach and the corner's handle wins. The last row tries the limits
  // of the 12 picture pixels: 14 left of the west edge is out of reach, 1010.8 is 10.8 outside the
  // east edge and still hits it, 986.8 is 13.2 inside and misses.
  const handle_case cases[] = {
      {0, 0, kHandleNorthWest},     {1000, 0, kHandleNorthEast},    {0, 500, kHandleSouthWest},
      {1000, 500, kHandleSouthEast}, {0, 250, kHandleWest},          {1000, 250, kHandleEast},
      {500, 0, kHandleNorth},        {500, 500, kHandleSouth},       {500, 250, kHandleNone},
      {-7 / layer->scale(), 250, kHandleNone}, {1000 + e * 0.9, 250, kHandleEast}, {1000 - e * 1.1, 250, kHandleNone},
  };
  for (const auto& c : cases) EXPECT_EQ(layer->handle_at(c.u, c.v), c.handle) << c.u << ", " << c.v;
}

// The mouse goes to x = 150 − 300 = −150, far past the west edge. The width is held at 5 panel
// pixels instead of reaching zero or turning negative, which would leave a matrix that cannot be
// inverted or a mirrored picture.
TEST_F(FloorPlanLayer, the_east_handle_stops_5_pixels_right_of_the_west_edge) {
  const tvector_3d left = screen_of(0, 0);
  begin(kHandleEast);
  EXPECT_TRUE(layer->drag_handle(int(left.x) - 300, 100));
  const tvector_3d a = screen_of(0, 0), b = screen_of(1000, 500);
  EXPECT_NEAR(a.x, left.x, 1e-6);
  EXPECT_NEAR(b.x - a.x, 5, 1e-6);
  EXPECT_TRUE(layer->changed);
}

// The picture is 500 by 250 panel pixels before the drag and the mouse ends at about (700, 600),
// which asks for a factor of 1.1 across and 1.2 down. A corner handle uses one factor for both
// directions to keep the proportions, here 1.2, giving 600 by 300.
TEST_F(FloorPlanLayer, the_south_east_handle_scales_by_the_smaller_factor_and_keeps_the_north_west_corner) {
  const tvector_3d a0 = screen_of(0, 0), b0 = screen_of(1000, 500);
  begin(kHandleSouthEast);
  // Outwards by 10 % across and 20 % down: the picture grows by 20 % both ways.
  EXPECT_TRUE(layer->drag_handle(int(a0.x + 1.1 * (b0.x - a0.x)), int(a0.y + 1.2 * (b0.y - a0.y))));
  const tvector_3d a = screen_of(0, 0), b = screen_of(1000, 500);
  EXPECT_NEAR(a.x, a0.x, 1e-6);
  EXPECT_NEAR(a.y, a0.y, 1e-6);
  EXPECT_NEAR(b.x - a.x, 600, 1e-6);
  EXPECT_NEAR(b.y - a.y, 300, 1e-6);
  // This call ends the drag: it clears the active handle even though no beacon is nailed and there
  // is nothing to shift.
  layer->apply_nail_shift();
  EXPECT_EQ(layer->active_handle, kHandleNone);
}

TEST_F(FloorPlanLayer, two_point_scaling_halves_pixels_per_metre_and_keeps_the_first_point) {
  // With 100 panel pixels a metre and 100 picture pixels a metre the scale becomes 1, so a
  // distance between two points is the same number in both kinds of pixels.
  view.set_scale(100);
  layer->update_transform();
  const tvector_3d p = screen_of(300, 200);
  const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
  double u, v;
  // The picture point under the mouse has to be read before scaling, since the matrix that gives
  // it is replaced. Afterwards 200 / 4 = 50 pixels a metre double the scale, and the same picture
  // point must still lie at (x, y).
  layer->screen_to_image(x, y, u, v);
  // 200 pixels between the points, 4 metres typed, 100 pixels a metre.
  layer->scale_by_two_points(x, y, 4, 200);
  EXPECT_NEAR(layer->pixels_per_m, 50, 1e-9);
  const tvector_3d q = screen_of(u, v);
  EXPECT_NEAR(q.x, x, 1e-6);
  EXPECT_NEAR(q.y, y, 1e-6);
  EXPECT_TRUE(layer->changed);
}

TEST_F(FloorPlanLayer, a_nailed_beacon_follows_its_picture_point_when_the_picture_is_dragged) {
  links.nailed = {7};
  links.nailed_position = {3, 1.5, 0};
  // Has to come before the drag, while the beacon and the picture still match. The beacon at (3,
  // 1.5) is at panel (250, 325), which is picture point (200, 50).
  layer->remember_nailed_beacon();
  ASSERT_EQ(layer->nailed_address, 7);
  layer->drag_step(30, -20, true);
  // A plain move carries every picture point equally far, so the shift asked for the beacon's
  // submap is the drag itself, (30, −20) in panel pixels.
  layer->apply_nail_shift();
  ASSERT_EQ(links.shifts.size(), 1u);
  EXPECT_EQ(links.shifts[0].address, 7);
  EXPECT_EQ(links.shifts[0].dx, 30);
  EXPECT_EQ(links.shifts[0].dy, -20);
  // Once the shift is handed over the beacon is forgotten; −1 stands for no remembered beacon.
  EXPECT_EQ(layer->nailed_address, -1);
}

TEST_F(FloorPlanLayer, scaling_is_refused_with_two_nailed_beacons) {
  links.nailed = {7, 12};
  // The helper begin() cannot be used here, as it asserts that the drag starts. With two nailed
  // beacons no handle becomes active, and drag_handle without an active handle returns false.
  layer->hover_handle = kHandleEast;
  layer->begin_handle_drag(0, 0);
  EXPECT_EQ(layer->active_handle, kHandleNone);
  ASSERT_EQ(links.messages.size(), 1u);
  EXPECT_EQ(links.messages[0], "More than one beacon nailed to floorplan: 7, 12. Unnail for scaling");
  EXPECT_FALSE(layer->drag_handle(10, 10));
}

// update_transform checks the matrix before taking it over: each bad placement raises
// refused_matrices by one and leaves the corners where they were. An infinite number of pixels a
// metre is refused too, since a scale of 50 / ∞ = 0 squeezes the picture into a point and cannot
// be inverted.
TEST_F(FloorPlanLayer, a_placement_that_leaves_no_usable_matrix_is_refused_and_the_last_good_one_kept) {
  const tvector_3d a0 = screen_of(0, 0), b0 = screen_of(1000, 500);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct bad_case {
    const char* name;
    double ppm, shift_x;
  };
  const bad_case cases[] = {
      {"no pixels a metre: infinite scale", 0, 1},
      {"negative pixels a metre", -100, 1},
      {"pixels a metre not a number", nan, 1},
      {"infinite pixels a metre: scale 0", inf, 1},
      {"shift not a number", 100, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int refused = layer->refused_matrices;
    layer->pixels_per_m = c.ppm;
    layer->shift_x_m = c.shift_x;
    layer->update_transform();
    EXPECT_EQ(layer->refused_matrices, refused + 1);
    const tvector_3d a = screen_of(0, 0), b = screen_of(1000, 500);
    EXPECT_DOUBLE_EQ(a.x, a0.x);
    EXPECT_DOUBLE_EQ(b.y, b0.y);
    // A refusal protects the matrix only; the fields keep the bad values and are put back by hand.
    // The matrix needs no update, as the one kept belongs to exactly these values.
    layer->pixels_per_m = 100;
    layer->shift_x_m = 1;
  }
  // A typed distance of 0 or a point pair without distance changes nothing.
  layer->scale_by_two_points(10, 10, 0, 200);
  // Two coinciding points would give 0 pixels a metre, as a typed 0 would give infinitely many, so
  // such input is dropped before it reaches pixels_per_m or sets changed.
  layer->scale_by_two_points(10, 10, 4, 0);
  layer->scale_by_two_points(10, 10, nan, 200);
  EXPECT_EQ(layer->pixels_per_m, 100);
  EXPECT_FALSE(layer->changed);
}

namespace {

// The CRC-32 that PNG chunks carry, worked out bit by bit: it starts from all ones, shifts right
// with the reflected polynomial and is inverted at the end.
uint32_t crc32_of(const QByteArray& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) {
    // Without the cast a byte of 0x80 or more could be sign-extended where char is signed, and
    // would then disturb the upper 24 bits.
    c ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// PNG stores its numbers with the highest byte first, so 13 becomes 00 00 00 0D whatever the
// machine's own byte order.
void put_be32(QByteArray& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char(v >> shift & 0xFF));
}

// A PNG whose header claims a size and that holds nothing else.
QByteArray png_header(uint32_t width, uint32_t height) {
  // The length is given here and below because several of these literals contain zero bytes, at
  // which a length-less constructor would stop.
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray chunk("IHDR");
  put_be32(chunk, width);
  put_be32(chunk, height);
  chunk.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  // A chunk's length counts its data without the four letters of its type, 4 + 4 + 5 = 13, while
  // its checksum covers type and data; that is why the type is already part of the byte array.
  put_be32(png, 13);
  png.append(chunk);
  put_be32(png, crc32_of(chunk));
  // A few bytes of picture data, so that a reader that looks past the header finds a chunk.
  QByteArray data("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12);
  put_be32(png, 8);
  png.append(data);
  put_be32(png, crc32_of(data));
  QByteArray end("IEND");
  put_be32(png, 0);
  png.append(end);
  put_be32(png, crc32_of(end));
  return png;
}

}  // namespace

TEST(floor_plan_picture, a_picture_is_decoded_only_when_its_header_gives_an_acceptable_size) {
  testsupport::qt_gui_app();
  testsupport::temp_folder dir;
  // The file is closed when f goes out of scope, so the bytes are on disk before the caller
  // decodes the path. EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
  auto write = [&](const std::string& name, const QByteArray& bytes) {
    const std::string path = dir.path() + "/" + name;
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  };
  QImage small(40, 30, QImage::Format_RGB32);
  small.fill(0xFF336699);
  QByteArray good;
  QBuffer buffer(&good);
  buffer.open(QIODevice::WriteOnly);
  small.save(&buffer, "PNG");

  QImage out;
  std::string error;
  EXPECT_TRUE(decode_floor_plan_picture(write("plan.png", good), out, error)) << error;
  EXPECT_EQ(out.size(), QSize(40, 30));
  EXPECT_EQ(out.pixel(3, 3), 0xFF336699u);

  struct refusal_case {
    const char* name;
    QByteArray bytes;
    const char* says;
  };
  // The 100 × 40000 picture has only 4 million pixels and is refused all the same, so one long
  // side is enough.
  const refusal_case cases[] = {
      {"huge.png", png_header(100000, 100000), "is too large: 100000 x 100000 pixels"},
      {"tall.png", png_header(100, 40000), "is too large: 100 x 40000 pixels"},
      {"wide_and_tall.png", png_header(20000, 20000), "is too large"},
      {"text.png", QByteArray("not a picture at all"), "is not a picture"},
      // A GIF whose first frame is small while the screen it lies on is 41097 pixels wide.
      {"wide_screen.gif",
       QByteArray("\x47\x49\x46\x38\x39\x61\x89\xa0\x47\x00\x00\x01\x86\x2c\x50\x6b\x4e\x47\x01\x01\x86"
                  "\x51\x6c\x00\x00\x01\x01\xa0\x1d\x9c\x9f\x00\x01\x00\x7e\x54",
                  36),
       "is too large: 41097 x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Error and image start empty in each round, so neither a message from the round before nor
    // the good picture decoded above can decide the checks.
    error.clear();
    QImage refused;
    EXPECT_FALSE(decode_floor_plan_picture(write(c.name, c.bytes), refused, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_TRUE(refused.isNull());
  }
  EXPECT_FALSE(decode_floor_plan_picture(dir.path() + "/missing.png", out, error));
}
