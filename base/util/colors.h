// Colour arithmetic for the grid and the map. Colours are 32-bit values laid out as
// 0x00BBGGRR; a value with the top bit set names a system colour, which color_to_rgb
// resolves through the desktop palette.
#pragma once

#include <cstdint>

namespace vz {

using color_t = uint32_t;

constexpr color_t rgb_color(uint8_t r, uint8_t g, uint8_t b) { return color_t(r) | color_t(g) << 8 | color_t(b) << 16; }
constexpr uint8_t red_of(color_t c) { return uint8_t(c & 0xFF); }
constexpr uint8_t green_of(color_t c) { return uint8_t(c >> 8 & 0xFF); }
constexpr uint8_t blue_of(color_t c) { return uint8_t(c >> 16 & 0xFF); }

// The named colours of the windows and the map.
constexpr color_t kColourBlack = 0x000000;
constexpr color_t kColourWhite = 0xFFFFFF;
constexpr color_t kColourRed = 0x0000FF;
constexpr color_t kColourBlue = 0xFF0000;
constexpr color_t kColourGreen = 0x008000;
constexpr color_t kColourLime = 0x00FF00;
constexpr color_t kColourYellow = 0x00FFFF;
constexpr color_t kColourGrey = 0x808080;
constexpr color_t kColourSilver = 0xC0C0C0;
constexpr color_t kColourPurple = 0x800080;
constexpr color_t kColourOlive = 0x008080;
constexpr color_t kColourOrange = 0x0158DC;  // warnings and pending states
constexpr color_t kColourBrown = 0x1158B8;   // notes and stream errors

// The system colours the grid uses: button face (read-only headers) and window (plain cells).
constexpr color_t kSysColourBtnFace = 0x8000000F;
constexpr color_t kSysColourWindow = 0x80000005;

// A plain colour unchanged; a system colour (top bit set) as the desktop's RGB for it, or
// its low bytes where no desktop answers (model code and tests run without one).
color_t color_to_rgb(color_t c);
// The desktop's RGB of a classic system-colour index; the widgets shell installs it.
using system_colour_source = color_t (*)(uint32_t index);
void set_system_colour_source(system_colour_source source);

// Each of the four bytes blended: round((1 - f) * b + a * f), results limited to 0..255.
color_t color_blend(color_t a, color_t b, float factor);
uint8_t color_byte_blend(uint8_t a, uint8_t b, float factor);
color_t color_lighten(color_t c, int amount);

double srgb_channel_to_linear(uint8_t c);
double color_luminance(color_t c);                 // relative luminance 0..1
double color_contrast_ratio(color_t a, color_t b);  // 1..21
// The colour when readable on the background, else white or black, whichever reads better.
color_t color_or_black_white(color_t c, color_t background, double min_ratio);

struct hsl {
  double h, s, l;  // each 0..1
};
hsl color_to_hsl(color_t c);
color_t hsl_to_color(double h, double s, double l);
double color_chroma(color_t c);

// Moves the colour's lightness in steps of 0.02 (at most 60) until it reaches the ratio
// against the background; the last colour tried when it never does.
color_t color_ensure_contrast(color_t c, color_t background, double min_ratio);
color_t color_tint(color_t c);            // mid-light tint
color_t color_dark_on_white(color_t c);   // dark variant readable on white
color_t color_light_on_black(color_t c);  // light variant readable on black

}  // namespace vz
