/*
 * Draws the player and recorder cells of the map toolbar, and routes presses, hover and periodic
 * refreshes to the player and recorder objects behind them. Presses change state and then set the
 * form's repaint_requested flag; paint_cell later reads that state back as looks and a recorder
 * snapshot. The recorder paths also depend on the global imurec_indicator_visible setting, while
 * the transport row works without it. A popup detach reported by a recorder press is held in a
 * flag until take_popup_detached collects it.
 */
#include "map/window/map_player_cells.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "map/engine/map_view_transform.h"
#include "map/window/map_window.h"
#include "map/window/toolbar_cells.h"

namespace vz {

namespace {


// Takes red from the high byte, so 0xFF8000 gives red 255, green 128, blue 0. This is the reverse
// of the order colour_word_of produces.
QColor screen_colour(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

// White text on a dark fill, black on a light one.
QColor text_on(uint32_t rgb) {
  const int sum = int(rgb >> 16 & 0xFF) + int(rgb >> 8 & 0xFF) + int(rgb & 0xFF);
  // 384 is half of the 0 to 765 range, rounded up: 0x7F7F7F sums to 381 and gets white, 0x808080
  // sums to 384 and gets black.
  return sum < 384 ? Qt::white : Qt::black;
}

// The messages lists take colour words (red in the low byte).
uint32_t colour_word_of(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

void paint_cell_box(QPainter& p, int left, int y, const std::string& text, uint32_t fill) {
  p.fillRect(left, y, kCellWidth, kCellHeight, screen_colour(fill));
  p.setPen(Qt::black);
  // With a one-pixel pen drawRect reaches one pixel further right and down than fillRect with the
  // same size, so the border closes just outside the fill there.
  p.drawRect(left, y, kCellWidth, kCellHeight);
  p.setPen(text_on(fill));
  p.drawText(QRect(left + 4, y + 2, kCellWidth - 6, kCellHeight - 3), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(text));
}

std::optional<recorder_cell> recorder_cell_of(toolbar_cell c) {
  switch (c) {
    case toolbar_cell::recorder_start: return recorder_cell::start_stop;
    case toolbar_cell::recorder_switch: return recorder_cell::switch_cell;
    case toolbar_cell::recorder_tall: return recorder_cell::tall;
    // Cells that don't belong to the recorder map to no value, which recorder_press treats as
    // nothing to do.
    default: return std::nullopt;
  }
}

// The tall cell's text fits when narrower than 60 pixels in its font.
class canvas_fit : public recorder_text_fit {
 public:
  // QFontMetrics has no default constructor, so big_ starts from the plain font and is replaced in
  // the body. The 10-point bold must match the font paint_cell uses for the first line of the tall
  // cell, or the measured width won't be the drawn one.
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

bool map_player_cells::player_mode() { return player_.player_mode(); }

void map_player_cells::player_press() {
  player_.cell_press(form_.map_transform());
  form_.repaint_requested = true;
}

// The player line with the clock at the top ends the player whatever the layout.
void map_player_cells::player_line_press() {
  player_.store().pick_clear();
  form_.repaint_requested = true;
}

bool map_player_cells::transport_press(int x, int y, int) {
  // The row's top comes from the current toolbar layout, so the hit test follows the row when the
  // layout moves it.
  const int index = map_player_controls::button_at(x, y, form_.toolbar().top(toolbar_cell::transport_row), true);
  if (index < 0) return false;
  // The clock is scaled by 1000 here and in paint_cell, so that action and look work on the same
  // time scale.
  if (player_.player_mode()) player_.action(index, mono_now() * 1000.0);
  form_.repaint_requested = true;
  return true;  // outside the player the row takes the press and does nothing
}

void map_player_cells::recorder_press(toolbar_cell c, int button) {
  const std::optional<recorder_cell> cell = recorder_cell_of(c);
  if (!cell || !gparams().imurec_indicator_visible) return;
  bool detach = false;
  if (const auto m = recorder_.press(*cell, button, detach))
    form_.post_recorder_message(m->text, m->seconds, colour_word_of(m->colour));
  // The flag is only ever raised here, so a later press that detaches nothing can't wipe out a
  // detach that hasn't been collected yet.
  popup_detached_ = popup_detached_ || detach;
  form_.repaint_requested = true;
}

void map_player_cells::paint_cell(QPainter& p, toolbar_cell c, int left, int top) {
  const uint32_t background = form_.map_background_rgb();
  // Font, pen and brush all change below; the restore at the end hands the painter back as it
  // came.
  p.save();
  QFont f = p.font();
  f.setPointSize(8);
  p.setFont(f);
  if (c == toolbar_cell::transport_row) {
    const double now_ms = mono_now() * 1000.0;
    for (int i = 0; i < map_player_controls::kButtons; ++i) {
      const transport_button_look l = player_.look(i, now_ms);
      // Buttons are placed by button_left alone, so the left argument has no effect on this row.
      const int bl = map_player_controls::button_left(i);
      p.fillRect(bl, top, map_player_controls::kButtonWidth, map_player_controls::kButtonHeight, screen_colour(l.fill));
      p.setPen(screen_colour(l.pen));
      p.drawRect(bl, top, map_player_controls::kButtonWidth, map_player_controls::kButtonHeight);
      p.setPen(screen_colour(l.text_colour));
      const QString text = QString::fromStdString(l.text);
      const int tw = p.fontMetrics().horizontalAdvance(text);
      // Centres the text in 22 pixels: a width of 10 starts it at bl + 7. Text wider than 22 makes
      // the offset negative and spills over both sides. The ascent is added because drawText takes
      // the baseline, not the top.
      p.drawText(bl + 1 + (22 - tw) / 2, top + 2 + p.fontMetrics().ascent(), text);
    }
  } else if (gparams().imurec_indicator_visible) {
    // Built after the 8-point font is set, so the snapshot's text is measured in the font it is
    // drawn with.
    canvas_fit fit(p.font());
    const recorder_snapshot s = recorder_.snapshot(&fit);
    if (c == toolbar_cell::recorder_switch) {
      const recorder_cell_look sw = recorder_cells::switch_look(s);
      paint_cell_box(p, left, top, sw.text, sw.background ? background : sw.fill);
    } else if (c == toolbar_cell::recorder_start) {
      const recorder_cell_look ss = recorder_cells::start_stop_look(s);
      paint_cell_box(p, left, top, ss.text, ss.background ? background : ss.fill);
    } else if (c == toolbar_cell::recorder_tall) {
      const recorder_tall_look t = recorder_cells::tall_look(s);
      const uint32_t fill = t.background ? background : t.fill;
      const int h = kTallCellHeight;
      p.fillRect(left, top, kCellWidth, h, screen_colour(fill));
      p.setPen(Qt::black);
      p.drawRect(left, top, kCellWidth, h);
      const QColor ink = text_on(fill);
      p.setPen(ink);
      QFont big = p.font();
      big.setPointSize(10);
      big.setBold(true);
      // Must be read before the bold font is set, since the two lower lines are spaced by the
      // height of the small font.
      const int line_height = p.fontMetrics().height();
      p.setFont(big);
      p.drawText(left + 4, top + 2 + QFontMetrics(big).ascent(), QString::fromStdString(t.lines[0]));
      int ty = top + 2 + QFontMetrics(big).height();
      p.setFont(f);
      for (int i = 1; i < 3; ++i, ty += line_height)
        p.drawText(left + 4, ty + p.fontMetrics().ascent(), QString::fromStdString(t.lines[size_t(i)]));
      if (t.progress) {
        // Clamping keeps the bar inside its frame for out-of-range progress. A value of 0.5 fills
        // 29 of the 58 pixels, and anything above 1 fills 58.
        const double progress = std::clamp(*t.progress, 0.0, 1.0);
        p.setBrush(Qt::NoBrush);
        p.drawRect(left + 3, top + h - 9, 60, 6);
        p.fillRect(left + 4, top + h - 8, int(std::lround(58 * progress)), 4, ink);
      }
    }
  }
  p.restore();
}

void map_player_cells::hover(int x, int y, const toolbar_layout& layout) {
  // A hidden row counts as -1, the same as a miss, so its layout position is never hit-tested.
  const int transport = layout.visible(toolbar_cell::transport_row)
                            ? map_player_controls::button_at(x, y, layout.top(toolbar_cell::transport_row), true)
                            : -1;
  // The player cell and the transport row share one hint id, so exactly one call is made for it
  // per hover, with the player cell taking precedence.
  if (layout.visible(toolbar_cell::player) && layout.hit(toolbar_cell::player, x, y))
    form_.show_map_hint(true, map_player_controls::cell_hint(), map_player_controls::kPlayHintId);
  else
    form_.show_map_hint(transport >= 0, player_.row_hint(transport), map_player_controls::kPlayHintId);

  const bool rec = gparams().imurec_indicator_visible;
  const recorder_snapshot s = rec ? recorder_.snapshot() : recorder_snapshot{};
  // With the indicator off this is false for each recorder cell, yet the three calls below still
  // run, passing false for their hint ids.
  const auto on = [&](toolbar_cell c) { return rec && layout.visible(c) && layout.hit(c, x, y); };
  form_.show_map_hint(on(toolbar_cell::recorder_switch), recorder_cells::hint(recorder_cell::switch_cell, s),
                      recorder_cells::kSwitchHintId);
  form_.show_map_hint(on(toolbar_cell::recorder_tall), recorder_cells::hint(recorder_cell::tall, s),
                      recorder_cells::kPanelHintId);
  form_.show_map_hint(on(toolbar_cell::recorder_start), recorder_cells::hint(recorder_cell::start_stop, s),
                      recorder_cells::kStartHintId);
}

void map_player_cells::refresh() {
  // Runs before the indicator check, so player settings are copied even while the recorder cells
  // are hidden.
  live_.copy_player_settings();
  if (!gparams().imurec_indicator_visible) return;
  std::optional<recorder_message> m;
  // A repaint and a message are independent: refresh may ask for either, both or neither.
  if (recorder_.refresh(m)) form_.repaint_requested = true;
  if (m) form_.post_recorder_message(m->text, m->seconds, colour_word_of(m->colour));
}

bool map_player_cells::pick_track_dot(int x, int y, bool ctrl) {
  return player_.pick_track_dot(x, y, ctrl, form_.map_transform());
}

// Reading clears the flag, so one detach is reported once; a second call returns false until
// another press detaches.
bool map_player_cells::take_popup_detached() {
  const bool was = popup_detached_;
  popup_detached_ = false;
  return was;
}

}  // namespace vz
