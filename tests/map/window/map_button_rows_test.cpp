/*
 * Checks how the rows of submap and map buttons are laid out and how the fading submap notice is
 * worded, using plain values and no window. A test fills a facts struct, a layout function turns
 * it into placed, coloured buttons, and the test reads them back. The width gives the buttons per
 * row, that and the submap count give the rows, and the rows give the top edge, so the values are
 * computed in that order.
 */
#include "map/window/map_button_rows.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// Places start at x 90 and are 84 apart, so a page left of 960 holds ten: the tenth ends at 90 +
// 840 = 930. A page too narrow for one button still gets one, and a very wide one gets 101.
TEST(MapButtonRows, ButtonsPerRowRowsAndTops) {
  struct {
    int page_left;
    bool window;
    int per_row;
  } cases[] = {{960, true, 10}, {176, true, 1}, {10, true, 1}, {300, false, 5}, {100000, true, 101}};
  for (auto c : cases) EXPECT_EQ(bar_buttons_per_row(c.page_left, c.window), c.per_row) << c.page_left;
  EXPECT_EQ(bar_rows(25, 10), 2);  // 26 places would need 3 rows: at most 2
  EXPECT_EQ(bar_rows(9, 10), 1);
  // The add button takes a place too: ten submaps need eleven places, one more than a row holds.
  EXPECT_EQ(bar_rows(10, 10), 2);
  // One row sits 35 above the given bottom and a second adds 26: 600 - 35 = 565, then 565 - 26 =
  // 539.
  EXPECT_EQ(submap_bar_top(600, 1), 565);
  EXPECT_EQ(submap_bar_top(600, 2), 539);
  EXPECT_EQ(map_bar_top(539, 1), 504);
  EXPECT_EQ(map_bar_top(539, 2), 478);
}

TEST(MapButtonRows, AFullBarEndsWithTheAddButtonInItsLastPlaceAndShowsItsPages) {
  submap_bar_facts f;
  f.map_button_shown = true;
  f.per_row = bar_buttons_per_row(960);
  f.top = submap_bar_top(700, bar_rows(25, f.per_row));
  for (int i = 0; i < 25; ++i) f.submaps.push_back({.number = i, .members = 2, .distances_good = true});
  // Two rows of ten give twenty places: the Map button, submaps 0 to 17 and the add button.
  // Submaps 18 to 24 do not fit, so the page controls show.
  const bar_layout l = layout_submap_bar(f);
  ASSERT_FALSE(l.buttons.empty());
  EXPECT_EQ(l.buttons.front().index, kMapButton);
  EXPECT_EQ(l.buttons.front().x, 90);
  EXPECT_EQ(l.buttons[1].x, 90 + 84);  // the first submap after the Map button
  const bar_button& add = l.buttons.back();
  EXPECT_EQ(add.index, kAddButton);
  EXPECT_EQ(add.x, 90 + 84 * 9);  // the last place of the second row
  EXPECT_EQ(add.y, f.top + 26);
  EXPECT_EQ(l.last_visible, 17);
  EXPECT_EQ(l.buttons.size(), 1u + 18u + 1u);
  EXPECT_TRUE(l.page_shown);
  EXPECT_EQ(l.page_top, f.top - 26);

  f.map_button_shown = false;  // without the Map button the first submap starts at 90
  f.submaps.resize(3);
  const bar_layout s = layout_submap_bar(f);
  EXPECT_EQ(s.buttons.front().index, 0);
  EXPECT_EQ(s.buttons.front().x, 90);
  EXPECT_FALSE(s.page_shown);
  EXPECT_EQ(s.buttons.back().x, 90 + 84 * 3);
}

TEST(MapButtonRows, SubmapFillsAndTexts) {
  // The first button is the submap's own because the facts leave the Map button out by default.
  auto one = [](submap_button_facts s, bool tarnex = false) {
    submap_bar_facts f;
    f.tarnex_style = tarnex;
    f.submaps = {s};
    return layout_submap_bar(f).buttons.front();
  };
  const bar_button empty = one({.number = 7});
  EXPECT_EQ(empty.text, "Submap 07");
  EXPECT_EQ(empty.fill, 0xB2D9B2u);
  EXPECT_EQ(empty.text_colour, 0x404040u);

  // Some cases set several facts to pin which one wins: a sleeping beacon overrides the frozen
  // colour, and the nearby and zone colours override the bad-distance one. Selection adds 0x3C to
  // the channels, so 0x008000 becomes 0x3CBC3C.
  struct {
    const char* name;
    submap_button_facts s;
    bool tarnex;
    uint32_t fill, text;
  } cases[] = {
      {"good distances", {.members = 2, .distances_good = true}, false, 0x7DBE7D, 0xFFFFFF},
      {"bad distances", {.members = 2}, false, 0xB5641C, 0xFFFFFF},
      {"sleeping", {.sleeping = true, .members = 2}, false, 0x808080, 0x000000},
      {"frozen", {.frozen = true, .members = 2}, false, 0x008000, 0xFFFFFF},
      {"frozen, a beacon sleeps", {.frozen = true, .has_sleeping_beacon = true}, false, 0xDC5801, 0xFFFFFF},
      {"tarnex", {.members = 1}, true, 0x008000, 0xFFFFFF},
      {"tarnex, not in the current map", {.outside_current_map = true}, true, 0x808080, 0xFFFFFF},
      {"nearby of the selected", {.members = 2, .nearby_of_selected = true}, false, 0x008080, 0xFFFFFF},
      {"in the selected zone", {.members = 2, .in_selected_zone = true}, false, 0x00C600, 0xFFFFFF},
      {"selected, lightened", {.frozen = true, .selected = true}, false, 0x3CBC3C, 0x000000},
  };
  for (auto& c : cases) {
    const bar_button b = one(c.s, c.tarnex);
    EXPECT_EQ(b.fill, c.fill) << c.name;
    EXPECT_EQ(b.text_colour, c.text) << c.name;
  }
  const bar_button marked = one({.has_selected_device = true, .pair_highlight = 0x123456u, .used_for_tracking = false});
  EXPECT_TRUE(marked.marked);
  EXPECT_EQ(marked.fill, 0x123456u);
  EXPECT_TRUE(marked.underline);
}

// Two rows of two hold at most four places, so a page starting at 0 cannot reach submap 6. The
// result is a direction, not a distance: 1 when the selection lies after the page, -1 when before
// it.
TEST(MapButtonRows, TheSelectedSubmapOutsideThePageAsksForAScroll) {
  submap_bar_facts f;
  f.per_row = 2;
  for (int i = 0; i < 8; ++i) f.submaps.push_back({.number = i});
  f.submaps[6].selected = true;
  EXPECT_EQ(layout_submap_bar(f).scroll, 1);
  f.first_visible = 7;
  EXPECT_EQ(layout_submap_bar(f).scroll, -1);
  f.first_visible = 5;
  EXPECT_EQ(layout_submap_bar(f).scroll, 0);
}

TEST(MapButtonRows, TheMapBarShowsMapsTheAddButtonThenUnplacedModems) {
  supermap_bar_facts f;
  f.per_row = 10;
  f.top = 400;
  f.maps = {{.number = 1}, {.number = 2, .flagged = true}, {.number = 3, .current = true}};
  f.unplaced = {{.id = 0xA1B2C3}, {.id = 0x00000F, .selected = true}};
  const bar_layout l = layout_map_bar(f);
  ASSERT_EQ(l.buttons.size(), 6u);
  EXPECT_EQ(l.buttons[0].text, "Map 01");
  EXPECT_EQ(l.buttons[0].fill, 0xFF80FFu);
  EXPECT_EQ(l.buttons[1].fill, 0x808080u);
  EXPECT_EQ(l.buttons[2].fill, 0xFFBCFFu);  // the current map lightened, black text
  EXPECT_EQ(l.buttons[2].text_colour, 0u);
  EXPECT_EQ(l.buttons[3].index, kAddButton);
  EXPECT_EQ(l.buttons[4].text, "Md A1B2C3");
  EXPECT_EQ(l.buttons[4].fill, 0xED6176u);
  EXPECT_EQ(l.buttons[5].text, "Md 00000F");
  EXPECT_EQ(l.buttons[5].text_colour, 0u);
  EXPECT_EQ(l.buttons[5].x, 90 + 84 * 5);
  EXPECT_FALSE(l.page_shown);
}

// The weight rises by a tenth per count up to 10, holds through 20, then falls as (30 - count) /
// 10, so 21 gives 0.9.
TEST(SubmapNotice, FadesInHoldsAndFadesOut) {
  const std::pair<int, double> cases[] = {{0, 0}, {5, 0.5}, {9, 0.9}, {10, 1}, {20, 1}, {21, 0.9}, {29, 0.1}};
  for (auto [c, w] : cases) EXPECT_DOUBLE_EQ(submap_notice_weight(c), w) << c;
}

// For a complete submap the second argument picks the text; for bad distances a true third
// argument silences the notice.
TEST(SubmapNotice, TextsByState) {
  using s = submap_notice_state;
  EXPECT_EQ(submap_notice_for(s::complete, 1, false, 3, "").text, "Check distances!");
  EXPECT_EQ(submap_notice_for(s::complete, 2, false, 3, "").text, "Freeze submap!");
  const submap_notice bad = submap_notice_for(s::bad_distances, 0, false, 3, "");
  EXPECT_EQ(bad.colour, 0xFF0000u);
  EXPECT_EQ(bad.message,
            "Check table of distances for submap 3; points the beacons to right direction; refer to the placement manual");
  EXPECT_TRUE(submap_notice_for(s::bad_distances, 0, true, 3, "").text.empty());
  EXPECT_EQ(submap_notice_for(s::no_members, 0, false, 3, "").text, "No beacons in submap!");
  EXPECT_EQ(submap_notice_for(s::sleeping, 0, false, 3, "12, 14").text, "Wake 12, 14!");
  EXPECT_TRUE(submap_notice_for(s::none, 0, false, 3, "").text.empty());
}

}  // namespace
}  // namespace vz
