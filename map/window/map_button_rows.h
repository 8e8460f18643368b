// The button rows along the bottom of the map: one button per submap of the system with an
// add button and, over a tarnex modem, a second row with one button per map of the
// super-map, an add button and one button per modem not placed in a map; and the blinking
// notice about the selected submap. What each button shows and where is decided here from
// plain facts, so the rules test without a window; the window paints the buttons, and the
// submap list and the super-map take the stored rectangles to handle presses themselves.
// Colours are #RRGGBB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

constexpr int kBarButtonWidth = 80, kBarButtonHeight = 24, kBarButtonPitch = 84, kBarLeft = 90;
constexpr int kBarRowPitch = 26;

// Buttons on one row of a bar whose page control has its left edge at `page_left`.
int bar_buttons_per_row(int page_left, bool window_exists = true);
// Rows of a bar for its items (the add button takes one more place), at most 2.
int bar_rows(int items, int per_row);
// The first row of the submap bar on a map `height` pixels high, and of the map bar above it.
int submap_bar_top(int height, int submap_rows);
int map_bar_top(int submap_top, int map_rows);

// One submap as its button shows it.
struct submap_button_facts {
  int32_t number = 0;
  bool sleeping = false, frozen = false, has_sleeping_beacon = false;
  int members = 0;
  bool distances_good = false;          // all distances between the members present and good
  bool nearby_of_selected = false;      // in the selected submap's nearby list
  bool in_selected_zone = false;        // listed by the zone selected in the zones window
  bool outside_current_map = false;     // tarnex: the super-map's current map lacks it
  bool has_selected_device = false;     // the selected device is a member
  std::optional<uint32_t> pair_highlight = std::nullopt;  // the device list's pair highlight for it
  bool current_pair = false;            // one of the two submaps of the pair view's pair
  bool used_for_tracking = true;
  bool selected = false;
};

struct submap_bar_facts {
  bool tarnex_style = false;
  bool map_button_shown = false;
  bool pair_view = false;
  int first_visible = 0;
  int per_row = 5;
  int top = 0;
  std::vector<submap_button_facts> submaps;
};

// One painted button; index: the submap's or map's index, -1 the Map button, -2 the add
// button, else for the map bar -3 - n for the n-th unplaced modem.
struct bar_button {
  int index = 0;
  int x = 0, y = 0;
  std::string text;
  uint32_t fill = 0, text_colour = 0xFFFFFF;
  bool marked = false;     // double outline
  bool underline = false;  // a submap not used for tracking
  int text_size = 8;
};
constexpr int kMapButton = -1, kAddButton = -2;

struct bar_layout {
  std::vector<bar_button> buttons;
  int last_visible = -1;
  bool page_shown = false;
  int page_top = 0;  // the page area: x 90..254, 24 high
  // The selected submap lies before (-1) or after (+1) the visible ones, else 0.
  int scroll = 0;
};

bar_layout layout_submap_bar(const submap_bar_facts& f);

struct supermap_bar_facts {
  struct map_facts {
    int32_t number = 0;
    bool flagged = false;  // its record's first flag byte is set
    bool current = false;
  };
  struct modem_facts {
    uint32_t id = 0;  // six hexadecimal digits
    bool selected = false;
  };
  int first_visible = 0;
  int per_row = 5;
  int top = 0;
  std::vector<map_facts> maps;
  std::vector<modem_facts> unplaced;  // not placed in any map and not hidden
};
bar_layout layout_map_bar(const supermap_bar_facts& f);

// The notice about the selected submap.
enum class submap_notice_state { none = 0, complete = 1, bad_distances = 2, one_member = 3, no_members = 4, sleeping = 5 };
struct submap_notice {
  std::string text;
  uint32_t colour = 0;
  // The "Check distances" line for the left messages list (3 s in #B85811); empty when none.
  std::string message;
};
// The fade weight 0..1 of the blink counter 0..29.
double submap_notice_weight(int blink);
// `state1_ticks`: the window's once-a-second steps the notice state 1 has lasted;
// `sleeping_members` the addresses of the sleeping members as a text. Empty text: nothing
// is drawn.
submap_notice submap_notice_for(submap_notice_state state, int state1_ticks, bool warnings_suppressed,
                                int32_t submap_number, const std::string& sleeping_members);

}  // namespace vz
