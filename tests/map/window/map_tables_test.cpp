/*
 * Tests the map's distance table and no-service table as calculations, without drawing them. The
 * plan turns device rows into the table rows, columns and notice to show, and the geometry
 * functions give the cell rectangles. table_press() works the other way: from a point and the
 * state of the drawn table it finds the cell, then the addresses behind it, and either changes the
 * state or reports what the caller has to do. Questions about submaps and devices go through a
 * fake data source. Row and column 0 are the headers, so a device's table index is one above its
 * place in the list.
 */
#include "map/window/map_tables.h"

#include <gtest/gtest.h>

#include "base/strings/string_table.h"

#include <map>
#include <tuple>
#include <set>

namespace vz {
namespace {

TEST(DistancePages, CornerPressesCycleThroughPagesThenHideThenCollapse) {
  // Each mode must lead to the next one in its list. 23 rows fill three pages, 0 to 2; then 1000
  // hides the mobile rows, 1001 collapses the table and 0 opens it again. Ten rows still fit on
  // one page, so 0 goes straight to 1000.
  struct {
    int rows;
    std::vector<int> modes;
  } cases[] = {{23, {0, 1, 2, 1000, 1001, 0}}, {10, {0, 1000, 1001, 0}}, {0, {0, 1000, 1001, 0}},
               {11, {0, 1, 1000}}, {23, {7, 1000}}};  // a page beyond the table counts as the last
  for (auto c : cases) {
    for (size_t i = 1; i < c.modes.size(); ++i)
      EXPECT_EQ(next_distance_mode(c.modes[i - 1], c.rows), c.modes[i]) << c.rows << " from " << c.modes[i - 1];
  }
  EXPECT_EQ(distance_page_count(23), 3);
  // Rows count from 1 and pages from 0, so page 1 holds rows 11 to 20.
  EXPECT_TRUE(on_distance_page(11, 1));
  EXPECT_TRUE(on_distance_page(20, 1));
  EXPECT_FALSE(on_distance_page(21, 1));
  // The corner shows the page counted from 1, so mode 1 reads P02.
  EXPECT_EQ(distance_corner_text(1), "P02");
  EXPECT_EQ(distance_corner_text(1000), "HMOB");
}

TEST(TableGeometry, CellsAndCorners) {
  // Cells are 36 wide but 35 apart, and 21 high but 20 apart, so neighbours share their border.
  // Column 2, row 1 starts at 10 + 2 * 35 = 80 and 10 + 20 = 30. In the compact form column 1
  // still starts at 45 but is 42 wide.
  struct {
    int c, r;
    bool compact;
    cell_rect want;
  } cases[] = {{0, 0, false, {10, 10, 46, 31}}, {2, 1, false, {80, 30, 116, 51}},
               {0, 0, true, {10, 10, 46, 31}},  {1, 0, true, {45, 10, 87, 31}}};
  for (auto c : cases) {
    const cell_rect r = distance_cell_rect(c.c, c.r, c.compact);
    EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
              std::tie(c.want.left, c.want.top, c.want.right, c.want.bottom))
        << c.c << "," << c.r << "," << c.compact;
  }
  const cell_rect n1 = noservice_cell_rect(1, 2, true);
  EXPECT_EQ(std::make_tuple(n1.left, n1.top, n1.right, n1.bottom), std::make_tuple(50, 54, 81, 77));
  // The header column ends at 51 and column 1 starts at 50, so these cells overlap at the border
  // too.
  EXPECT_EQ(noservice_cell_rect(0, 0, true).right, 51);
  EXPECT_TRUE(in_distance_corner(15, 15, false));
  EXPECT_FALSE(in_distance_corner(49, 15, false));
  // x 49 lies beyond the normal corner cell, which ends at 46. The flag widens the corner enough
  // to take it.
  EXPECT_TRUE(in_distance_corner(49, 15, true));
  EXPECT_FALSE(in_noservice_corner(10, 20));
}

// A stationary beacon that is awake. With member false it does not belong to the submap, and the
// plan leaves it out.
distance_table_row beacon(int32_t a, bool member = true) { return {a, true, true, false, member, false, false}; }
distance_table_row rovik(int32_t a) { return {a, true, true, true, false, false, false}; }

TEST(DistancePlan, SizeNoticeAndPages) {
  // Two member beacons: a 3 x 3 table.
  distance_plan p = plan_distance_table({beacon(1), beacon(2)}, 0, true);
  EXPECT_TRUE(p.shown);
  EXPECT_EQ(p.n, 3);
  // Row 0 is the header, and rows 1 and 2 are the two beacons.
  EXPECT_EQ(p.rows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(p.notice_state, 0);
  // One beacon: nothing drawn, and the notice says so.
  p = plan_distance_table({beacon(1)}, 0, true);
  EXPECT_FALSE(p.shown);
  EXPECT_EQ(p.notice_state, 3);
  // Two beacons of which neither is a member give a notice of their own, 4, and not the 3 of a
  // single member.
  EXPECT_EQ(plan_distance_table({beacon(1, false), beacon(2, false)}, 0, true).notice_state, 4);
  // A sleeping member.
  std::vector<distance_table_row> rows{beacon(1), beacon(2), beacon(9)};
  // Beacon 1 stays awake, so only the addresses 2 and 9 may appear in the notice.
  rows[1].sleeping = rows[2].sleeping = true;
  p = plan_distance_table(rows, 0, true);
  EXPECT_EQ(p.notice_state, 5);
  EXPECT_EQ(p.sleeping_members, "2, 9");
  // 23 mobile beacons on page 2 show the 11th to the 20th; a stranger beacon is left out.
  rows = {beacon(1), beacon(2), beacon(3, false)};
  for (int i = 0; i < 23; ++i) rows.push_back(rovik(100 + i));
  p = plan_distance_table(rows, 1, true);
  EXPECT_EQ(p.mobile_rows, 23);
  std::vector<int> want{0, 1, 2};
  // The mobile beacons start at place 3 of the list, after two members and the stranger, and the
  // header adds one more. For i from 10 to 19 that gives table rows 14 to 23.
  for (int i = 10; i < 20; ++i) want.push_back(3 + i + 1);
  EXPECT_EQ(p.rows, want);
  // Counts the awake mobile beacons on this page only, 10 of the 23.
  EXPECT_EQ(p.awake_rovik_rows, 10);
  // Mobile-beacon columns wait for device 0's stream; 1000 hides the mobile rows.
  EXPECT_EQ(plan_distance_table(rows, 1, false).columns, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(plan_distance_table(rows, 1000, true).rows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(plan_distance_table(rows, 1001, true).rows, (std::vector<int>{0}));
}

// One pair state answers for every pair of addresses, so a test sets it once before preparing the
// popup. Calls that change something are recorded.
struct fake_tables : map_tables_data_stand_in {
  bool submap = true, submap_frozen = false;
  std::set<int32_t> devices{1, 2, 3, 50}, mobile{50};
  distance_pair_state pair;
  int show_all_calls = 0;
  std::vector<std::pair<int32_t, int>> toggled;
  bool current_submap() override { return submap; }
  bool current_submap_frozen() override { return submap_frozen; }
  bool device_exists(int32_t a) override { return devices.count(a) > 0; }
  bool is_mobile_beacon(int32_t a) override { return mobile.count(a) > 0; }
  distance_pair_state select_pair(int32_t, int32_t) override { return pair; }
  void show_all() override { ++show_all_calls; }
  bool toggle_no_service(int32_t d, int s) override {
    toggled.emplace_back(d, s);
    return true;
  }
};

// A drawn 4 x 4 table: headers, beacons 1 and 2 and the mobile beacon 50.
map_tables_state distance_state() {
  map_tables_state s;
  s.distance_shown = true;
  // Counts all mobile rows, not just the one in this small table. With 23 there is a second page
  // for the corner press to move to.
  s.distance_rows = 23;
  s.distance_size = 4;
  // Position 0 is the header, so column 3 is the mobile beacon 50.
  s.row_address = s.column_address = {0, 1, 2, 50};
  return s;
}

TEST(TablePress, DistanceCornerCellsAndPopup) {
  fake_tables data;
  map_tables_state s = distance_state();
  // Aims at a cell by the same geometry the press is tested with, so the cases can name columns
  // and rows instead of pixels.
  auto centre = [&](int c, int r) {
    const cell_rect rc = distance_cell_rect(c, r, false);
    return std::make_pair((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  };
  // The corner: next page, settings stored, the table evaluated again.
  table_press_result r = table_press(s, data, 20, 20, press_button::left, false);
  EXPECT_TRUE(r.used && r.settings_changed);
  EXPECT_EQ(s.distance_mode, 1);
  EXPECT_EQ(data.show_all_calls, 1);

  struct {
    int c, r;
    press_button button;
    bool plain_right;
    // The pair is the row's address first, then the column's: column 2, row 1 gives 1 and 2. A
    // press without a popup still counts as used, so it does not fall through to the map.
    bool used;
    std::optional<std::pair<int32_t, int32_t>> popup;
  } cases[] = {
      {2, 1, press_button::left, false, true, std::nullopt},    // a left press is used, no popup
      {2, 1, press_button::right, true, true, std::make_pair(1, 2)},
      {2, 1, press_button::right, false, true, std::nullopt},   // with a modifier key
      {1, 1, press_button::right, true, true, std::nullopt},    // the diagonal
      {3, 1, press_button::right, true, true, std::nullopt},    // a mobile beacon's column
  };
  for (auto c : cases) {
    const auto [x, y] = centre(c.c, c.r);
    r = table_press(s, data, x, y, c.button, c.plain_right);
    EXPECT_EQ(r.used, c.used) << c.c << "," << c.r;
    EXPECT_EQ(r.popup_pair, c.popup) << c.c << "," << c.r;
  }
  // Beyond the table, a collapsed table and no current submap: not the table's press.
  EXPECT_FALSE(table_press(s, data, 400, 300, press_button::left, false).used);
  s.distance_mode = kDistanceCollapsed;
  EXPECT_FALSE(table_press(s, data, centre(2, 1).first, centre(2, 1).second, press_button::right, true).used);
  // With no current submap even the corner press is not taken.
  data.submap = false;
  EXPECT_FALSE(table_press(s, data, 20, 20, press_button::left, false).used);
}

TEST(TablePress, NoServiceCornerAndCell) {
  fake_tables data;
  // Without a current submap the distance table does not claim the press at (20, 20), and it is
  // left to this table.
  data.submap = false;
  map_tables_state s;
  s.noservice_shown = true;
  // The column count includes the header and the row count does not, but both address lists have a
  // header entry of -1. Column 1 is therefore device 50, and row 2 is submap 7.
  s.noservice_columns = 3;  // header + two mobile beacons
  s.noservice_rows = 2;     // two submaps
  s.noservice_device = {-1, 50, 51};
  s.noservice_submap = {-1, 4, 7};
  // The corner opens the body but is not a used press.
  table_press_result r = table_press(s, data, 20, 20, press_button::left, false);
  EXPECT_TRUE(s.noservice_expanded);
  EXPECT_TRUE(r.corner_mark);
  EXPECT_FALSE(r.used);
  // Column 1, row 2: mobile beacon 50 and submap 7.
  const cell_rect c = noservice_cell_rect(1, 2, true);
  // This press depends on the corner press above, which opened the body.
  r = table_press(s, data, c.left + 5, c.top + 5, press_button::left, false);
  EXPECT_TRUE(r.used && r.commit_countdown);
  EXPECT_EQ(data.toggled, (std::vector<std::pair<int32_t, int>>{{50, 7}}));
  // A right press does nothing to the no-service table.
  EXPECT_FALSE(table_press(s, data, c.left + 5, c.top + 5, press_button::right, true).used);
}

TEST(DistancePopup, CaptionsAndItemsFollowThePair) {
  if (string_entry_count() == 0) build_string_table();
  fake_tables data;
  distance_popup_items p = prepare_distance_popup(data, 1, 2);
  EXPECT_EQ(p.use_caption, "Use distance");
  EXPECT_EQ(p.clear_caption, "Clear cell");
  EXPECT_TRUE(p.freeze_visible && p.freeze_average_visible && p.use_visible && p.set_distance_enabled);
  EXPECT_FALSE(p.unfreeze_visible);
  // The pair now has all its flags set and the submap below is frozen: both captions turn to their
  // opposites, and unfreezing is the action offered.
  data.pair = {true, true, true};
  data.submap_frozen = true;
  p = prepare_distance_popup(data, 1, 2);
  EXPECT_EQ(p.use_caption, "Don`t use distance");
  EXPECT_EQ(p.clear_caption, "Cancel clearing cell");
  EXPECT_TRUE(p.unfreeze_visible);
  // Joined with "or", so a single one of the three left on fails the check.
  EXPECT_FALSE(p.freeze_visible || p.use_visible || p.set_distance_enabled);
  // Addresses are padded to three digits, so 3 becomes 003.
  EXPECT_EQ(enter_distance_prompt(3, 12), "Enter distance 003==>012 (meters)");
  EXPECT_EQ(enter_distance_prompt(12, 34), "Enter distance 012==>034 (meters)");
}

}  // namespace
}  // namespace vz
