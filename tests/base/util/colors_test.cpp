#include <gtest/gtest.h>

#include "base/util/colors.h"

namespace {
constexpr vz::color_t kWhite = 0xFFFFFF, kBlack = 0;
}

TEST(colors, blending_and_lightening) {
  struct blend_case {
    uint8_t a, b;
    float f;
    uint8_t out;
  };
  const blend_case cases[] = {
      {200, 100, 0.0f, 100}, {200, 100, 1.0f, 200}, {200, 100, 0.5f, 150},
      {1, 0, 0.5f, 0},     // 0.5 rounds to even
      {3, 0, 0.5f, 2},     // 1.5 rounds to even
      {255, 0, 2.0f, 255},  // limited above
      {0, 255, 2.0f, 0},    // and below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.out));
    EXPECT_EQ(vz::color_byte_blend(c.a, c.b, c.f), c.out);
  }
  // All four bytes take part, the top one too.
  EXPECT_EQ(vz::color_blend(0xFF0000FF, 0x0000FF00, 0.5f), 0x80008080u);
  EXPECT_EQ(vz::color_lighten(vz::rgb_color(10, 250, 100), 10), vz::rgb_color(20, 255, 110));
}

TEST(colors, contrast) {
  EXPECT_NEAR(vz::color_contrast_ratio(kBlack, kWhite), 21.0, 1e-9);
  EXPECT_NEAR(vz::color_contrast_ratio(kWhite, kBlack), 21.0, 1e-9);
  EXPECT_NEAR(vz::color_contrast_ratio(0x336699, 0x336699), 1.0, 1e-12);
  EXPECT_NEAR(vz::srgb_channel_to_linear(10), 10 / 255.0 / 12.92, 1e-12);  // below the knee
  EXPECT_NEAR(vz::color_luminance(kWhite), 1.0, 1e-12);

  // Readable colours are kept; others give way to the better of white and black.
  EXPECT_EQ(vz::color_or_black_white(kBlack, kWhite, 4.5), kBlack);
  EXPECT_EQ(vz::color_or_black_white(0xEEEEEE, kWhite, 4.5), kBlack);
  EXPECT_EQ(vz::color_or_black_white(0x111111, kBlack, 4.5), kWhite);
}

TEST(colors, hsl_round_trip_and_known_values) {
  struct hsl_case {
    vz::color_t c;
    double h, s, l;
  };
  const hsl_case cases[] = {
      {vz::rgb_color(255, 0, 0), 0.0, 1.0, 0.5},
      {vz::rgb_color(0, 255, 0), 1.0 / 3, 1.0, 0.5},
      {vz::rgb_color(0, 0, 255), 2.0 / 3, 1.0, 0.5},
      {vz::rgb_color(255, 0, 255), 5.0 / 6, 1.0, 0.5},  // hue wraps through 6
      {vz::rgb_color(128, 128, 128), 0.0, 0.0, 128 / 255.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    vz::hsl v = vz::color_to_hsl(c.c);
    EXPECT_NEAR(v.h, c.h, 1e-6);
    EXPECT_NEAR(v.s, c.s, 1e-6);
    EXPECT_NEAR(v.l, c.l, 1e-6);
    EXPECT_EQ(vz::hsl_to_color(v.h, v.s, v.l), c.c);
  }
  EXPECT_EQ(vz::hsl_to_color(1.0, 1.0, 0.5), vz::rgb_color(255, 0, 0));  // hue 1 wraps to 0
  EXPECT_EQ(vz::hsl_to_color(0.3, 2.0, -1.0), kBlack);                   // clamped
  EXPECT_NEAR(vz::color_chroma(vz::rgb_color(10, 200, 60)), 190 / 255.0, 1e-12);
}

TEST(colors, ensure_contrast_moves_lightness_and_gives_up_after_sixty_steps) {
  const vz::color_t light_blue = vz::rgb_color(150, 180, 255);
  const vz::color_t dark = vz::color_ensure_contrast(light_blue, kWhite, 4.5);
  EXPECT_GE(vz::color_contrast_ratio(dark, kWhite), 4.5);
  EXPECT_LT(vz::color_to_hsl(dark).l, vz::color_to_hsl(light_blue).l);
  EXPECT_EQ(vz::color_ensure_contrast(kBlack, kWhite, 4.5), kBlack);  // already readable
  // No colour reaches 22 against white: the last colour tried comes back.
  const vz::color_t last = vz::color_ensure_contrast(light_blue, kWhite, 22);
  EXPECT_EQ(last, kBlack);
}

TEST(colors, derived_colours) {
  const vz::color_t blue = vz::rgb_color(30, 60, 200);
  EXPECT_NEAR(vz::color_to_hsl(vz::color_tint(blue)).l, 0.62, 0.01);
  EXPECT_GE(vz::color_contrast_ratio(vz::color_dark_on_white(blue), kWhite), 4.5);
  EXPECT_GE(vz::color_contrast_ratio(vz::color_light_on_black(blue), kBlack), 4.5);
  // A grey stays grey: its derived colours keep equal channels instead of turning red.
  for (vz::color_t grey : {vz::rgb_color(128, 128, 128), vz::rgb_color(120, 125, 130)}) {
    SCOPED_TRACE(grey);
    for (vz::color_t d : {vz::color_tint(grey), vz::color_dark_on_white(grey), vz::color_light_on_black(grey)})
      EXPECT_EQ(vz::color_chroma(d), 0.0);
  }
}

TEST(colors, system_colours_resolve_to_rgb) {
  // Without a running application a system colour keeps its low bytes; with one it is
  // read from the palette. Either way no top bit survives.
  EXPECT_EQ(vz::color_to_rgb(0x00123456), 0x00123456u);
  EXPECT_EQ(vz::color_to_rgb(0x80000005) & 0xFF000000u, 0u);
  EXPECT_EQ(vz::color_lighten(0x80000005, 0) & 0xFF000000u, 0u);
}
