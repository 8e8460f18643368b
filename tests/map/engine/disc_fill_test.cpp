// The filled discs of the map canvas and the dots of a track pass, pixel for pixel against
// the plain definition: every pixel (i, j) with i² + j² ≤ r² + 1 (i ≥ 0 for a right half)
// written through plot, so that the clip, the buffer's edges and the fade shading apply as
// they do to a single pixel, and the later of two overlapping dots wins.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "map/engine/bmp_buf.h"
#include "map/engine/map_canvas.h"
#include "map/engine/map_view_transform.h"
#include "map/view/track_dots.h"
#include "support/qt_gui_app.h"

namespace {

using vz::pixel_t;

constexpr pixel_t kWhite = 0xFFFFFFFF;

void reference_disc(vz::tbmp_buf& buf, int x, int y, int r, pixel_t pixel, bool right_half) {
  if (r == 0) {
    buf.plot(x, y, pixel);
    return;
  }
  const int64_t limit = int64_t(r) * r + 1;
  for (int64_t j = -r; j <= r; ++j)
    for (int64_t i = right_half ? 0 : -r; i <= r; ++i)
      if (i * i + j * j <= limit) buf.plot_at(int64_t(x) + i, int64_t(y) + j, pixel);
}

struct disc_case {
  const char* name;
  int width, height, clip_w, clip_h;
  int x, y, r;
  bool right_half, fade;
};

// Wholly inside, touching and crossing every edge, past the clip but inside the buffer,
// wholly outside, a far-off centre, a radius of the cache's limit and one above it.
const disc_case kDiscCases[] = {
    {"inside", 64, 48, 64, 48, 30, 20, 3, false, false},
    {"radius 0", 64, 48, 64, 48, 30, 20, 0, false, false},
    {"radius 1", 64, 48, 64, 48, 30, 20, 1, false, false},
    {"touches the left and top edges", 64, 48, 64, 48, 5, 5, 5, false, false},
    {"crosses the left edge", 64, 48, 64, 48, 1, 20, 6, false, false},
    {"crosses the top edge", 64, 48, 64, 48, 30, -2, 6, false, false},
    {"crosses the right edge", 64, 48, 64, 48, 62, 20, 6, false, false},
    {"crosses the bottom edge", 64, 48, 64, 48, 30, 46, 6, false, false},
    {"covers a corner", 64, 48, 64, 48, 63, 47, 9, false, false},
    {"crosses the clip", 64, 48, 40, 30, 38, 28, 5, false, false},
    {"wholly outside the clip", 64, 48, 40, 30, 50, 40, 3, false, false},
    {"wholly outside the buffer", 64, 48, 64, 48, -20, 10, 4, false, false},
    {"far off", 64, 48, 64, 48, 2000000000, -2000000000, 4, false, false},
    {"larger than the buffer", 64, 48, 64, 48, 30, 20, 100, false, false},
    {"right half inside", 64, 48, 64, 48, 30, 20, 7, true, false},
    {"right half on the left edge", 64, 48, 64, 48, 0, 20, 7, true, false},
    {"right half left of the buffer", 64, 48, 64, 48, -1, 20, 7, true, false},
    {"right half across the right edge", 64, 48, 64, 48, 60, 46, 7, true, false},
    {"faded inside", 64, 48, 64, 48, 30, 20, 4, false, true},
    {"faded across an edge", 64, 48, 64, 48, 2, 2, 4, false, true},
    {"largest cached radius", 9000, 3, 9000, 3, 4500, 1, 4096, false, false},
    {"above the cached radius", 9000, 3, 9000, 3, 4500, 1, 4097, false, false},
};

class DiscFill : public ::testing::TestWithParam<disc_case> {};

TEST_P(DiscFill, SamePixelsAsThePlainDefinition) {
  testsupport::qt_gui_app();
  const disc_case& c = GetParam();
  const pixel_t pixel = vz::color_to_dib(0x3366CC);
  vz::tbmp_buf got(c.width, c.height), want(c.width, c.height);
  vz::taffine_transform_screen t;
  t.set_scale(100);
  for (vz::tbmp_buf* b : {&got, &want}) {
    b->set_clip(c.clip_w, c.clip_h);
    b->fill(0, 0, kWhite);
    if (c.fade) b->fade_on(40, 0x3366CC, 0xFFFFFF);
  }
  vz::map_canvas canvas(got, t, c.width, c.height);
  // Twice over the same place: the fade counts the second hit.
  for (int pass = 0; pass < (c.fade ? 2 : 1); ++pass) {
    if (c.right_half) {
      canvas.half_disc_px(c.x, c.y, c.r / 100.0, 0x3366CC, true);
      reference_disc(want, c.x, c.y, c.r, pixel, true);
      if (c.r != 0) want.circle_dense(c.x, c.y, c.r, 0);
    } else {
      canvas.disc_px(c.x, c.y, c.r / 100.0, 0x3366CC);
      reference_disc(want, c.x, c.y, c.r, pixel, false);
    }
  }
  int differing = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (got.get_pixel(x, y) != want.get_pixel(x, y) && ++differing <= 3)
        ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") " << std::hex << got.get_pixel(x, y)
                      << " instead of " << want.get_pixel(x, y);
  EXPECT_EQ(differing, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscFill, ::testing::ValuesIn(kDiscCases));

// A host whose background can turn dark after the dots were added.
struct background_host : vz::plain_track_dot_host {
  vz::color_t background = 0xFFFFFF;
  vz::color_t background_colour() override { return background; }
};

// A pass of many overlapping dots of different colours and sizes, some across the edges:
// the newest dot is drawn first and each older one over it, a label right after its dot;
// on a background they hardly
// stand out from, halos go down first under every dot.
TEST(TrackDotPass, SamePixelsAsDiscsDrawnOneByOne) {
  testsupport::qt_gui_app();
  constexpr int kW = 160, kH = 120;
  constexpr vz::color_t kDark = 0x303030;
  background_host host;
  vz::tdrawitem_dotted_path path(nullptr, host);
  struct added {
    double x, y;
    vz::color_t colour;
    float size;
    int32_t label;
  };
  std::vector<added> dots;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> x(-0.9, 0.9), y(-0.7, 0.7);
  for (int i = 0; i < 3000; ++i) {
    const added d{x(rng), y(rng), vz::color_t(0x0F0F0F * (i % 17) + 0x000030 - (i % 7)), i % 5 == 0 ? 0.06f : 0.f,
                  i % 97 == 0 ? i : -1};
    dots.push_back(d);
    path.add_dot(uint8_t(i % 9), {d.x, d.y, 0}, d.colour, 999, 0, d.label, vz::kDotUltrasoundLayer, d.size, 0, 0);
  }
  vz::taffine_transform_screen t;
  t.set_scale(100);
  t.set_offset({-kW / 2.0, kH / 2.0, 0});
  vz::tbmp_buf got(kW, kH), want(kW, kH);
  for (vz::tbmp_buf* b : {&got, &want}) {
    b->set_clip(kW, kH);
    b->fill(0, 0, kWhite);
  }
  host.background = kDark;
  vz::map_canvas canvas(got, t, kW, kH);
  path.draw(canvas, 0);
  vz::map_canvas ref_canvas(want, t, kW, kH);
  // Light colours get a darker halo first, under every dot.
  int halos = 0;
  for (int halo_pass = 1; halo_pass >= 0; --halo_pass)
    for (auto it = dots.rbegin(); it != dots.rend(); ++it) {
      const vz::pixel_point p = ref_canvas.world_to_pixel({it->x, it->y, 0});
      const float metres = it->size > 0 ? it->size : float(0.02 * 128 / 100);
      // Dots keep the colour made to stand out from the background they were added on.
      const vz::color_t colour = vz::color_ensure_contrast(it->colour, 0xFFFFFF, 3.0);
      if (halo_pass) {
        if (vz::color_contrast_ratio(colour, kDark) >= 3.0) continue;
        ++halos;
        reference_disc(want, p.x, p.y, ref_canvas.pixels_of(metres * 1.35),
                       vz::color_to_dib(vz::color_ensure_contrast(colour, kDark, 3.0)), false);
      } else {
        reference_disc(want, p.x, p.y, ref_canvas.pixels_of(metres), vz::color_to_dib(colour), false);
        // A label comes right after its dot, under the dots drawn later.
        if (it->label != -1)
          ref_canvas.text_at_aligned({it->x, it->y - 0.08 * 128 / 100, 0}, std::to_string(it->label), 0, 0, 0, 1);
      }
    }
  ASSERT_GT(halos, 100);
  int differing = 0;
  for (int py = 0; py < kH; ++py)
    for (int px = 0; px < kW; ++px)
      if (got.get_pixel(px, py) != want.get_pixel(px, py) && ++differing <= 3)
        ADD_FAILURE() << "pixel (" << px << ", " << py << ") " << std::hex << got.get_pixel(px, py) << " instead of "
                      << want.get_pixel(px, py);
  EXPECT_EQ(differing, 0);
}

}  // namespace

// A pass takes the top view's pixels without the general path: in every view the pass's
// projection must give world_to_pixel's pixel, the far-off and NaN points included.
TEST(disc_fill, a_pass_projects_as_world_to_pixel_in_every_view) {
  struct view_case {
    const char* name;
    int32_t plane;
    double angle_z;
    bool plain;
  };
  const view_case cases[] = {{"top view", vz::kViewPlaneXY, 0, true},
                             {"turned top view", vz::kViewPlaneXY, 30, false},
                             {"side view", vz::kViewPlaneYZ, 0, false},
                             {"front view", vz::kViewPlaneXZ, 0, false}};
  vz::tbmp_buf buf(64, 64);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const vz::tvector_3d points[] = {{0, 0, 0}, {1.234, -5.678, 2}, {-0.0049, 0.0051, -1}, {1e12, -1e12, 0}, {nan, 1, 0},
                                   {3, nan, 0}};
  for (const view_case& c : cases) {
    SCOPED_TRACE(c.name);
    vz::taffine_transform_map_view t(c.plane);
    t.set_scale(123.4);
    t.set_offset({-31.5, 17.25, 4});
    if (c.angle_z != 0) t.set_angle_z(c.angle_z);
    const vz::map_canvas canvas(buf, t, 64, 64);
    const vz::map_canvas::pixel_projection project = canvas.projection();
    EXPECT_EQ(project.plain, c.plain);
    for (const vz::tvector_3d& p : points) {
      const vz::pixel_point want = canvas.world_to_pixel(p), got = project(p);
      EXPECT_EQ(got.x, want.x) << p.x << ", " << p.y;
      EXPECT_EQ(got.y, want.y) << p.x << ", " << p.y;
    }
  }
}

// A large pass of discs of every size crossing each other, the clip and the buffer's edges,
// overlapping in many colours. Every pixel must end as the
// discs drawn one by one leave it, the later one winning, with and without fade shading.
TEST(disc_fill, a_large_pass_leaves_the_pixels_of_discs_drawn_one_by_one) {
  testsupport::qt_gui_app();
  struct pass_case {
    const char* name;
    int width, height, clip_w, clip_h;
    int dots;
    bool fade;
  };
  const pass_case cases[] = {
      {"clip inside the buffer", 700, 300, 650, 290, 6000, false},
      {"clip wider than the buffer", 530, 70, 900, 900, 3000, false},
      {"a few discs", 700, 300, 700, 300, 200, false},
      {"faded", 700, 300, 700, 300, 3000, true},
  };
  for (const pass_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> x(-40, c.width + 40), y(-40, c.height + 40), colour(0, 11);
    // Mostly track-dot sizes, now and then a large disc, and one above the cached radii.
    std::uniform_int_distribution<int> size(0, 99);
    std::vector<vz::map_canvas::disc_dot> dots;
    const vz::color_t kColours[] = {0x3366CC, 0xCC3366, 0x66CC33, 0x101010, 0xF0F0F0, 0x808080,
                                    0x123456, 0x654321, 0xABCDEF, 0xFEDCBA, 0x00FF00, 0xFF00FF};
    for (int i = 0; i < c.dots; ++i) {
      const int s = size(rng);
      const int r = i == c.dots / 2 ? 4100 : s < 90 ? s % 6 : s < 99 ? 20 + s : 260 + i % 3;
      dots.push_back({x(rng), y(rng), r, vz::color_to_dib(kColours[colour(rng)])});
    }
    dots.push_back({c.width / 2, c.height / 2, -1, vz::color_to_dib(0x3366CC)});  // a negative radius draws nothing
    vz::tbmp_buf got(c.width, c.height), want(c.width, c.height);
    vz::taffine_transform_screen t;
    t.set_scale(100);
    for (vz::tbmp_buf* b : {&got, &want}) {
      b->set_clip(c.clip_w, c.clip_h);
      b->fill(0, 0, kWhite);
      if (c.fade) b->fade_on(40, 0x3366CC, 0xFFFFFF);
    }
    vz::map_canvas canvas(got, t, c.width, c.height);
    canvas.fill_discs(dots);
    for (const auto& d : dots)
      if (d.r >= 0) reference_disc(want, d.x, d.y, d.r, d.pixel, false);
    int differing = 0;
    for (int py = 0; py < c.height; ++py)
      for (int px = 0; px < c.width; ++px)
        if (got.get_pixel(px, py) != want.get_pixel(px, py) && ++differing <= 3)
          ADD_FAILURE() << "pixel (" << px << ", " << py << ") " << std::hex << got.get_pixel(px, py)
                        << " instead of " << want.get_pixel(px, py);
    EXPECT_EQ(differing, 0);
  }
}

// A device's ring disc against its plain definition: every pixel (i, j), |i|, |j| <= r, with
// i² + j² <= (r + 1)² plotted, the inner colour where i² + j² < (r - 5)² + 1, then its dense
// black edge and the inner colour at the centre; through plot, so that the clip, the edges
// and the fade shading apply as to a single pixel.
TEST(disc_fill, a_ring_disc_has_the_pixels_of_its_plain_definition) {
  testsupport::qt_gui_app();
  struct ring_case {
    const char* name;
    int x, y, r;
    int clip_w, clip_h;
    bool fade_ring, fade_inner;
  };
  const ring_case cases[] = {
      {"radius 0", 30, 20, 0, 64, 48, false, false},     {"radius 1", 30, 20, 1, 64, 48, false, false},
      {"no inner disc", 30, 20, 5, 64, 48, false, false}, {"inner disc of one pixel", 30, 20, 6, 64, 48, false, false},
      {"inside", 30, 20, 12, 64, 48, false, false},       {"across the left and top", 3, 2, 12, 64, 48, false, false},
      {"across the right and bottom", 60, 45, 12, 64, 48, false, false},
      {"across the clip", 38, 28, 9, 40, 30, false, false},
      {"wholly outside the clip", 52, 40, 4, 40, 30, false, false},
      {"larger than the buffer", 30, 20, 60, 64, 48, false, false},
      {"the ring faded", 30, 20, 12, 64, 48, true, false},
      {"the inner disc faded", 5, 20, 12, 64, 48, false, true},
  };
  constexpr int kW = 64, kH = 48;
  constexpr vz::color_t kRing = 0x33CC66, kInner = 0x3366CC;
  for (const ring_case& c : cases) {
    SCOPED_TRACE(c.name);
    vz::tbmp_buf got(kW, kH), want(kW, kH);
    vz::taffine_transform_screen t;
    t.set_scale(100);
    for (vz::tbmp_buf* b : {&got, &want}) {
      b->set_clip(c.clip_w, c.clip_h);
      b->fill(0, 0, kWhite);
      if (c.fade_ring || c.fade_inner) b->fade_on(40, c.fade_ring ? kRing : kInner, 0xFFFFFF);
    }
    vz::map_canvas canvas(got, t, kW, kH);
    // Twice over the same place: the fade counts the second hit.
    for (int pass = 0; pass < 2; ++pass) {
      canvas.ring_disc_px(c.x, c.y, c.r / 100.0, kRing, kInner);
      const int64_t r = c.r, outer = (r + 1) * (r + 1), inner = (r - 5) * (r - 5) + 1;
      for (int64_t j = -r; j <= r; ++j)
        for (int64_t i = -r; i <= r; ++i)
          if (i * i + j * j <= outer)
            want.plot_at(c.x + i, c.y + j, vz::color_to_dib(i * i + j * j < inner ? kInner : kRing));
      want.circle_dense(c.x, c.y, c.r + 1, 0);
      want.plot(c.x, c.y, vz::color_to_dib(kInner));
    }
    int differing = 0;
    for (int py = 0; py < kH; ++py)
      for (int px = 0; px < kW; ++px)
        if (got.get_pixel(px, py) != want.get_pixel(px, py) && ++differing <= 3)
          ADD_FAILURE() << "pixel (" << px << ", " << py << ") " << std::hex << got.get_pixel(px, py)
                        << " instead of " << want.get_pixel(px, py);
    EXPECT_EQ(differing, 0);
  }
}
