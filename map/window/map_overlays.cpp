// The map window's toolbar cells, on-map tables, channel panel and status texts: painted
// onto the map image after the rendered view, and the presses and hints they take. Their
// rules live in toolbar_cells, map_tables, sensor_panel and status_overlays.
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "base/util/mono_clock.h"
#include "live/curves/track_curves.h"
#include "map/window/cell_picture.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

// These values are read by tcolour, which takes red from the low byte, while screen_colour takes
// it from the high one. The four here look the same in either order, but a red or blue constant
// does not, so keep each colour with its own converter.
constexpr uint32_t kTGreen = 0x008000, kTGrey = 0x808080, kTSilver = 0xC0C0C0, kTBlack = 0;

using cells::box;
using cells::tcolour;
using cells::text_at;
using cells::text_right;

// #RRGGBB
QColor screen_colour(uint32_t rgb) { return QColor(QRgb(rgb & 0xFFFFFF)); }

// Changes the painter's current font and keeps its family. Callers wrap it in save and restore so
// that the size and weight do not leak into the next overlay.
void set_font(QPainter& p, int size, bool bold) {
  QFont f = p.font();
  f.setPointSize(size);
  f.setBold(bold);
  p.setFont(f);
}

// Pads to at least three digits: 7 becomes "007", while 1234 stays whole. The buffer has room for
// any 32-bit int with its sign.
std::string three_digits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", v);
  return b;
}

}  // namespace

// ---- toolbar cells ----

toolbar_layout Tvodudoduz_graph_form::toolbar() const {
  // The layout is built afresh from the settings and the image height at each call and is not
  // stored. Painting, pressing and hovering all go through here, so they agree on where a cell
  // lies.
  const global_params& g = gparams();
  toolbar_switches s;
  s.view_advanced = g.view_advanced;
  s.all = g.view_left_all;
  s.screen = g.view_left_screen;
  s.visibility = g.view_left_visibility;
  s.track = g.view_left_track;
  s.curves = g.view_left_curves;
  s.player = g.view_left_player;
  s.recorder = g.imurec_indicator_visible;
  s.handover_active = links_.toolbar->handover_active();
  return toolbar_layout(map_image_->height(), s);
}

std::optional<toolbar_cell> Tvodudoduz_graph_form::cell_at(int x, int y) const { return toolbar().press_at(x, y); }

// Collects in one place what the cells' looks depend on, for both painting and hovering, so a hint
// speaks of the same state as the painted cell.
toolbar_facts Tvodudoduz_graph_form::gather_toolbar_facts() {
  const global_params& g = gparams();
  toolbar_facts f;
  f.dots_timeout = dots_timeout_;
  f.refresh_rate = refresh_rate_;
  f.dot_items = links_.toolbar->dot_sizes();
  f.dot_index = links_.toolbar->dot_size_index();
  f.frozen = freeze_.frozen();
  f.device_list = links_.devices->exists();
  f.rovik_look = g.rovik_look;
  f.rt_curve_on = {g.cp_show_vl_1, g.cp_show_vl_2, g.cp_show_vl_3};
  f.rt_curve_back = {g.cp_vl_back_1, g.cp_vl_back_2, g.cp_vl_back_3};
  f.rt_curve_forward = {g.cp_vl_fwd_1, g.cp_vl_fwd_2, g.cp_vl_fwd_3};
  f.waypoints_visible = g.waypoints_visible_b;
  f.clock_shown = clock_shown_;
  f.stream_on = stream_capture_on();
  f.realtime_player = g.realtime_player;
  f.track_mode = g.map_track_mode;
  f.player_mode = links_.player_cells->player_mode();
  f.post_track = g.post_track_enabled();
  f.now_ms = int64_t(mono_now() * 1000);
  // The toolbar link fills in further fields through the reference. The beacon view, robot view
  // and sound that toolbar_hover reads are not set above, so this call must stay before the
  // return.
  links_.toolbar->view_facts(f);
  return f;
}

// Besides drawing, each paint drives the track player forward and refreshes its notice, so
// playback depends on this being called regularly. Nothing happens while the progress tree covers
// the map.
void Tvodudoduz_graph_form::paint_toolbar_cells(QPainter& p) {
  if (progress_tree_visible()) return;
  // The player moves on by the time since the last paint; its notice stays in the right list
  // while it holds a moment.
  const double now = mono_now();
  // The first paint has no earlier time and advances the player by 0. After that, paints at 100.00
  // s and 100.25 s move it on by 250 ms.
  const int64_t elapsed_ms = last_cells_paint_ > 0 ? int64_t((now - last_cells_paint_) * 1000) : 0;
  last_cells_paint_ = now;
  track_curve_pick_play(elapsed_ms);
  // One slot is made on the first paint and kept, so that putting and removing the notice always
  // address the same entry.
  if (!player_notice_slot_) player_notice_slot_ = std::make_unique<tmessages_list_item>(-4, 0, false);
  if (const track_curve_pick& pick = track_curve_pick_state(); pick.active)
    messages_right_->put_message(player_notice_slot_.get(), player_notice_text(pick.time), 2, 0x0000FF);
  else
    messages_right_->remove(player_notice_slot_.get());
  const toolbar_layout layout = toolbar();
  const toolbar_facts facts = gather_toolbar_facts();
  // Cut to 24 bits because the value is used both as a fill and by text_on_dark to choose the ink.
  const uint32_t background = map_background_color(map_background_, view_plane_tint_) & 0xFFFFFF;
  p.save();
  set_font(p, 8, false);
  for (toolbar_cell c : toolbar_paint_order()) {
    if (!layout.visible(c)) continue;
    const int left = layout.left(c), top = layout.top(c);
    // The player and recorder cells draw themselves; only their place comes from this layout.
    if (c == toolbar_cell::transport_row || c == toolbar_cell::recorder_start || c == toolbar_cell::recorder_switch ||
        c == toolbar_cell::recorder_tall) {
      links_.player_cells->paint_cell(p, c, left, top);
      continue;
    }
    const std::optional<toolbar_look> look = toolbar_cell_look(c, facts);
    // A cell can have a place in the layout and still have no look for the present facts; it is
    // then left unpainted.
    if (!look) continue;
    // kBackgroundFill is a marker, not a colour, so it must be replaced before it is painted or
    // tested for darkness.
    const uint32_t fill = look->fill == kBackgroundFill ? background : look->fill;
    p.fillRect(left, top, kCellWidth, kCellHeight, screen_colour(fill));
    p.setPen(Qt::black);
    p.drawRect(left, top, kCellWidth, kCellHeight);
    p.setPen(text_on_dark(fill) ? Qt::white : Qt::black);
    p.drawText(QRect(left + 4, top + 2, kCellWidth - 6, kCellHeight - 3), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(look->text));
  }
  p.restore();
  // The curve cells' settings reach the track curves with every paint of the cells.
  track_curve_params_copy(gparams());
}

// Returns true when the toolbar takes the press, even if the cell then does nothing, and false
// when the press is free for others. The location update area is tested first, then the player and
// recorder areas, and last the ordinary cells.
bool Tvodudoduz_graph_form::toolbar_press(int x, int y, int button) {
  if (progress_tree_visible()) return false;
  const toolbar_layout layout = toolbar();
  global_params& g = gparams();
  // Button 1 is the right one; it reverses the direction in which the dot size and the track mode
  // step.
  const bool right = button == 1;
  if (layout.location_press(links_.toolbar->location_update_mode(), x, y)) {
    links_.toolbar->update_location_manual();
    repaint_requested = true;
    return true;
  }
  std::optional<toolbar_cell> cell = layout.press_at(x, y);
  const bool recorder = cell && (*cell == toolbar_cell::recorder_start || *cell == toolbar_cell::recorder_switch ||
                                 *cell == toolbar_cell::recorder_tall);
  if (!cell || recorder) {
    // The player line with the clock ends player mode; then the transport buttons and the
    // recorder cells.
    if (links_.player_cells->player_mode() && y > 5 && y <= 36 && std::abs(x - map_image_->width() / 2) < 330) {
      // The band covers y from 6 to 36 and less than 330 pixels to either side of the middle: on
      // an image 1000 wide, x from 171 to 829. It is tested before the transport row, so it wins
      // where the two overlap.
      links_.player_cells->player_line_press();
    } else if (layout.visible(toolbar_cell::transport_row) && links_.player_cells->transport_press(x, y, button)) {
    } else if (recorder) {
      // The empty branch above is intended: transport_press has already done its work inside the
      // condition. The recorder flag implies that a cell was found, so the dereference is valid.
      links_.player_cells->recorder_press(*cell, button);
    } else {
      return false;
    }
    repaint_requested = true;
    return true;
  }
  using C = toolbar_cell;
  // Presses without a cell have returned above, so the optional holds a value here.
  const C c = *cell;
  switch (c) {
    case C::clear_map: clear_map(false); break;
    case C::dots_timeout: open_cell_editor(1, layout.left(c), layout.top(c)); break;
    case C::shot: save_map_screenshot(); break;
    case C::stream:
      // Outside the advanced view the press is still taken but changes nothing.
      if (layout.advanced()) {
        // setChecked does not emit the button's clicked signal, so the handler is called directly
        // after the state is flipped.
        stream_capture_button_->setChecked(!stream_capture_button_->isChecked());
        stream_capture_button_click();
      }
      break;
    case C::refresh_rate: open_cell_editor(2, layout.left(c), layout.top(c)); break;
    case C::dot_size: {
      const int n = int(links_.toolbar->dot_sizes().size());
      // With no next size to go to, the index comes back empty and the selection stays as it is.
      if (auto i = next_dot_size_index(links_.toolbar->dot_size_index(), n, right)) links_.toolbar->select_dot_size(*i);
      break;
    }
    case C::freeze: toggle_screen_freeze(false); break;
    case C::realtime_player:
      g.realtime_player = !g.realtime_player;
      write_settings_file();
      links_.toolbar->realtime_player_switched(g.realtime_player);
      break;
    case C::heading_look: {
      // The look must be 0 or 1 for this to alternate. The hint is then scheduled from the new
      // value, because the cursor still rests on the cell and the old text would describe the
      // previous look.
      g.rovik_look = 1 - g.rovik_look;
      write_settings_file();
      hint_facts hf;
      hf.rovik_look = g.rovik_look;
      if (auto h = toolbar_cell_hint(c, hf)) hint_.schedule(h->text, h->id, 0, mono_now());
      break;
    }
    case C::service_zones:
    case C::floor_plan:
    case C::beacons:
    case C::grid:
    case C::axes:
    case C::angle:
    case C::beacons_view:
    case C::robots_view:
    case C::robots_sound:
    case C::new_log: links_.toolbar->switch_cell(c); break;
    // These three enumerators must stay consecutive and in window order, since the window number
    // is the distance from curve_us0: curve_us1 gives window 1. The hint lookup in toolbar_hover
    // relies on the same order.
    case C::curve_us0:
    case C::curve_us1:
    case C::curve_us2: {
      // The ultrasound curve cells show and hide the curve windows of the live data.
      const int window = int(c) - int(C::curve_us0);
      links_.live->set_curve_window_visible(window, !links_.live->curve_window_visible(window));
      break;
    }
    case C::waypoints:
      g.waypoints_visible_b = !g.waypoints_visible_b;
      write_settings_file();
      break;
    // Unlike most switches here, the clock's state is a member of the window and is not written to
    // the settings file.
    case C::clock: clock_shown_ = !clock_shown_; break;
    case C::track_mode:
      g.map_track_mode = uint8_t(next_track_mode(g.map_track_mode, right));
      write_settings_file();
      break;
    case C::curve_imu0: g.cp_show_imu_short = !g.cp_show_imu_short, write_settings_file(); break;
    case C::curve_imu1: g.cp_show_imu_mid = !g.cp_show_imu_mid, write_settings_file(); break;
    case C::curve_imu2: g.cp_show_imu_long = !g.cp_show_imu_long, write_settings_file(); break;
    case C::curve_rt0: g.cp_show_vl_1 = !g.cp_show_vl_1, write_settings_file(); break;
    case C::curve_rt1: g.cp_show_vl_2 = !g.cp_show_vl_2, write_settings_file(); break;
    case C::curve_rt2: g.cp_show_vl_3 = !g.cp_show_vl_3, write_settings_file(); break;
    case C::handover: links_.toolbar->handover_press(); break;
    case C::post_processing:
      // Without the advanced view or the client's switch the press is taken and does nothing.
      if (g.view_advanced || g.post_off_client) {
        // A value of 1 becomes 0, and any other value becomes 1.
        g.post_track = g.post_track == 1 ? 0 : 1;
        write_settings_file();
      }
      break;
    case C::player: links_.player_cells->player_press(); break;
    default: break;
  }
  // Reached by every ordinary cell, so the map is repainted even when the press changed nothing.
  repaint_requested = true;
  return true;
}

// Works in three steps: gather the facts, find the hint under the cursor, then withdraw the others
// and show that one. Withdrawing must come first so that it cannot cancel the new hint.
void Tvodudoduz_graph_form::toolbar_hover(int x, int y) {
  if (progress_tree_visible()) return;
  const toolbar_layout layout = toolbar();
  const global_params& g = gparams();
  const toolbar_facts f = gather_toolbar_facts();
  hint_facts h;
  h.dot_items = f.dot_items;
  h.dot_index = f.dot_index;
  h.rovik_look = g.rovik_look;
  h.track_mode = g.map_track_mode;
  h.beacons_view = f.beacons_view;
  h.robots_view = f.robots_view;
  h.sound = f.sound;
  h.us_fallback_line = g.layers_us_fallback && g.us_fallback_stamp != 0;
  // The silence limit or the live timeout is chosen by the fallback's kind, then turned from
  // milliseconds into seconds: 1500 becomes 1.5.
  h.us_fallback_delay_s = (g.us_fallback_no_rhu ? g.rhu_silence_ms : g.cp_live_timeout_ms) / 1000.0;
  h.rt_curve_back = f.rt_curve_back;
  h.rt_curve_forward = f.rt_curve_forward;
  h.imu_curve_smooth_ms = {g.cp_imu_tau_short_ms, g.cp_imu_tau_mid_ms, g.cp_imu_tau_long_ms};
  h.handover_hint = links_.toolbar->handover_hint();
  h.no_track_hint = no_track_hint();
  // The cell under the cursor schedules its hint; every other cell's hint is withdrawn (the
  // curve rows share an id per column, so the one under the cursor wins).
  // The ultrasound curve cells' hints are the curve windows' own.
  const auto hint_of = [&](toolbar_cell c) -> std::optional<cell_hint> {
    const int window = int(c) - int(toolbar_cell::curve_us0);
    // Hint ids 45 to 47 belong to the three ultrasound curve windows, so window 2 uses id 47.
    if (window >= 0 && window < 3) return cell_hint{45 + window, links_.live->curve_window_hint(window)};
    return toolbar_cell_hint(c, h);
  };
  // The search stops at the first visible cell under the cursor that really has a hint; a cell
  // without one does not end it.
  std::optional<cell_hint> under;
  for (toolbar_cell c : toolbar_paint_order())
    if (layout.visible(c) && layout.hit(c, x, y))
      if ((under = hint_of(c))) break;
  // Hidden cells are included, so a hint left from a cell that has since vanished is withdrawn as
  // well. Ids are compared rather than cells because several cells can share one id.
  for (toolbar_cell c : toolbar_paint_order()) {
    const std::optional<cell_hint> hint = hint_of(c);
    if (hint && (!under || hint->id != under->id)) show_map_hint(false, "", hint->id);
  }
  show_map_hint(false, "", 50);
  // Asked for only when the id or the text differs from the current hint, so moving the mouse
  // inside one cell does not request the same hint again.
  if (under && (hint_.id() != under->id || hint_.text() != under->text)) show_map_hint(true, under->text, under->id);
}

// ---- tables ----

void Tvodudoduz_graph_form::save_distance_table_settings() {
  // The mode is narrowed to 16 bits when stored. The call writes the whole settings file, so
  // sensor_panel_press uses it to save its hide flags too.
  global_params& g = gparams();
  g.mode_distances = uint16_t(tables_.distance_mode);
  write_settings_file();
}

bool Tvodudoduz_graph_form::table_press(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods,
                                        bool& corner) {
  // The compact form and the presence of a device list decide where the cells lie, so both are
  // refreshed before the press is matched to a cell.
  tables_.compact = links_.tables->compact_table();
  tables_.device_list = links_.devices->exists();
  const press_button b = button == Qt::RightButton    ? press_button::right
                         : button == Qt::MiddleButton ? press_button::middle
                                                      : press_button::left;
  // A right press counts as plain only without Shift, Ctrl or Alt; the table rules get it
  // separately from the button itself.
  const bool plain_right =
      button == Qt::RightButton && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
  const table_press_result r = vz::table_press(tables_, *links_.tables, x, y, b, plain_right);
  corner = r.corner_mark;
  if (r.settings_changed) save_distance_table_settings();
  if (r.commit_countdown) links_.panel->hold_commit_countdown(kNoServiceCommitTicks);
  // A used press marks the click as taken and brings the tables on top. A corner mark alone only
  // causes a repaint, and the caller learns of it through corner.
  if (r.used) click_taken_ = tables_on_top_ = true;
  if (r.popup_pair) open_distance_popup(r.popup_pair->first, r.popup_pair->second, x, y);
  if (r.used || r.corner_mark) repaint_requested = true;
  return r.used;
}

// Builds the menu on first use, then adapts its captions and visible items to the pair at each
// opening.
void Tvodudoduz_graph_form::open_distance_popup(int32_t row_address, int32_t column_address, int x, int y) {
  enum { freeze, freeze_average, unfreeze, use, freeze_all, unfreeze_all, set_distance, clear_cell };
  // Actions are added in the order of the enum, so an enum value is at once the index into
  // actions() and the item number that distance_popup_click receives. A new item must be placed in
  // the enum and in that method's table at the same position.
  if (!distance_popup_) {
    distance_popup_ = new QMenu(this);
    distance_popup_->setObjectName("distances_popup_menu");
    for (int i = freeze; i <= clear_cell; ++i)
      distance_popup_->addAction(QString(), this, [this, i] { distance_popup_click(i); });
  }
  // The pair is remembered because popup() returns at once and the click arrives later, without
  // any addresses.
  popup_pair_ = {row_address, column_address};
  const distance_popup_items items = prepare_distance_popup(*links_.tables, row_address, column_address);
  const QList<QAction*> a = distance_popup_->actions();
  const auto set = [&](int i, const std::string& caption, bool visible) {
    a[i]->setText(QString::fromStdString(caption));
    a[i]->setVisible(visible);
  };
  set(freeze, ml_string(s_gdbf_dm_freeze_for_pair), items.freeze_visible);
  set(freeze_average, ml_string(s_gdbf_dm_freeze_av_for_pair), items.freeze_average_visible);
  set(unfreeze, ml_string(s_gdbf_dm_unfreeze), items.unfreeze_visible);
  set(use, items.use_caption, items.use_visible);
  set(freeze_all, ml_string(s_gdbf_dm_freeze_all), true);
  set(unfreeze_all, ml_string(s_gdbf_dm_unfreeze_all), true);
  set(set_distance, ml_string(s_gdbf_dm_set_distance), true);
  a[set_distance]->setEnabled(items.set_distance_enabled);
  set(clear_cell, items.clear_caption, true);
  // While the window is not visible the menu is prepared but not shown.
  if (isVisible()) distance_popup_->popup(map_point_to_screen(x, y));
}

// Returns the menu ready to show, without opening it. The actions are created once; which pages
// are visible and which are checked is worked out again at each call.
QMenu* Tvodudoduz_graph_form::build_distance_page_popup() {
  constexpr int kPageItems = 26;
  if (!distance_page_popup_) {
    distance_page_popup_ = new QMenu(this);
    distance_page_popup_->setObjectName("distance_table_mode_popup_menu");
    // Captions count from 1 and modes from 0: "Page 1" sets mode 0 and "Page 26" sets mode 25.
    for (int i = 0; i < kPageItems; ++i)
      distance_page_popup_->addAction(QStringLiteral("Page %1").arg(i + 1), this, [this, i] { distance_page_click(i); });
    distance_page_popup_->addAction(QStringLiteral("Hide mobile"), this,
                                    [this] { distance_page_click(kDistanceHideMobile); });
    distance_page_popup_->addAction(QStringLiteral("Hide all"), this,
                                    [this] { distance_page_click(kDistanceCollapsed); });
    for (QAction* a : distance_page_popup_->actions()) a->setCheckable(true);
  }
  const distance_page_menu m = distance_page_menu_for(tables_.distance_mode, tables_.distance_rows);
  const QList<QAction*> a = distance_page_popup_->actions();
  for (int i = 0; i < kPageItems; ++i) {
    // With three pages in use the items Page 1 to Page 3 are visible; the rest stay in the menu
    // but hidden, so the indexes of the two items after them do not move.
    a[i]->setVisible(i < m.pages);
    a[i]->setChecked(i == m.checked_page);
  }
  // The two hide items follow the 26 pages, at indexes 26 and 27.
  a[kPageItems]->setChecked(m.hide_mobile);
  a[kPageItems + 1]->setChecked(m.hide_all);
  return distance_page_popup_;
}

// The chosen mode is stored before the settings are saved, because the save reads it from the
// table state.
void Tvodudoduz_graph_form::distance_page_click(int mode) {
  tables_.distance_mode = mode;
  links_.tables->show_all();
  save_distance_table_settings();
  repaint_requested = true;
}

// The entries follow the menu's enum order, one for each item. The one at place 6 only fills its
// position, since that item opens the dialog instead of reaching the table.
void Tvodudoduz_graph_form::distance_popup_click(int item) {
  static constexpr distance_op kOps[] = {distance_op::freeze,     distance_op::freeze_average, distance_op::unfreeze,
                                         distance_op::toggle_use, distance_op::freeze_all,     distance_op::unfreeze_all,
                                         distance_op::toggle_use, distance_op::toggle_clear};
  // The pair must be selected first: the operations and the distance setter below take no
  // addresses and act on the selected pair.
  links_.tables->select_pair(popup_pair_.first, popup_pair_.second);
  if (item == 6) {
    bool ok = false;
    // The dialog starts from the cell's distance.
    const double shown = links_.tables->distance_cell(popup_pair_.first, popup_pair_.second).metres;
    // The start value is kept inside the dialog's limits: 250 starts at 200, and a distance that
    // is infinite or not a number starts at 0.01.
    const double initial = std::isfinite(shown) ? std::clamp(shown, 0.01, 200.0) : 0.01;
    const double metres = QInputDialog::getDouble(
        this, QString(),
        QString::fromStdString(enter_distance_prompt(popup_pair_.first, popup_pair_.second)), initial, 0.01, 200, 3,
        &ok);
    // A cancelled dialog leaves the distance untouched.
    if (ok) links_.tables->set_pair_distance(metres);
  } else if (item >= 0 && item < 8) {
    links_.tables->pair_operation(kOps[item]);
  }
  repaint_requested = true;
}

void Tvodudoduz_graph_form::paint_tables(QPainter& p) {
  paint_distance_table(p);
  paint_noservice_table(p);
}

// Works in two stages: the plan decides which devices get rows and columns, and then each cell's
// look is gathered into one list that is painted at the end. On the way it records the shown
// addresses and sizes in tables_, the state that table_press hands to the press rules.
void Tvodudoduz_graph_form::paint_distance_table(QPainter& p) {
  map_tables_data& d = *links_.tables;
  // A played log's distances are not the network's.
  if (!d.distance_table_enabled() || !d.current_submap() || links_.player_cells->player_mode()) {
    // Cleared on every early exit, so the stored state does not claim a table that is not painted.
    tables_.distance_shown = false;
    return;
  }
  const bool compact = tables_.compact = d.compact_table();
  const std::vector<distance_table_row> rows = d.distance_rows();
  const distance_plan plan = plan_distance_table(rows, tables_.distance_mode, d.device0_streams_positions());
  tables_.notice_state = plan.notice_state;
  tables_.sleeping_members = plan.sleeping_members;
  tables_.awake_rovik_rows = plan.awake_rovik_rows;
  tables_.distance_shown = plan.shown;
  tables_.distance_rows = plan.mobile_rows;
  if (!plan.shown) return;
  // The plan's indexes count from 1 and use 0 for the heading place: index 3 is rows[2], and 0
  // gives null.
  const auto row_of = [&](int index) -> const distance_table_row* { return index > 0 ? &rows[size_t(index - 1)] : nullptr; };
  // Rebuilt at each paint to run parallel to the plan, with address 0 in the heading place, so a
  // painted row or column number can be used directly as an index.
  tables_.row_address.clear();
  tables_.column_address.clear();
  for (int i : plan.rows) tables_.row_address.push_back(i ? row_of(i)->address : 0);
  for (int i : plan.columns) tables_.column_address.push_back(i ? row_of(i)->address : 0);
  // The longer side counts when the table is not square: 5 rows and 3 columns give 5.
  tables_.distance_size = int(std::max(plan.rows.size(), plan.columns.size()));

  std::vector<drawn_cell> cells;
  if (tables_.distance_mode == kDistanceCollapsed) {
    // The collapsed table is the corner cell alone, made 6 pixels wider for its word.
    cell_rect r = distance_cell_rect(0, 0, compact);
    r.right += 6;
    cells.push_back({.box = r, .fill = kTGreen, .text = "SHOW", .text_x = r.left + 4, .text_y = r.top + 4, .ink = 0xFFFFFF});
  } else {
    bool incomplete = false;
    // A bench at work reads the distances itself: their texts stay still for it.
    const bool blink = odd_tick_ && !links_.benches->bench_shown(false) && !links_.benches->bench_shown(true);
    cells.reserve(plan.rows.size() * plan.columns.size());
    for (size_t k = 0; k < plan.rows.size(); ++k)
      for (size_t l = 0; l < plan.columns.size(); ++l) {
        // The corner is left out here and added after the loop with the mode's text.
        if (k == 0 && l == 0) continue;
        const cell_rect r = distance_cell_rect(int(l), int(k), compact);
        if (k == 0 || l == 0) {
          const int32_t a = k == 0 ? tables_.column_address[l] : tables_.row_address[k];
          cells.push_back({.box = r, .fill = kTGrey, .text = std::to_string(a), .text_x = r.left + 4, .text_y = r.top + 4,
                           .ink = kTBlack});
          continue;
        }
        // Both pointers are valid only because heading places were handled above; a plan index of
        // 0 anywhere but in the first place would be null here.
        const distance_table_row &rr = *row_of(plan.rows[k]), &cr = *row_of(plan.columns[l]);
        distance_cell_info info = d.distance_cell(rr.address, cr.address);
        // Grey for a sleeping device or a stale distance replaces the cell's own colour, and white
        // in turn replaces grey when there is no usable distance.
        uint32_t fill = rr.sleeping || cr.sleeping || info.stale ? 0xD0D0D0 : info.colour;
        const bool white = !info.has_distance || info.excluded || info.foreign;
        if (white) fill = 0xFFFFFF;
        drawn_cell& c = cells.emplace_back();
        c.box = r;
        c.fill = fill;
        c.cross = !info.has_distance;
        // Old data loses its text on odd ticks only, which makes it blink. White cells never carry
        // text.
        if (!white && !info.no_text && !(info.old_data && blink)) {
          c.text = std::move(info.text);
          c.text_x = r.right - 4;
          c.text_y = r.top + 4;
          // The ink follows the final fill, so a red cell turned grey by a sleeping device gets
          // dark text. Stale data has its own dim ink, whatever the fill.
          c.ink = info.stale ? 0x707070 : fill == kDistanceRed || fill == 0x8080 ? 0xFFFFFF : kTBlack;
          c.right_aligned = true;
        }
        // Only pairs of two different devices count, both stationary and neither receiver-only.
        // One such pair without a distance, or with a red one, makes the whole table incomplete.
        if (rr.address != cr.address && !rr.mobile && !cr.mobile && !rr.receiver_only && !cr.receiver_only &&
            (!info.has_distance || info.colour == kDistanceRed))
          incomplete = true;
      }
    // A state of 0 is the plan leaving the verdict open; it becomes 2 if a pair was incomplete and
    // 1 if not. Another value set by the plan is kept, and a collapsed table never gets here.
    if (tables_.notice_state == 0) tables_.notice_state = incomplete ? 2 : 1;
    const cell_rect corner = distance_cell_rect(0, 0, compact);
    cells.push_back({.box = corner, .fill = kTGreen, .text = distance_corner_text(tables_.distance_mode),
                     .text_x = corner.left + 2, .text_y = corner.top + 4, .ink = 0xFFFFFF});
  }
  p.save();
  set_font(p, 8, false);
  distance_picture_.paint(p, cells);
  p.restore();
}

void Tvodudoduz_graph_form::paint_noservice_table(QPainter& p) {
  map_tables_data& d = *links_.tables;
  if (!d.noservice_enabled()) {
    tables_.noservice_shown = false;
    return;
  }
  const std::vector<int32_t> devices = d.noservice_devices();
  const std::vector<int> submaps = d.submaps();
  const bool list = tables_.device_list = links_.devices->exists();
  // Place 0 of both lists holds -1 for the heading, so a cell's column or row number indexes them
  // without an offset. The press handling must treat -1 as no device or no submap.
  tables_.noservice_device.assign(1, -1);
  tables_.noservice_device.insert(tables_.noservice_device.end(), devices.begin(), devices.end());
  tables_.noservice_submap.assign(1, -1);
  tables_.noservice_submap.insert(tables_.noservice_submap.end(), submaps.begin(), submaps.end());
  p.save();
  set_font(p, 8, false);
  const bool busy = d.busy();
  // Both loops run up to and including the size because place 0 is the heading: cell column 1 is
  // devices[0], row 1 is submaps[0]. Collapsed, only the corner below is painted.
  if (tables_.noservice_expanded)
    for (size_t r = 0; r <= submaps.size(); ++r)
      for (size_t c = 0; c <= devices.size(); ++c) {
        if (r == 0 && c == 0) continue;
        const cell_rect rc = noservice_cell_rect(int(c), int(r), list);
        if (r == 0 || c == 0) {
          box(p, rc, kTGrey);
          // Device 7 heads its column as "007" and submap 3 its row as "S003".
          text_at(p, rc.left + 4, rc.top + 4, r == 0 ? three_digits(devices[c - 1]) : "S" + three_digits(submaps[r - 1]),
                  kTBlack);
          continue;
        }
        const noservice_cell_info info = d.noservice_cell(devices[c - 1], submaps[r - 1]);
        // A flag that is neither unknown nor served gets silver.
        const uint32_t fill = info.flag == no_service_flag::unknown  ? kTGrey
                              : info.flag == no_service_flag::served ? kTGreen
                                                                     : kTSilver;
        box(p, rc, fill);
        // An unknown flag shows "n/d" even when a change is waiting. The "wait" text is held back
        // while the system is busy.
        const char* text = info.flag == no_service_flag::unknown ? "n/d" : info.waiting && !busy ? "wait" : "";
        if (*text) text_right(p, rc.right - 4, rc.top + 4, text, fill == kTGreen ? 0xFFFFFF : kTBlack);
      }
  const cell_rect corner = noservice_cell_rect(0, 0, list);
  box(p, corner, kTGreen);
  text_at(p, corner.left + 2, corner.top + 4, tables_.noservice_expanded ? "HIDE" : "SHOW", 0xFFFFFF);
  p.restore();
  // The column count includes the heading column but the row count does not: 4 devices and 3
  // submaps are stored as 5 and 3.
  tables_.noservice_columns = int(devices.size()) + 1;
  tables_.noservice_rows = int(submaps.size());
  tables_.noservice_shown = true;
}

// ---- channel panel ----

bool Tvodudoduz_graph_form::sensor_panel_press(int x, int y, Qt::KeyboardModifiers mods) {
  // The press is worked out on a snapshot of the device and comes back as a result; nothing is
  // written to the record until apply is called below.
  const sensor_device d = links_.sensors->selected();
  if (!d.exists) return false;
  global_params& g = gparams();
  sensor_press_input in;
  in.x = x, in.y = y;
  in.ctrl = mods & Qt::ControlModifier;
  in.interface_mode = get_interface_mode();
  // This tells whether the last paint drew the full panel, so a press is judged by what was on the
  // screen.
  in.full_panel_drawn = sensors_drawn_;
  in.hide_sensors = g.hide_sensors;
  in.hide_heads = g.hide_heads;
  const sensor_press_result r = vz::sensor_panel_press(d, map_image_->width(), in);
  if (r.toggle_hide_sensors || r.toggle_hide_heads) {
    if (r.toggle_hide_sensors) g.hide_sensors = !g.hide_sensors;
    if (r.toggle_hide_heads) g.hide_heads = !g.hide_heads;
    // Saves the hide flags, since it writes the whole settings file.
    save_distance_table_settings();
    repaint_requested = true;
  }
  if (r.click_taken) click_taken_ = true;
  // Only these four kinds of change reach the device record; a press that just hides the panel or
  // shows a message does not.
  if (r.changed || r.toggle_row_changed || r.role_changed || r.heads_changed) {
    links_.sensors->apply(r);
    repaint_requested = true;
  }
  if (r.log == sensor_press_result::logged::tx_sensors) log_action_device_tx_sensors(d.address, r.log_text);
  if (r.log == sensor_press_result::logged::mic_sensors) log_action_device_mic_sensors(d.address, r.log_text);
  if (!r.message.empty()) {
    if (!role_message_slot_) role_message_slot_ = std::make_unique<tmessages_list_item>(-3, 0, false);
    messages_right_->put_message(role_message_slot_.get(), r.message, 5, 0x0000FF);
  }
  return r.used;
}

void Tvodudoduz_graph_form::paint_channel_panel(QPainter& p) {
  // Cleared first and set only at the very end, so the flag is false after each early return,
  // including the one for a hidden panel.
  sensors_drawn_ = false;
  const sensor_device d = links_.sensors->selected();
  if (!d.exists || d.robot || !d.identified || !d.settings_read) return;
  const global_params& g = gparams();
  // Channels take columns 0 to k - 1, and column k holds the labels and the hide cell, which is
  // why k is used as a column number below.
  const int k = sensor_channels(d);
  const panel_geometry geo{map_image_->width(), k};
  p.save();
  set_font(p, 8, false);
  const cell_rect hide = geo.cell(k, 0);
  // Devices with several heads have their own hide switch. When hidden, a single SHOW box stands
  // where the hide cell would be.
  if (d.multi_head ? g.hide_heads : g.hide_sensors) {
    box(p, {hide.left, hide.top, hide.left + 61, hide.top + 21}, kTGreen);
    text_at(p, hide.left + 18, hide.top + 4, "SHOW", 0xFFFFFF);
    p.restore();
    return;
  }
  const int W = map_image_->width();
  box(p, {W - 10 - geo.panel_width(), 10, W - 10, 70}, kTGreen);
  // Devices with several heads are never drawn as receivers here; their cells show the head mask
  // instead.
  const bool receiver = works_as_receiver(d) && !d.multi_head;
  // A switchable device is named by its present role, with 0 as TX. Any other is TX only if it can
  // do nothing but transmit.
  const std::string role_word = d.role_switchable ? (d.role == 0 ? "TX" : "RX") : (d.tx_only ? "TX" : "RX");
  const auto on_off = [&](bool on, bool wait, const cell_rect& r) {
    box(p, r, on ? kTGreen : kTSilver);
    // As in the other table, "wait" is not shown while the device is busy.
    if (wait && !d.busy) text_at(p, r.left + 4, r.top + 4, "wait", kTBlack);
  };
  const auto diagonal = [&](const cell_rect& r) {
    p.setPen(Qt::black);
    p.drawLine(r.left, r.top, r.right - 1, r.bottom - 1);
  };
  for (int c = 0; c < k; ++c) {
    const cell_rect h = geo.cell(c, 0);
    box(p, h, kTGrey);
    text_at(p, h.left + 4, h.top + 4, role_word + std::to_string(c + 1), 0xFFFFFF);
    const cell_rect r1 = geo.cell(c, 1), r2 = geo.cell(c, 2);
    const size_t i = size_t(c);
    if (d.multi_head) {
      // The shift is done before the mask, so each channel tests its own bit: a mask of 5 lights
      // the first and third heads.
      on_off(d.head_mask >> c & 1, false, r1);
      continue;
    }
    if (!receiver) {
      on_off(d.normal[i], d.normal_wait[i], r1);
      // On odd ticks only the fourth channel is lit, on even ticks all the others, so the two
      // groups alternate.
      if (d.new_gen && d.toggle_row)
        on_off((c == 3) == odd_tick_, false, r2);  // the toggled transmitters blink in turn
      else
        on_off(d.frozen[i], d.frozen_wait[i], r2);
      continue;
    }
    const auto& rx = d.rx_channel;
    // First of the two neighbouring cells used by the paired modes: channels 3 and 4 on the basic
    // variant, 2 and 3 otherwise, counted from 1.
    const int lo = d.basic_variant ? 2 : 1;
    bool on = false;
    // Modes 0 and 4 follow the single channel switches; the others light a fixed set and ignore
    // them. Mode 6 is left dark here because it is drawn separately below.
    switch (d.rx_mode) {
      case 0:
      case 4: on = rx[i]; break;
      case 1: on = true; break;
      case 2: on = c <= 1; break;
      case 3: on = c >= 2; break;
      case 5:
      case 7: on = c == lo || c == lo + 1; break;
      default: on = false; break;
    }
    if (d.rx_mode == 6) {
      // The four receiver flags stand for two cells with two halves each. Flags 2 and 3 pick the
      // second cell, and flags 0 and 2 the lower left half. With only flag 3 set and lo at 1, the
      // upper right half of the third channel is filled.
      const int option_cell = rx[2] || rx[3] ? lo + 1 : lo;
      // Every cell is first drawn as switched off, and the half triangle then goes over it, so
      // this order matters.
      on_off(false, d.rx_wait[i], r1);
      if (c == option_cell) {
        p.setPen(Qt::NoPen);
        p.setBrush(tcolour(kTGreen));
        const bool lower_left = rx[0] || rx[2];
        QPolygon tri;
        if (lower_left)
          tri << QPoint(r1.left, r1.top) << QPoint(r1.left, r1.bottom) << QPoint(r1.right, r1.bottom);
        else
          tri << QPoint(r1.left, r1.top) << QPoint(r1.right, r1.top) << QPoint(r1.right, r1.bottom);
        p.drawPolygon(tri);
        p.setBrush(Qt::NoBrush);
        diagonal(r1);
      }
    } else {
      on_off(on, d.rx_wait[i], r1);
      // A lit cell gets a diagonal in modes 4, 5 and 7, which sets it apart from the plain modes 0
      // to 3.
      if (on && d.rx_mode >= 4) diagonal(r1);
    }
  }
  // The label column: the hide cell, "Normal" and, for a transmitter, "Frozen".
  box(p, hide, kTGreen);
  text_at(p, hide.left + 18, hide.top + 4, "HIDE", 0xFFFFFF);
  box(p, geo.cell(k, 1), kTGrey);
  text_at(p, geo.cell(k, 1).left + 4, geo.cell(k, 1).top + 4, "Normal", 0xFFFFFF);
  box(p, geo.cell(k, 2), kTGrey);
  if (!receiver && !d.multi_head) text_at(p, geo.cell(k, 2).left + 4, geo.cell(k, 2).top + 4, "Frozen", 0xFFFFFF);
  if (receiver) {
    cell_rect m = geo.mode_cell();
    m.right += 1;
    // The mode cell changes colour while a chosen mode still waits to be written.
    box(p, m, d.mode_pending ? 0x89A535 : kTSilver);
    const QString name = QString::fromStdString(beacon_rx_mode_name(d.rx_mode, d.paired_own));
    p.setPen(Qt::black);
    p.drawText(QRect(m.left, m.top, m.right - m.left, m.bottom - m.top), Qt::AlignCenter, name);
  }
  // The role cell.
  const cell_rect role{W - 70, geo.cell(k, 3).top, W - 70 + 61, geo.cell(k, 3).top + 20};
  if (d.role_switchable) {
    box(p, role, kTGreen);
    const bool tx = d.role == 0;
    QFont plain = p.font(), bold = p.font();
    bold.setBold(true);
    int x = role.left + 12;
    for (const auto& [word, active] : {std::pair<const char*, bool>{"TX", tx}, {" / ", false}, {"RX", !tx}}) {
      p.setFont(active ? bold : plain);
      text_at(p, x, role.top + 4, word, active ? 0xFFFFFF : kTBlack);
      // The advance is measured with the font just set, because the bold word is wider than the
      // plain one; measuring before setFont would misplace the next word.
      x += p.fontMetrics().horizontalAdvance(QString::fromLatin1(word));
    }
    p.setFont(plain);
  } else {
    box(p, role, kTGrey);
    text_at(p, role.left + 12, role.top + 4, d.tx_only ? "TX" : d.rx_only ? "RX" : "TX/RX", 0xFFFFFF);
  }
  p.restore();
  // Only now is the full panel on the map, so presses may be matched against all its cells.
  sensors_drawn_ = true;
}

// ---- status texts ----

namespace {

// A text on a strip of the map's background, its top left corner at (x, y).
void text_on_background(QPainter& p, int x, int y, const overlay_text& t, uint32_t background_rgb) {
  // The text colour goes through tcolour and the background through screen_colour, as the two have
  // different byte orders. drawText places the baseline, so the ascent is added to make y the top
  // of the text.
  const QString text = QString::fromStdString(t.text);
  const QFontMetrics m = p.fontMetrics();
  p.fillRect(x, y, m.horizontalAdvance(text), m.height(), screen_colour(background_rgb));
  p.setPen(tcolour(t.colour));
  p.drawText(x, y + m.ascent(), text);
}

void centred_line(QPainter& p, int map_width, int y, const overlay_text& t, uint32_t background_rgb) {
  const int x = (map_width - p.fontMetrics().horizontalAdvance(QString::fromStdString(t.text))) / 2;
  text_on_background(p, x, y, t, background_rgb);
}

// A text centred on x, its top at y.
void centred_at(QPainter& p, int x, int y, const std::string& text) {
  const QString t = QString::fromStdString(text);
  p.drawText(x - p.fontMetrics().horizontalAdvance(t) / 2, y + p.fontMetrics().ascent(), t);
}

}  // namespace

// At most one alarm is painted. A robot's alarm excludes those of a device; for a device, sleeping
// comes before the radio alarm.
void Tvodudoduz_graph_form::paint_selected_alarm(QPainter& p) {
  status_overlay_source& s = *links_.overlays;
  std::optional<overlay_text> alarm;
  robot_alarm_facts robot;
  device_alarm_facts device;
  if (s.robot_alarm_of_selected(robot)) {
    alarm = robot_alarm(robot, mono_now(), alarm_hold_until_);
  } else if (s.device_alarm_of_selected(device)) {
    // A notice on show holds back the sleeping alarm but not the radio one, which is still tried
    // next. The source is told only when the radio alarm is really the one chosen.
    if (!notice_.showing()) alarm = sleeping_alarm(device);
    if (!alarm && (alarm = radio_alarm(device))) s.radio_alarm_shown();
  }
  if (!alarm) return;
  p.save();
  set_font(p, 16, true);
  const int base = rows_overlay_->base_line(map_image_->height());
  centred_line(p, map_image_->width(), base - 8, *alarm, map_background_color(map_background_, view_plane_tint_));
  p.restore();
}

void Tvodudoduz_graph_form::paint_lidar_list(QPainter& p) {
  std::array<int32_t, 12> distance{};
  std::array<int, 12> status{};
  if (!links_.overlays->lidar_readings(distance, status)) return;
  p.save();
  set_font(p, 22, true);
  const uint32_t bg = map_background_color(map_background_, view_plane_tint_) & 0xFFFFFF;
  // Lines are 35 pixels apart: the first starts at y 40 and the twelfth at 425.
  for (int i = 0; i < 12; ++i)
    text_on_background(p, 130, 40 + 35 * i, lidar_line(i, distance[size_t(i)], status[size_t(i)]), bg);
  p.restore();
}

void Tvodudoduz_graph_form::paint_readouts(QPainter& p) {
  const uint32_t bg = map_background_color(map_background_, view_plane_tint_) & 0xFFFFFF;
  const int h = map_image_->height();
  constexpr uint32_t kTRed = 0x0000FF;
  p.save();
  double metres = 0;
  if (links_.overlays->rovik_height(metres)) {
    set_font(p, 24, true);
    text_on_background(p, 160, h - 90, {rovik_height_text(metres), kTRed}, bg);
  }
  std::array<std::array<float, 3>, 4> points{};
  if (links_.overlays->three_points(points)) {
    set_font(p, 22, true);
    // Counted up from the bottom edge: on an image 600 high the four lines start at 420, 455, 490
    // and 525.
    for (size_t i = 0; i < points.size(); ++i)
      text_on_background(p, 130, h - 180 + 35 * int(i),
                         {three_points_line(points[i][0], points[i][1], points[i][2]), kTRed}, bg);
  }
  p.restore();
}

void Tvodudoduz_graph_form::set_diag_values(int amp, int threshold, int zero) {
  diag_amp_ = amp, diag_threshold_ = threshold, diag_zero_ = zero;
  // Any new set of values starts the count again from 10; paint_diag_values draws nothing once it
  // is 0.
  diag_countdown_ = 10;
}

void Tvodudoduz_graph_form::paint_diag_values(QPainter& p) {
  if (diag_countdown_ == 0 || get_interface_mode() != 2 || !links_.overlays->selected_awake()) return;
  const std::array<std::string, 3> lines = diag_lines(diag_amp_, diag_threshold_, diag_zero_);
  const uint32_t bg = map_background_color(map_background_, view_plane_tint_) & 0xFFFFFF;
  const int h = map_image_->height();
  p.save();
  set_font(p, 18, true);
  // Centred by the first line only, and the other two share its left edge, so the three stay
  // aligned when their widths differ.
  const int x = (map_image_->width() - p.fontMetrics().horizontalAdvance(QString::fromStdString(lines[0]))) / 2;
  for (int i = 0; i < 3; ++i) text_on_background(p, x, h - 140 + 25 * i, {lines[size_t(i)], kTGreen}, bg);
  p.restore();
}

void Tvodudoduz_graph_form::set_rovik_rate_info(int value) {
  rate_cell_value_ = value;
  // Flipped at each call, so the cell changes colour with every new report even when the value
  // stays the same.
  rate_cell_toggle_ = !rate_cell_toggle_;
}

void Tvodudoduz_graph_form::paint_rate_and_track_record(QPainter& p) {
  const toolbar_layout layout = toolbar();
  if (!layout.visible(toolbar_cell::track_mode) || !links_.overlays->rate_cell_allowed()) {
    // Emptied when the cell is not allowed, so no old area remains for a press.
    rate_cell_rect_ = QRect();
    return;
  }
  constexpr uint32_t kTBlue = 0xFF0000;
  p.save();
  if (layout.present(toolbar_cell::player)) {
    const int y0 = layout.top(toolbar_cell::player) + 25;
    rate_cell_rect_ = QRect(8, y0, 66, 18);
    p.fillRect(rate_cell_rect_, tcolour(rate_cell_toggle_ ? kTGreen : kTBlue));
    set_font(p, 8, true);
    p.setPen(Qt::white);
    centred_at(p, 40, y0 + 2, std::to_string(rate_cell_value_));
  }
  const int points = links_.overlays->track_record_points();
  // A negative count means that there is no track record to show; 0 is still painted.
  if (points >= 0) {
    const int w = map_image_->width(), h = map_image_->height();
    // The colour alternates between odd and even counts, so each added point is visible. A QRect
    // built from two points includes both corners, which makes the box 124 by 60.
    p.fillRect(QRect(QPoint(w - 130, h - 230), QPoint(w - 7, h - 171)), tcolour(points % 2 ? kTBlue : kTGreen));
    set_font(p, 12, true);
    p.setPen(Qt::white);
    centred_at(p, w - 68, h - 220, "Track record");
    centred_at(p, w - 68, h - 200, std::to_string(points));
  }
  p.restore();
}

QPoint Tvodudoduz_graph_form::map_point_to_screen(int x, int y) const { return map_image_->mapToGlobal(QPoint(x, y)); }

void Tvodudoduz_graph_form::paint_scaling_marks(QPainter& p) {
  const int state = scaling_.state();
  // State 0 has no marks, 1 has the first point only, and 2 or more has both, so the second point
  // is not read before it is set.
  if (state < 1) return;
  p.save();
  p.setPen(QPen(Qt::black, 3));
  const auto cross = [&](int x, int y) {
    p.drawLine(x - 5, y + 5, x + 5, y - 5);
    p.drawLine(x - 5, y - 5, x + 5, y + 5);
  };
  cross(scaling_.x1, scaling_.y1);
  if (state >= 2) cross(scaling_.x2, scaling_.y2);
  p.restore();
}

std::string Tvodudoduz_graph_form::clock_now_text(uint32_t& colour) const {
  clock_facts f = links_.overlays->clock();
  f.no_rovik_data_text = gparams().clock_no_rovik_data_text;
  overlay_text t = clock_line(f);
  colour = t.colour;
  // The move is needed because returning a member of a local object would otherwise copy it.
  return std::move(t.text);
}

void Tvodudoduz_graph_form::paint_clock_line(QPainter& p) {
  if (!clock_shown_) {
    // An empty box stands for a clock that is not painted.
    clock_box_ = QRect();
    return;
  }
  overlay_text t;
  // The colour is handed back through the argument, so both halves of the text come from one
  // reading of the clock.
  t.text = clock_now_text(t.colour);
  painted_clock_text_ = t.text;
  painted_clock_colour_ = t.colour;
  const QColor bg = screen_colour(map_background_color(map_background_, view_plane_tint_));
  p.save();
  set_font(p, 14, true);
  const QFontMetrics m = p.fontMetrics();
  const QString text = QString::fromStdString(t.text);
  // At least as wide as the template, so the strip keeps its width while the digits change; a
  // longer text widens it.
  const int w = std::max(m.horizontalAdvance(QString::fromLatin1(kClockTemplate)), m.horizontalAdvance(text));
  const int h = m.height();
  const int x0 = (map_image_->width() - w) / 2;
  p.fillRect(x0, 6, w, h, bg);
  p.setPen(tcolour(t.colour));
  p.drawText(QRect(x0, 6, w, h), Qt::AlignHCenter | Qt::AlignTop, text);
  set_font(p, 8, false);
  // The height of one small text line, cleared below the clock in the same background. The stored
  // box covers both: a clock 20 high and a strip of 14 give a box 34 high from y 6.
  const int strip = p.fontMetrics().height() + 1;
  p.fillRect(x0, h + 6, w, strip, bg);
  p.restore();
  clock_box_ = QRect(x0, 6, w, h + strip);
}

}  // namespace vz
