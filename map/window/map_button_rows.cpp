/*
 * Works out the submap bar and the map bar as lists of placed, coloured buttons, and picks the
 * selected submap's notice with its fade. Both layouts start at the first visible item and move a
 * bar_cursor one slot per button; its answer tells them when the second row is full. The submap or
 * map that would take the final slot is left out, and the add button stands there instead. The
 * functions keep no state, so a layout depends only on the facts passed in.
 */
#include "map/window/map_button_rows.h"

#include <algorithm>
#include <cstdio>

#include "base/util/colors.h"

namespace vz {

namespace {

constexpr uint32_t kOrange = 0xDC5801, kTeal = 0x008080, kZoneGreen = 0x00C600, kOlive = 0xA0A000,
                   kSkyBlue = 0xA6CAF0, kPink = 0xFF80FF, kModemRed = 0xED6176, kDarkGreyText = 0x404040;
constexpr float kBlendFactor = 0.3f;
constexpr int kLighten = 60;
constexpr int kMaxItems = 255;

uint32_t blend(uint32_t a, uint32_t b) { return color_blend(a, b, kBlendFactor); }
uint32_t light(uint32_t c) { return color_lighten(c, kLighten); }

// Placing buttons slot by slot along at most two rows.
struct bar_cursor {
  // slots counts over both rows and per_row is the divisor in advance, so it must be at least 1;
  // both layouts clamp it.
  int x = kBarLeft, y = 0, slots = 0, row = 1, per_row = 5;
  // After a button at x: true while the bar has room for more.
  bool advance() {
    x += kBarButtonPitch;
    ++slots;
    if (slots % per_row != 0) return true;
    // With five per row, the tenth button ends the bar: x has moved on to 510 and goes back to
    // 426, the tenth slot.
    if (row == 2) {
      x -= kBarButtonPitch;  // the next button (add) takes this place
      return false;
    }
    y += kBarRowPitch;
    x = kBarLeft;
    row = 2;
    return true;
  }
};

// Pads but does not cut: 7 becomes 07, while 123 stays 123.
std::string two_digits(const char* prefix, int32_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%02d", prefix, int(number));
  return text;
}

bar_button add_button(const bar_cursor& c, uint32_t fill) {
  bar_button b;
  b.index = kAddButton;
  b.x = c.x;
  b.y = c.y;
  b.text = "+";
  b.fill = fill;
  b.text_colour = kColourGreen;
  b.text_size = 12;
  return b;
}

}  // namespace

int bar_buttons_per_row(int page_left, bool window_exists) {
  if (!window_exists) return 5;
  // Counts whole pitches that fit left of the page control: a left edge of 512 gives 510, and 90 +
  // 5 * 84 = 510 still fits, so five. The result is at least 1 even when nothing fits.
  const int l = page_left - 2;
  int n = 0;
  while (n < 101 && kBarLeft + kBarButtonPitch * (n + 1) <= l) ++n;
  return std::max(n, 1);
}

int bar_rows(int items, int per_row) {
  per_row = std::max(per_row, 1);
  // Rounds up after adding the add button's place: with five per row, four items need one row and
  // five need two.
  return std::min((items + 1 + per_row - 1) / per_row, 2);
}

// A second row lifts the top by 26, the row pitch: a height of 600 gives 565 for one row and 539
// for two.
int submap_bar_top(int height, int submap_rows) { return height - (submap_rows > 1 ? 61 : 35); }
int map_bar_top(int submap_top, int map_rows) { return submap_top - (map_rows > 1 ? 61 : 35); }

bar_layout layout_submap_bar(const submap_bar_facts& f) {
  bar_layout out;
  const int n = std::min(int(f.submaps.size()), kMaxItems);
  // Looks only at the first n submaps, so a selection beyond the 255 limit does not affect the
  // colours.
  const bool any_selected =
      std::any_of(f.submaps.begin(), f.submaps.begin() + n, [](const submap_button_facts& s) { return s.selected; });
  bar_cursor c;
  c.y = f.top;
  c.per_row = std::max(f.per_row, 1);
  bool room = true;
  // The Map button takes the first slot on every page, which leaves one place fewer for submaps.
  if (f.map_button_shown) {
    bar_button b;
    b.index = kMapButton;
    b.x = c.x;
    b.y = c.y;
    b.text = "Map";
    b.fill = any_selected ? kColourGreen : light(kColourGreen);
    b.text_colour = any_selected ? kColourWhite : kColourBlack;
    out.buttons.push_back(b);
    room = c.advance();
  }
  out.last_visible = n - 1;
  for (int i = std::max(f.first_visible, 0); i < n && room; ++i) {
    const submap_button_facts& s = f.submaps[size_t(i)];
    bar_button b;
    b.index = i;
    b.x = c.x;
    b.y = c.y;
    b.text_colour = s.selected || s.sleeping ? kColourBlack : kColourWhite;
    // This chain sets the base fill; the tests after it may replace it, and the later one wins.
    // The order is therefore part of the rules.
    if (s.sleeping) {
      b.fill = kColourGrey;
    } else if (s.frozen || f.tarnex_style) {
      b.fill = s.has_sleeping_beacon ? kOrange : kColourGreen;
    } else if (s.members > 0) {
      b.fill = s.distances_good ? blend(kColourGreen, blend(kColourGreen, kColourWhite))
                                : blend(blend(kColourGreen, kColourGrey), kOrange);
    } else {
      b.fill = blend(kColourGreen, kColourWhite);
      // White text gives way to dark grey on this paler fill; a selected submap keeps its black
      // text.
      if (b.text_colour == kColourWhite) b.text_colour = kDarkGreyText;
    }
    if (s.nearby_of_selected)
      b.fill = kTeal;
    else if (!any_selected && s.in_selected_zone)
      b.fill = kZoneGreen;
    if (f.tarnex_style && s.outside_current_map) b.fill = kColourGrey, b.text_colour = kColourWhite;
    if (s.has_selected_device) {
      b.marked = true;
      if (s.pair_highlight) b.fill = *s.pair_highlight;
    }
    if (f.pair_view && n > 1 && s.current_pair) b.fill = kOlive;
    // Comes after the other fill rules so that selection lightens whichever colour won.
    if (s.selected) b.fill = light(b.fill);
    b.text = two_digits("Submap ", s.number);
    b.underline = !s.used_for_tracking;
    // The cursor moves before the button is stored, so a button that fills the last slot can still
    // be dropped. With five per row, no Map button and twelve submaps, 0 to 8 are shown, submap 9
    // is dropped and last_visible is 8.
    room = c.advance();
    if (!room) {
      out.last_visible = i - 1;  // the add button covers this place
      break;
    }
    out.buttons.push_back(b);
  }
  for (int i = 0; i < n; ++i) {
    if (!f.submaps[size_t(i)].selected) continue;
    // Compared with the final last_visible, so this must follow the layout loop: with 0 to 8
    // visible, a selected submap 11 gives 1.
    out.scroll = i < f.first_visible ? -1 : i > out.last_visible ? 1 : 0;
  }
  out.page_shown = f.first_visible > 0 || out.last_visible < n - 1;
  out.buttons.push_back(add_button(c, f.tarnex_style ? kColourGrey : kSkyBlue));
  out.page_top = f.top - kBarRowPitch;
  return out;
}

bar_layout layout_map_bar(const supermap_bar_facts& f) {
  bar_layout out;
  const int n = std::min(int(f.maps.size()), kMaxItems);
  const int u = int(f.unplaced.size());
  bar_cursor c;
  c.y = f.top;
  c.per_row = std::max(f.per_row, 1);
  // Maps and unplaced modems share one run of positions here, maps first, so modem j counts as n +
  // j.
  out.last_visible = n + u - 1;
  bool room = true;
  for (int i = std::max(f.first_visible, 0); i < n && room; ++i) {
    const supermap_bar_facts::map_facts& m = f.maps[size_t(i)];
    bar_button b;
    b.index = i;
    b.x = c.x;
    b.y = c.y;
    b.fill = m.flagged ? kColourGrey : kPink;
    if (m.current) b.fill = light(b.fill);
    b.text_colour = m.current ? kColourBlack : kColourWhite;
    b.text = two_digits("Map ", m.number);
    room = c.advance();
    if (!room) {
      out.last_visible = i - 1;
      break;
    }
    out.buttons.push_back(b);
  }
  // After a dropped map the cursor already stands on the freed slot; otherwise this is the next
  // free one. Modems follow only if there is room past it.
  out.buttons.push_back(add_button(c, kSkyBlue));
  if (room) room = c.advance();
  for (int j = 0; j < u && room; ++j) {
    bar_button b;
    b.index = -3 - j;
    b.x = c.x;
    b.y = c.y;
    b.fill = kModemRed;
    b.text_colour = f.unplaced[size_t(j)].selected ? kColourBlack : kColourWhite;
    char text[16];
    // The mask keeps the text at six digits: 0x1A2B shows as Md 001A2B.
    std::snprintf(text, sizeof text, "Md %06X", unsigned(f.unplaced[size_t(j)].id & 0xFFFFFF));
    b.text = text;
    // Unlike a map, a modem is stored before the cursor moves, since no add button needs the last
    // slot after it.
    out.buttons.push_back(b);
    room = c.advance();
    if (!room) out.last_visible = n + j;
  }
  out.page_shown = f.first_visible > 0 || out.last_visible < n + u - 1;
  out.page_top = f.top - kBarRowPitch;
  return out;
}

double submap_notice_weight(int blink) {
  // Rises from 0 to 0.9, holds 1 from 10 to 20, then falls from 0.9 at 21 to 0.1 at 29.
  if (blink <= 9) return blink / 10.0;
  if (blink <= 20) return 1.0;
  return (30 - blink) / 10.0;
}

submap_notice submap_notice_for(submap_notice_state state, int state1_ticks, bool warnings_suppressed,
                                int32_t submap_number, const std::string& sleeping_members) {
  // A complete submap must last two ticks before freezing is offered; until then it is treated as
  // bad distances, so suppressed warnings leave the notice empty for that time.
  if (state == submap_notice_state::complete && state1_ticks < 2) state = submap_notice_state::bad_distances;
  switch (state) {
    case submap_notice_state::complete:
    case submap_notice_state::one_member: return {"Freeze submap!", kOrange, {}};
    case submap_notice_state::bad_distances:
      if (warnings_suppressed) return {};
      return {"Check distances!", 0xFF0000,
              "Check table of distances for submap " + std::to_string(submap_number) +
                  "; points the beacons to right direction; refer to the placement manual"};
    case submap_notice_state::no_members: return {"No beacons in submap!", kOrange, {}};
    case submap_notice_state::sleeping: return {"Wake " + sleeping_members + "!", kOrange, {}};
    case submap_notice_state::none: break;
  }
  return {};
}

}  // namespace vz
