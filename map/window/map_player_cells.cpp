#include "map/window/map_player_cells.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/util/mono_clock.h"
#include "map/engine/map_view_transform.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

constexpr int kCellWidth = 66, kCellHeight = 18, kColumn2 = 81, kColumn3 = 154, kColumn1 = 8;
constexpr int kRowPitch = 25;
constexpr int kCurveHintId = 60, kImuCurveHintId = 58;
constexpr int kCurveWindowHintIds[3] = {45, 46, 47};
constexpr uint32_t kCurveColours[3] = {0x008CC8, 0x6E8200, 0x465A82};

QColor screen_colour(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

// White text on a dark fill, black on a light one.
QColor text_on(uint32_t rgb) {
  const int sum = int(rgb >> 16 & 0xFF) + int(rgb >> 8 & 0xFF) + int(rgb & 0xFF);
  return sum < 384 ? Qt::white : Qt::black;
}

// The messages lists take colour words (red in the low byte).
uint32_t colour_word_of(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

void paint_cell(QPainter& p, int left, int y, const std::string& text, uint32_t fill) {
  p.fillRect(left, y, kCellWidth, kCellHeight, screen_colour(fill));
  p.setPen(Qt::black);
  p.drawRect(left, y, kCellWidth, kCellHeight);
  p.setPen(text_on(fill));
  p.drawText(QRect(left + 4, y + 2, kCellWidth - 6, kCellHeight - 3), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(text));
}

bool in_cell(int x, int y, int left, int top, int height = kCellHeight) {
  return x > left && x < left + kCellWidth - 1 && y > top && y < top + height;
}

std::string capitalised(std::string s) {
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

bool& imu_curve_on(global_params& g, int i) {
  return i == 0 ? g.cp_show_imu_short : i == 1 ? g.cp_show_imu_mid : g.cp_show_imu_long;
}
bool& rt_curve_on(global_params& g, int i) { return i == 0 ? g.cp_show_vl_1 : i == 1 ? g.cp_show_vl_2 : g.cp_show_vl_3; }
int32_t rt_curve_back(const global_params& g, int i) {
  return i == 0 ? g.cp_vl_back_1 : i == 1 ? g.cp_vl_back_2 : g.cp_vl_back_3;
}
int32_t rt_curve_forward(const global_params& g, int i) {
  return i == 0 ? g.cp_vl_fwd_1 : i == 1 ? g.cp_vl_fwd_2 : g.cp_vl_fwd_3;
}
int32_t imu_curve_smooth_ms(const global_params& g, int i) {
  return i == 0 ? g.cp_imu_tau_short_ms : i == 1 ? g.cp_imu_tau_mid_ms : g.cp_imu_tau_long_ms;
}

// The tall cell's text fits when narrower than 60 pixels in its font.
class canvas_fit : public recorder_text_fit {
 public:
  explicit canvas_fit(const QFont& font) : small_(font), big_(font) {
    QFont b = font;
    b.setPointSize(10);
    b.setBold(true);
    big_ = QFontMetrics(b);
  }
  bool fits(const std::string& text, bool first_line) override {
    return (first_line ? big_ : small_).horizontalAdvance(QString::fromStdString(text)) < 60;
  }

 private:
  QFontMetrics small_, big_;
};

}  // namespace

map_player_cells::map_player_cells(Tvodudoduz_graph_form& form, player_track_store& store,
                                   recorder_cells_source& recorder, map_live_settings& live)
    : form_(form), live_(live), player_(store), recorder_(recorder) {}

bool map_player_cells::advanced() const { return gparams().view_advanced && gparams().view_left_all; }
bool map_player_cells::transport_visible() const { return advanced() && gparams().view_left_player; }

void map_player_cells::paint(QPainter& p, int, int height, uint32_t background) {
  live_.copy_curve_settings();
  const double now_ms = mono_now() * 1000.0;
  player_.advance(now_ms);
  if (!advanced()) return;
  const global_params& g = gparams();
  const int a = player_cell_rows::base(height);
  p.save();
  QFont f = p.font();
  f.setPointSize(8);
  p.setFont(f);

  if (g.view_left_curves) {
    for (int i = 0; i < 3; ++i) {
      const int y = a + player_cell_rows::kCurve0 + kRowPitch * i;
      // Columns 1 and 2 always read " off": this program computes no track of its own.
      paint_cell(p, kColumn1, y, capitalised(live_.curve_window_name(i)) + " off", background);
      static const char* const imu[] = {"IMU S", "IMU M", "IMU L"};
      paint_cell(p, kColumn2, y, std::string(imu[i]) + " off", background);
      const bool on = rt_curve_on(gparams(), i);
      paint_cell(p, kColumn3, y,
                 "V " + std::to_string(rt_curve_back(g, i)) + "+" + std::to_string(rt_curve_forward(g, i)) +
                     (on ? "" : " off"),
                 on ? kCurveColours[i] : background);
    }
  }

  if (transport_visible()) {
    const int row = a + player_cell_rows::kTransport;
    for (int i = 0; i < map_player_controls::kButtons; ++i) {
      const transport_button_look l = player_.look(i, now_ms);
      const int left = map_player_controls::button_left(i);
      p.fillRect(left, row, map_player_controls::kButtonWidth, map_player_controls::kButtonHeight, screen_colour(l.fill));
      p.setPen(screen_colour(l.pen));
      p.drawRect(left, row, map_player_controls::kButtonWidth, map_player_controls::kButtonHeight);
      p.setPen(screen_colour(l.text_colour));
      const QString text = QString::fromStdString(l.text);
      const int tw = p.fontMetrics().horizontalAdvance(text);
      p.drawText(left + 1 + (22 - tw) / 2, row + 2 + p.fontMetrics().ascent(), text);
    }
  }
  if (g.view_left_visibility) {
    const bool on = player_.player_mode();
    paint_cell(p, kColumn2, a + player_cell_rows::kPlayer, map_player_controls::cell_text(on), on ? 0x0000FF : background);
  }

  if (g.imurec_indicator_visible) {
    canvas_fit fit(p.font());
    const recorder_snapshot s = recorder_.snapshot(&fit);
    const recorder_cell_look sw = recorder_cells::switch_look(s);
    paint_cell(p, kColumn2, a + player_cell_rows::kRecorderSwitch, sw.text, sw.background ? background : sw.fill);
    const recorder_cell_look ss = recorder_cells::start_stop_look(s);
    paint_cell(p, kColumn2, a + player_cell_rows::kRecorderStartStop, ss.text, ss.background ? background : ss.fill);
    const recorder_tall_look t = recorder_cells::tall_look(s);
    const uint32_t fill = t.background ? background : t.fill;
    const int y = a + player_cell_rows::kRecorderTall, h = player_cell_rows::kTallHeight;
    p.fillRect(kColumn2, y, kCellWidth, h, screen_colour(fill));
    p.setPen(Qt::black);
    p.drawRect(kColumn2, y, kCellWidth, h);
    const QColor ink = text_on(fill);
    p.setPen(ink);
    QFont big = p.font();
    big.setPointSize(10);
    big.setBold(true);
    const int line_height = p.fontMetrics().height();
    p.setFont(big);
    p.drawText(kColumn2 + 4, y + 2 + QFontMetrics(big).ascent(), QString::fromStdString(t.lines[0]));
    int ty = y + 2 + QFontMetrics(big).height();
    p.setFont(f);
    for (int i = 1; i < 3; ++i, ty += line_height)
      p.drawText(kColumn2 + 4, ty + p.fontMetrics().ascent(), QString::fromStdString(t.lines[size_t(i)]));
    if (t.progress) {
      const double progress = std::clamp(*t.progress, 0.0, 1.0);
      p.setBrush(Qt::NoBrush);
      p.drawRect(84, y + h - 9, 60, 6);
      p.fillRect(85, y + h - 8, int(std::lround(58 * progress)), 4, ink);
    }
  }
  p.restore();
}

bool map_player_cells::press(int x, int y, int button, int width, int height) {
  const global_params& gc = gparams();
  const int a = player_cell_rows::base(height);
  const bool adv = advanced();
  if (adv) {
    for (int i = 0; i < 3 && gc.view_left_curves; ++i) {
      const int row = a + player_cell_rows::kCurve0 + kRowPitch * i;
      global_params& g = gparams();
      if (in_cell(x, y, kColumn1, row)) {
        live_.set_curve_window_visible(i, !live_.curve_window_visible(i));
      } else if (in_cell(x, y, kColumn2, row)) {
        imu_curve_on(g, i) = !imu_curve_on(g, i);
        save_global_params();
      } else if (in_cell(x, y, kColumn3, row)) {
        rt_curve_on(g, i) = !rt_curve_on(g, i);
        save_global_params();
      } else {
        continue;
      }
      form_.repaint_requested = true;
      return true;
    }
    if (gc.view_left_visibility && in_cell(x, y, kColumn2, a + player_cell_rows::kPlayer)) {
      player_.cell_press(form_.map_transform());
      form_.repaint_requested = true;
      return true;
    }
  }
  // The player line with the clock at the top ends the player whatever the layout.
  if (player_.player_mode() && y > 5 && y <= 36 && std::abs(x - width / 2) < 330) {
    player_.store().pick_clear();
    form_.repaint_requested = true;
    return true;
  }
  const int button_index = map_player_controls::button_at(x, y, a + player_cell_rows::kTransport, transport_visible());
  if (button_index >= 0) {
    if (player_.player_mode()) player_.action(button_index, mono_now() * 1000.0);
    form_.repaint_requested = true;
    return true;  // outside the player the row takes the press and does nothing
  }
  if (!adv || !gc.imurec_indicator_visible) return false;
  struct {
    recorder_cell cell;
    int top, height;
  } const cells[] = {{recorder_cell::switch_cell, a + player_cell_rows::kRecorderSwitch, kCellHeight},
                     {recorder_cell::start_stop, a + player_cell_rows::kRecorderStartStop, kCellHeight},
                     {recorder_cell::tall, a + player_cell_rows::kRecorderTall, player_cell_rows::kTallHeight}};
  for (const auto& c : cells) {
    if (!in_cell(x, y, kColumn2, c.top, c.height)) continue;
    bool detach = false;
    if (const auto m = recorder_.press(c.cell, button, detach))
      form_.post_recorder_message(m->text, m->seconds, colour_word_of(m->colour));
    popup_detached_ = popup_detached_ || detach;
    form_.repaint_requested = true;
    return true;
  }
  return false;
}

void map_player_cells::hover(int x, int y, int height) {
  const global_params& g = gparams();
  const int a = player_cell_rows::base(height);
  const bool adv = advanced();
  const int transport = map_player_controls::button_at(x, y, a + player_cell_rows::kTransport, transport_visible());
  const bool on_player = adv && g.view_left_visibility && in_cell(x, y, kColumn2, a + player_cell_rows::kPlayer);
  // Both use one hint id: the one under the cursor speaks.
  if (on_player)
    form_.show_map_hint(true, map_player_controls::cell_hint(), map_player_controls::kPlayHintId);
  else
    form_.show_map_hint(transport >= 0, player_.row_hint(transport), map_player_controls::kPlayHintId);

  const bool curves = adv && g.view_left_curves;
  int rt_row = -1;
  for (int i = 0; i < 3; ++i) {
    const int row = a + player_cell_rows::kCurve0 + kRowPitch * i;
    form_.show_map_hint(curves && in_cell(x, y, kColumn1, row), live_.curve_window_hint(i), kCurveWindowHintIds[i]);
    if (curves && in_cell(x, y, kColumn3, row)) rt_row = i;
  }
  int imu_row = -1;
  for (int i = 0; i < 3; ++i)
    if (curves && in_cell(x, y, kColumn2, a + player_cell_rows::kCurve0 + kRowPitch * i)) imu_row = i;
  if (imu_row >= 0) {
    static const char* const letters[] = {"S", "M", "L"};
    form_.show_map_hint(true,
                        "IMU " + std::string(letters[imu_row]) + " curve: the IMU fusion track smoothed over " +
                            std::to_string(imu_curve_smooth_ms(g, imu_row)) +
                            " ms, with prediction dots ahead.\r\nClick = on / off. Compare with the ultrasound "
                            "curve on the left.\r\n" +
                            no_track_hint(),
                        kImuCurveHintId);
  } else {
    form_.show_map_hint(false, "", kImuCurveHintId);
  }
  if (rt_row >= 0) {
    const std::string back = std::to_string(rt_curve_back(g, rt_row)), fwd = std::to_string(rt_curve_forward(g, rt_row));
    form_.show_map_hint(true,
                        "Real-time player on the ultrasound fixes: " + back + " back + " + fwd +
                            " forward.\r\nSolid = only its FINAL points (lags " + back +
                            " fixes); the dot = its prediction for the next IMU frame.\r\nClick = on / off.",
                        kCurveHintId);
  } else {
    form_.show_map_hint(false, "", kCurveHintId);
  }

  const bool rec = adv && g.imurec_indicator_visible;
  const recorder_snapshot s = rec ? recorder_.snapshot() : recorder_snapshot{};
  form_.show_map_hint(rec && in_cell(x, y, kColumn2, a + player_cell_rows::kRecorderSwitch),
                      recorder_cells::hint(recorder_cell::switch_cell, s), recorder_cells::kSwitchHintId);
  form_.show_map_hint(rec && in_cell(x, y, kColumn2, a + player_cell_rows::kRecorderTall, player_cell_rows::kTallHeight),
                      recorder_cells::hint(recorder_cell::tall, s), recorder_cells::kPanelHintId);
  form_.show_map_hint(rec && in_cell(x, y, kColumn2, a + player_cell_rows::kRecorderStartStop),
                      recorder_cells::hint(recorder_cell::start_stop, s), recorder_cells::kStartHintId);
}

void map_player_cells::refresh() {
  live_.copy_player_settings();
  if (!gparams().imurec_indicator_visible) return;
  std::optional<recorder_message> m;
  if (recorder_.refresh(m)) form_.repaint_requested = true;
  if (m) form_.post_recorder_message(m->text, m->seconds, colour_word_of(m->colour));
}

bool map_player_cells::pick_track_dot(int x, int y, bool ctrl) {
  return player_.pick_track_dot(x, y, ctrl, form_.map_transform());
}

bool map_player_cells::take_popup_detached() {
  const bool was = popup_detached_;
  popup_detached_ = false;
  return was;
}

}  // namespace vz
