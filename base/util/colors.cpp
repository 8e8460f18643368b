/*
 * Converts packed colours between RGB, HSL and luminance, and derives tints and readable variants
 * from them. The derived colours go through hsl_of, get a new saturation and lightness and return
 * through hsl_to_color; the dark and light variants then pass color_ensure_contrast, which
 * measures luminance after each step. Measuring and converting start with color_to_rgb, so system
 * colours work there, while blending takes the bytes as they are. The system colour source is the
 * one setting that callers can change.
 */
#include "base/util/colors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vz {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Clamping first keeps the cast in range. Halves go to the even number in the default rounding
// mode: 0.5 * 255 = 127.5 gives 128.
uint8_t unit_to_byte(double v) { return uint8_t(std::nearbyint(clamp01(v) * 255.0)); }

// Channel of the HSL conversion; its thirds and sixths are single-precision constants.
double hsl_channel(double p, double q, double t) {
  // Widened from float on purpose of matching: a true double third or sixth differs around the
  // eighth digit and can tip a channel over a rounding edge.
  const double sixth = double(1.0f / 6.0f), half = 0.5, two_thirds = double(2.0f / 3.0f);
  // The callers pass a hue of 0..1 shifted by at most a third, so one turn up or down is enough to
  // bring t back into 0..1.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < sixth) return p + (q - p) * 6 * t;
  if (t < half) return q;
  if (t < two_thirds) return p + (q - p) * (two_thirds - t) * 6;
  return p;
}

// The limit is a spread of 20 between the largest and smallest channel: 20/255 = 0.078 is grey,
// 21/255 = 0.082 is not.
bool is_grey(color_t c) { return color_chroma(c) < 0.08; }

// HSL of the colour with near-greys taken as hue and saturation 0.
hsl hsl_of(color_t c) {
  hsl v = color_to_hsl(c);
  if (is_grey(c)) v.h = v.s = 0;
  return v;
}

}  // namespace

namespace {
system_colour_source g_system_colours = nullptr;
}  // namespace

void set_system_colour_source(system_colour_source source) { g_system_colours = source; }

color_t color_to_rgb(color_t c) {
  // With the top bit clear, the value goes back whole, bits 24 to 30 included.
  if (!(c & 0x80000000u)) return c;
  if (!g_system_colours) return c & 0x00FFFFFF;
  // The low byte is the index: kSysColourBtnFace (0x8000000F) asks the source for 15. The mask
  // keeps a flagged answer from being taken for a system colour again.
  return g_system_colours(c & 0xFF) & 0x00FFFFFF;
}

uint8_t color_byte_blend(uint8_t a, uint8_t b, float factor) {
  // The factor is the weight of a: a = 200, b = 100 and 0.25 give 75 + 50 = 125.
  float v = (1.0f - factor) * float(b) + float(a) * factor;
  v = std::nearbyint(v);  // ties to even
  return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

color_t color_blend(color_t a, color_t b, float factor) {
  color_t out = 0;
  // The top byte is blended like the others and nothing is resolved, so system colours have to go
  // through color_to_rgb before they come here.
  for (int shift = 0; shift < 32; shift += 8)
    out |= color_t(color_byte_blend(uint8_t(a >> shift), uint8_t(b >> shift), factor)) << shift;
  return out;
}

color_t color_lighten(color_t c, int amount) {
  c = color_to_rgb(c);
  // Added as int so that the sum can pass 255 before it is limited: 250 and 20 give 255, not 14.
  auto up = [amount](uint8_t v) { return uint8_t(std::min(255, int(v) + amount)); };
  return rgb_color(up(red_of(c)), up(green_of(c)), up(blue_of(c)));
}

double srgb_channel_to_linear(uint8_t c) {
  // Each of the 256 answers worked out once: the contrast tests of a frame's fading track
  // dots ask for thousands of them.
  static const std::array<double, 256> linear = [] {
    std::array<double, 256> out{};
    for (size_t i = 0; i < out.size(); ++i) {
      const double x = double(i) / 255.0;
      out[i] = x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    }
    return out;
  }();
  return linear[c];
}

double color_luminance(color_t c) {
  c = color_to_rgb(c);
  return 0.2126 * srgb_channel_to_linear(red_of(c)) + 0.7152 * srgb_channel_to_linear(green_of(c)) +
         0.0722 * srgb_channel_to_linear(blue_of(c));
}

double color_contrast_ratio(color_t a, color_t b) {
  double la = color_luminance(a), lb = color_luminance(b);
  // The 0.05 keeps the divisor above zero for black; white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

color_t color_or_black_white(color_t c, color_t background, double min_ratio) {
  if (color_contrast_ratio(c, background) >= min_ratio) return c;
  return color_contrast_ratio(kColourWhite, background) > color_contrast_ratio(kColourBlack, background)
             ? kColourWhite
             : kColourBlack;
}

hsl color_to_hsl(color_t c) {
  c = color_to_rgb(c);
  const double r = red_of(c) / 255.0, g = green_of(c) / 255.0, b = blue_of(c) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  hsl out{0, 0, (mx + mn) / 2};
  const double d = mx - mn;
  // Equal channels have no hue, and going on would divide by zero. Any real difference is at least
  // 1/255, far above this limit.
  if (d < 1e-9) return out;
  out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  // The largest channel picks the sector of the hue circle. Adding 6 keeps hues just below red
  // positive: (255, 0, 51) gives -0.2 + 6 = 5.8, and 5.8 / 6 = 0.967.
  if (r == mx)
    out.h = (g - b) / d + (g < b ? 6 : 0);
  else if (g == mx)
    out.h = (b - r) / d + 2;
  else
    out.h = (r - g) / d + 4;
  out.h /= 6;
  return out;
}

color_t hsl_to_color(double h, double s, double l) {
  // Hue is a circle, so it wraps where the others are clamped: -0.25 becomes 0.75.
  h -= std::floor(h);
  s = clamp01(s);
  l = clamp01(l);
  double r = l, g = l, b = l;
  if (s > 0) {
    const double third = double(1.0f / 3.0f);
    // q is the highest channel value and p the lowest, evenly spaced around l. For h 0, s 1, l 0.5
    // they are 1 and 0, and the result is pure red.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    r = hsl_channel(p, q, h + third);
    g = hsl_channel(p, q, h);
    b = hsl_channel(p, q, h - third);
  }
  return rgb_color(unit_to_byte(r), unit_to_byte(g), unit_to_byte(b));
}

double color_chroma(color_t c) {
  c = color_to_rgb(c);
  const uint8_t mx = std::max({red_of(c), green_of(c), blue_of(c)});
  const uint8_t mn = std::min({red_of(c), green_of(c), blue_of(c)});
  return (mx - mn) / 255.0;
}

color_t color_ensure_contrast(color_t c, color_t background, double min_ratio) {
  if (color_contrast_ratio(c, background) >= min_ratio) return c;
  hsl v = color_to_hsl(c);
  // The direction is chosen once, away from the background: a colour at least as light gets
  // lighter, a darker one darker.
  const double step = color_luminance(c) >= color_luminance(background) ? 0.02 : -0.02;
  // Sixty steps of 0.02 cover 1.2, more than the whole lightness range. The test uses the colour
  // rounded to bytes, as it will be returned, while v.l keeps full precision so that rounding
  // errors do not add up.
  for (int i = 0; i < 60; ++i) {
    v.l = clamp01(v.l + step);
    c = hsl_to_color(v.h, v.s, v.l);
    if (color_contrast_ratio(c, background) >= min_ratio || v.l <= 0 || v.l >= 1) break;
  }
  return c;
}

// A grey keeps saturation 0 in its derived colours: raising it would paint a grey
// source red (hue 0).
color_t color_tint(color_t c) {
  hsl v = hsl_of(c);
  const double s = is_grey(c) ? 0.0 : std::clamp(v.s, 0.55, 0.85);
  return hsl_to_color(v.h, s, 0.62);
}

color_t color_dark_on_white(color_t c) {
  hsl v = hsl_of(c);
  const double s = is_grey(c) ? 0.0 : std::max(v.s, 0.55);
  // At lightness 0.3 some hues are still too bright: yellow becomes (153, 153, 0) with a ratio of
  // about 3.0 against white, so the contrast step darkens it further.
  return color_ensure_contrast(hsl_to_color(v.h, s, 0.3), kColourWhite, 4.5);
}

color_t color_light_on_black(color_t c) {
  hsl v = hsl_of(c);
  const double s = is_grey(c) ? 0.0 : std::max(v.s, 0.8);
  // Any colour here is lighter than black, so the contrast step can only move it towards white.
  return color_ensure_contrast(hsl_to_color(v.h, s, 0.7), kColourBlack, 4.5);
}

}  // namespace vz
