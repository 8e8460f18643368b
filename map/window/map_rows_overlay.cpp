/*
 * Paints the bottom bars, the submap notice and the large top buttons, and remembers what it drew.
 * Presses, the base line and the seconds counter all work from that last paint, so they follow
 * what is on the screen and need a paint first. Painting is also what moves the robot assistant
 * forward: its step is read, recomputed from the current facts and written back before its panel
 * is laid out.
 */
#include "map/window/map_rows_overlay.h"

#include <QFontMetrics>
#include <QPainter>

#include "base/util/colors.h"
#include "base/util/switches.h"
#include "map/window/status_overlays.h"

namespace vz {

namespace {

// Splits a 0xRRGGBB value: 0xDC5801 gives 220, 88 and 1.
QColor screen_colour(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

constexpr uint32_t kOrange = 0xDC5801;

QFont font_of(const QFont& base, int size, bool bold) {
  QFont f = base;
  f.setPointSize(size);
  f.setBold(bold);
  return f;
}

// Measures with the painter's font through font_of, as the drawing does, so the widths used for
// the layout match the text drawn.
class painter_measure : public panel_text_measure {
 public:
  explicit painter_measure(const QFont& base) : base_(base) {}
  int width(const std::string& text, int size, bool bold) override {
    return QFontMetrics(font_of(base_, size, bold)).horizontalAdvance(QString::fromStdString(text));
  }
  int height(const std::string&, int size, bool bold) override {
    return QFontMetrics(font_of(base_, size, bold)).height();
  }

 private:
  QFont base_;
};

// The right and bottom of the rectangle are exclusive, so their differences are the size. The pen
// stays black for the text, and the painter keeps the changed pen and font afterwards.
void paint_button(QPainter& p, const panel_button& b) {
  const QRect r(b.rect.left, b.rect.top, b.rect.right - b.rect.left, b.rect.bottom - b.rect.top);
  p.fillRect(r, screen_colour(b.fill));
  p.setPen(Qt::black);
  p.drawRect(r);
  p.setFont(font_of(p.font(), b.text_size, b.bold));
  p.drawText(r, Qt::AlignCenter, QString::fromStdString(b.text));
}

}  // namespace

void map_rows_overlay::paint_bar(QPainter& p, const bar_layout& l) {
  for (const bar_button& b : l.buttons) {
    const QRect r(b.x, b.y, kBarButtonWidth, kBarButtonHeight);
    p.fillRect(r, screen_colour(b.fill));
    p.setPen(Qt::black);
    p.drawRect(r);
    // A second frame one pixel further in makes the border of a marked button two pixels thick.
    if (b.marked) p.drawRect(b.x + 1, b.y + 1, kBarButtonWidth - 2, kBarButtonHeight - 2);
    p.setFont(font_of(p.font(), b.text_size, true));
    p.setPen(screen_colour(b.text_colour));
    p.drawText(r, Qt::AlignCenter, QString::fromStdString(b.text));
    if (b.underline) p.fillRect(b.x + 4, b.y + 14, 72, 2, screen_colour(b.text_colour));
  }
}

void map_rows_overlay::paint(QPainter& p, int width, int height, uint32_t background, int clock_height, int blink) {
  p.save();
  const QFont base = p.font();
  // Cleared first, so a bar that is not drawn this time does not leave its old state to base_line
  // and the page controls.
  submap_two_rows_ = map_bar_drawn_ = submap_page_shown_ = map_page_shown_ = false;
  if (rows_.submap_bar_shown()) {
    submap_bar_facts f = rows_.submaps();
    f.tarnex_style = rows_.tarnex_modem();
    f.per_row = bar_buttons_per_row(rows_.submap_page_left());
    // The top depends on the number of rows, and that on the buttons per row, so per_row has to be
    // set before it.
    f.top = submap_bar_top(height, bar_rows(int(f.submaps.size()), f.per_row));
    const bar_layout l = layout_submap_bar(f);
    paint_bar(p, l);
    rows_.submap_bar_drawn(l);
    submap_two_rows_ = l.page_shown || bar_rows(int(f.submaps.size()), f.per_row) > 1;
    submap_page_shown_ = l.page_shown;
    if (rows_.tarnex_modem()) {
      supermap_bar_facts m = rows_.supermap();
      m.per_row = bar_buttons_per_row(rows_.map_page_left());
      // The map bar is placed from the submap bar's top, which is why it is laid out second and
      // only when that bar is shown.
      m.top = map_bar_top(f.top, bar_rows(int(m.maps.size() + m.unplaced.size()), m.per_row));
      const bar_layout ml = layout_map_bar(m);
      paint_bar(p, ml);
      rows_.map_bar_drawn(ml);
      map_bar_drawn_ = true;
      map_page_shown_ = ml.page_shown;
      map_bar_top_ = m.top;
    }
  }
  const map_rows_source::notice_facts n = rows_.notice();
  complete_shown_ = n.selected_unfrozen && n.state == submap_notice_state::complete;
  // Any paint without a complete notice starts the count again. The seconds are added by
  // second_tick, so after two ticks of unbroken completeness the notice is asked for with 2.
  if (!complete_shown_) complete_seconds_ = 0;
  if (n.selected_unfrozen) {
    const submap_notice s =
        submap_notice_for(n.state, complete_seconds_, n.warnings_suppressed, n.number, n.sleeping_members);
    // This runs at each paint for as long as the notice has a message, not only when it first
    // appears.
    if (!s.message.empty()) rows_.post_submap_message(s.message);
    if (!s.text.empty()) {
      const QFont f = font_of(base, 8, true);
      p.setFont(f);
      const QString text = QString::fromStdString(s.text);
      const QFontMetrics m(f);
      p.fillRect(width - 130, height - 86, m.horizontalAdvance(text), m.height(), screen_colour(background));
      p.setPen(screen_colour(color_blend(s.colour, background, float(submap_notice_weight(blink)))));
      // Text is drawn from its baseline while the fill starts at its top, so the ascent is added:
      // with an ascent of 11 the baseline lies at height - 75.
      p.drawText(width - 130, height - 86 + m.ascent(), text);
    }
  }
  // The bars and the notice have changed the painter's font, and the panels derive theirs from it.
  p.setFont(base);
  paint_panels(p, width, clock_height, background);
  p.restore();
}

int map_rows_overlay::base_line(int height) const {
  return overlay_base_y(height, map_bar_drawn_, map_bar_top_, submap_two_rows_);
}

// At most one of the assistant, the robot control button and the zone offer ends up in layout_, in
// that order of preference. Clearing it first means press finds mode 0 when nothing is offered.
void map_rows_overlay::paint_panels(QPainter& p, int width, int clock_height, uint32_t background) {
  layout_ = {};
  if (panels_.robot_edition()) {
    int step = get_robot_first_start_test_state();
    if (step != kWizardDone) {
      const int next = robot_wizard_next_step(panels_.wizard_facts());
      tvector_2d starting, other;
      bool mirror = false;
      // The upload belongs to the change into kWizardStart. The new step is stored just below, so
      // later paints find it already reached and do not upload again.
      if (next == kWizardStart && step != kWizardStart && panels_.test_program_beacons(starting, other, mirror))
        panels_.upload_program(robot_test_program(starting, other, mirror));
      set_robot_first_start_test_state(next);
      // The panel below shows the new step in this same paint.
      step = next;
    }
    painter_measure measure(p.font());
    if (step != kWizardDone)
      layout_ = wizard_panel(robot_wizard_step(step), width, measure);
    else if (!panels_.robot_window_visible() && panels_.awake_robot())
      layout_ = robot_control_panel(width);
  }
  if (layout_.mode == 0) {
    if (const auto zone = auto_service_zone(panels_.zone_facts())) {
      // The points are kept so that a press applies the very zone that was on offer when the
      // button was drawn.
      zone_points_ = *zone;
      layout_ = auto_zone_offer(width, clock_height);
    }
  }
  if (layout_.instruction) {
    const QFont f = font_of(p.font(), layout_.instruction->size, true);
    p.setFont(f);
    const QString text = QString::fromStdString(layout_.instruction->text);
    const QFontMetrics m(f);
    p.fillRect(layout_.instruction->x, layout_.instruction->y, m.horizontalAdvance(text), m.height(),
               screen_colour(background));
    p.setPen(screen_colour(kOrange));
    p.drawText(layout_.instruction->x, layout_.instruction->y + m.ascent(), text);
  }
  if (layout_.mode != 0) paint_button(p, layout_.button1);
  if (layout_.button2) paint_button(p, *layout_.button2);
  // The demonstration's buttons are independent of layout_ and can appear beside any of its
  // panels.
  if (const auto demo = robot_demo_panel(demo_, width, panels_.robot_mode())) {
    paint_button(p, demo->start);
    paint_button(p, demo->stop);
  }
}

// Tests against the rectangles of the last paint. A press inside a button counts as taken even if
// its action had nothing to do, such as an offer without points.
bool map_rows_overlay::press(int x, int y) {
  if (layout_.mode == 0) return false;
  if (layout_.button1.rect.contains(x, y)) {
    switch (layout_.mode) {
      case 1: panels_.open_robot_control(); break;
      case 2: end_robot_first_start_test(); break;
      case 3:
        // The robot window is opened before the program is run, and the first-start test ends
        // last.
        panels_.open_robot_control();
        panels_.run_robot_program();
        end_robot_first_start_test();
        break;
      case 4:
        if (!zone_points_.empty()) panels_.apply_service_zone(zone_points_);
        break;
    }
    return true;
  }
  // The second button cancels the zone offer whatever the mode is.
  if (layout_.button2 && layout_.button2->rect.contains(x, y)) {
    panels_.cancel_service_zone_offer();
    return true;
  }
  return false;
}

}  // namespace vz
