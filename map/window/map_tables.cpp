/*
 * Decides, free of painting code, what the two corner tables draw and how they answer a press.
 * plan_distance_table picks the table indexes to draw; the cell functions turn a column and row
 * into pixels. table_press tests a press with those same cell functions against the
 * map_tables_state left by the last paint, so state and geometry must match what is on screen. It
 * changes only the expanded flag and the page mode itself; other effects go through
 * map_tables_data or back to the caller as result flags.
 */
#include "map/window/map_tables.h"

#include <algorithm>

#include <cstdio>

#include "base/strings/string_table.h"
#include "base/util/text_format.h"

namespace vz {

// Rounds up: 10 rows make one page, 11 make two.
int distance_page_count(int rows) { return rows > 0 ? (rows + 9) / 10 : 0; }

distance_page_menu distance_page_menu_for(int mode, int rows) {
  constexpr int kMaxPageItems = 26;
  distance_page_menu m;
  m.pages = std::min(distance_page_count(rows), kMaxPageItems);
  if (mode >= 0 && mode < kMaxPageItems) m.checked_page = mode;
  m.hide_mobile = mode == kDistanceHideMobile;
  m.hide_all = mode == kDistanceCollapsed;
  return m;
}

int next_distance_mode(int mode, int rows) {
  if (mode == kDistanceHideMobile) return kDistanceCollapsed;
  if (mode == kDistanceCollapsed) return 0;
  // With 25 rows (3 pages) the presses go 0, 1, 2, 1000. A mode left past the last page after rows
  // disappeared also goes to 1000.
  if (mode >= 0 && mode < distance_page_count(rows) - 1) return mode + 1;
  return kDistanceHideMobile;
}

bool on_distance_page(int k, int page) { return 10 * page < k && k <= 10 * page + 10; }

std::string distance_corner_text(int mode) {
  if (mode == kDistanceHideMobile) return "HMOB";
  char text[16];
  std::snprintf(text, sizeof text, "P%02d", mode + 1);
  return text;
}

cell_rect distance_cell_rect(int c, int r, bool compact) {
  const int w = compact ? 41 : 35;
  cell_rect rc;
  rc.top = r * 20 + 10;
  // One more than the pitch of 20, so neighbours share a border line. As holds() is strict, each
  // pixel still falls in one row: row 0 takes y 11 to 30, row 1 starts at 31.
  rc.bottom = rc.top + 21;
  // The compact header column is 6 pixels narrower than the others, so later columns start at +4
  // instead of +10: column 0 ends at 46 and column 1 begins at 45.
  rc.left = compact && c > 0 ? c * w + 4 : c * w + 10;
  rc.right = compact && c == 0 ? rc.left + w - 5 : rc.left + w + 1;
  return rc;
}

bool in_distance_corner(int x, int y, bool compact) {
  const int w = compact ? 41 : 35;
  return x > 14 && x < w + 14 && y > 14 && y < 34;
}

cell_rect noservice_cell_rect(int c, int r, bool list_exists) {
  const int p = list_exists ? 30 : 1;
  cell_rect rc;
  rc.top = r * 22 + 10;
  rc.bottom = rc.top + 23;
  rc.left = c == 0 ? 10 : c * p + 20;
  rc.right = c == 0 ? rc.left + p + 11 : rc.left + p + 1;
  return rc;
}

bool in_noservice_corner(int x, int y) { return x > 10 && x < 50 && y > 10 && y < 32; }

distance_plan plan_distance_table(const std::vector<distance_table_row>& rows, int mode, bool mobile_columns) {
  distance_plan p;
  p.n = int(rows.size()) + 1;
  int members = 0;
  for (const distance_table_row& r : rows) {
    // Mobile beacons never count as members, so the notice depends on stationary ones alone.
    if (!r.member || r.mobile) continue;
    ++members;
    if (r.exists && r.sleeping)
      p.sleeping_members += (p.sleeping_members.empty() ? "" : ", ") + std::to_string(r.address);
  }
  // Sleeping members outrank the member count. This is set before the early returns, so the notice
  // is valid even when the table is hidden or collapsed.
  p.notice_state = !p.sleeping_members.empty() ? 5 : members == 0 ? 4 : members == 1 ? 3 : 0;
  if (p.n < 3) return p;
  p.shown = true;
  p.rows.push_back(0);
  p.columns.push_back(0);
  if (mode == kDistanceCollapsed) return p;
  int mobile = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const distance_table_row& r = rows[i];
    if (r.address == 0 || !r.exists || !r.shown) continue;
    bool take = true;
    if (r.mobile) {
      // Counted before the page test, so the number is the beacon's place among all shown mobile
      // beacons: with 12 of them, page 1 takes the 11th and 12th.
      ++mobile;
      if (mode == kDistanceHideMobile || (mode < kDistanceHideMobile && !on_distance_page(mobile, mode))) take = false;
    } else if (!r.member) {
      take = false;
    }
    if (!take) continue;
    p.rows.push_back(int(i) + 1);
    if (r.mobile && !r.sleeping) ++p.awake_rovik_rows;
    // A mobile beacon can have a row without a column, so the two lists may differ in length.
    if (!r.mobile || mobile_columns) p.columns.push_back(int(i) + 1);
  }
  p.mobile_rows = mobile;
  return p;
}

namespace {

// Reads past the end give `none`, because the press loops run on counts stored apart from these
// vectors.
template <typename T>
T entry(const std::vector<T>& v, int i, T none) {
  return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : none;
}

}  // namespace

table_press_result table_press(map_tables_state& s, map_tables_data& data, int x, int y, press_button button,
                               bool plain_right) {
  table_press_result out;
  if (s.noservice_shown && button == press_button::left) {
    if (in_noservice_corner(x, y)) {
      s.noservice_expanded = !s.noservice_expanded;
      out.corner_mark = true;
      return out;
    }
    // noservice_columns includes the header column but noservice_rows does not, hence the
    // different loop bounds below.
    const cell_rect end = noservice_cell_rect(s.noservice_columns, s.noservice_rows, s.device_list);
    if (s.noservice_expanded && x < end.left && y < end.bottom && x > 10 && y > 10 && s.noservice_columns > 0 &&
        s.noservice_rows > 0) {
      // Set before a cell is found: headers and cells that cannot toggle still keep the press from
      // the map.
      out.used = true;
      for (int c = 1; c < s.noservice_columns; ++c)
        for (int r = 1; r <= s.noservice_rows; ++r) {
          if (!noservice_cell_rect(c, r, s.device_list).holds(x, y)) continue;
          const int32_t device = entry<int32_t>(s.noservice_device, c, -1);
          const int submap = entry<int>(s.noservice_submap, r, -1);
          if (device >= 0 && submap >= 0 && data.toggle_no_service(device, submap)) out.commit_countdown = true;
          return out;
        }
      return out;
    }
  }
  if (s.distance_shown && data.current_submap()) {
    // Tested before the collapsed check, since the corner is the only way here to open a collapsed
    // table again.
    if (button == press_button::left && in_distance_corner(x, y, s.compact)) {
      s.distance_mode = next_distance_mode(s.distance_mode, s.distance_rows);
      data.show_all();
      out.settings_changed = true;
      out.used = true;
      return out;
    }
    if (s.distance_mode == kDistanceCollapsed) return out;
    const int n = s.distance_size;
    const cell_rect end = distance_cell_rect(n, n, s.compact);
    if (!(x < end.left && y < end.bottom && n > 2)) return out;
    out.used = true;
    if (!plain_right) return out;
    for (int r = 1; r < n; ++r)
      for (int c = 1; c < n; ++c) {
        if (!distance_cell_rect(c, r, s.compact).holds(x, y)) continue;
        const int32_t ra = entry<int32_t>(s.row_address, r, 0), ca = entry<int32_t>(s.column_address, c, 0);
        // A popup needs two different, existing, stationary beacons; otherwise the press is used
        // up without one.
        if (ra == ca) return out;
        if (!data.device_exists(ra) || !data.device_exists(ca)) return out;
        if (data.is_mobile_beacon(ra) || data.is_mobile_beacon(ca)) return out;
        out.popup_pair = std::make_pair(ra, ca);
        return out;
      }
  }
  return out;
}

distance_popup_items prepare_distance_popup(map_tables_data& data, int32_t row_address, int32_t column_address) {
  // Also makes this pair the target of later pair_operation and set_pair_distance calls, so it
  // must run for each popup.
  const distance_pair_state st = data.select_pair(row_address, column_address);
  distance_popup_items p;
  p.use_caption = ml_string(st.excluded ? s_gdbf_dm_dont_use_distance : s_gdbf_dm_use_distance);
  p.clear_caption = ml_string(st.cleared ? s_gdbf_dm_cancel_clear_cell : s_gdbf_dm_clear_cell);
  p.freeze_visible = p.freeze_average_visible = !st.frozen;
  p.unfreeze_visible = st.frozen;
  p.use_visible = !st.frozen;
  // A frozen current submap blocks typing a distance, even when the pair itself is not frozen.
  p.set_distance_enabled = !data.current_submap() || !data.current_submap_frozen();
  return p;
}

std::string enter_distance_prompt(int32_t row_address, int32_t column_address) {
  return "Enter distance " + int_to_str_pad3(row_address) + "==>" + int_to_str_pad3(column_address) + " (meters)";
}

}  // namespace vz
