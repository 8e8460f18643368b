/*
 * Two bottom-right map buttons are painted here with QPainter, and their clicks go to the control
 * actions in the owner's links. Each draw first asks whether a modem is on the port and paints
 * nothing without one. It then works out which picture is due, and the show method renders a new
 * image only when that differs from picture_state. The wake state fetched in draw stays in the
 * item, so a later hover describes the frame last drawn.
 */
#include "map/view/map_controls.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "map/engine/repaint_request.h"
#include "map/control/map_controls.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr int kWakeWidth = 125, kWakeHeight = 44;
constexpr int kSearchWidth = 59, kSearchHeight = 26;

struct wake_picture_text {
  const char* line1;
  const char* line2;
  QColor text, background;
};

// Indexed by picture_state, so the order must agree with the numbers wake_picture returns. Entries
// 1 and 2 share their words and differ only in background, as do 4 and 5, which makes the blink.
const wake_picture_text kWakePictures[7] = {
    {"Wake up", "map", QColor(0, 128, 0), Qt::white},
    {"Waking", "up...", QColor(96, 48, 0), QColor(255, 216, 0)},
    {"Waking", "up...", QColor(96, 48, 0), QColor(255, 240, 160)},
    {"Put map", "to sleep", QColor(21, 101, 192), Qt::white},
    {"Going", "to sleep...", QColor(96, 48, 0), QColor(255, 216, 0)},
    {"Going", "to sleep...", QColor(96, 48, 0), QColor(255, 240, 160)},
    {"Some are", "awake", QColor(176, 80, 32), Qt::white},
};

// Sizes are in pixels, not points, so the text keeps its fit in the fixed-size images whatever the
// screen's DPI.
QFont tahoma(int pixels, bool bold) {
  QFont f("Tahoma");
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

}  // namespace

tdrawitem_wake_map::tdrawitem_wake_map(trobot_map_view* owner)
    : tdrawitem_sprite(owner, kWakeWidth, kWakeHeight, 0, false) {
  set_anchor(kAnchorBottomRight, 130, 215);
  visibility_class = 2;
  // picture_state starts at -1, so this call does render, and the item has an image before its
  // first draw.
  show_picture(0);
}

void tdrawitem_wake_map::show_picture(int n) {
  // Draw calls this every frame, so an unchanged number returns before any painting. A number
  // outside 0..6 would index past the table, so the current picture stays.
  if (n == picture_state || n < 0 || n > 6) return;
  picture_state = n;
  const wake_picture_text& t = kWakePictures[n];
  QImage image(kWakeWidth, kWakeHeight, QImage::Format_ARGB32);
  image.fill(t.background);
  QPainter p(&image);
  p.fillRect(0, 0, kWakeWidth, 2, t.text);
  p.fillRect(0, kWakeHeight - 2, kWakeWidth, 2, t.text);
  p.fillRect(0, 0, 2, kWakeHeight, t.text);
  p.fillRect(kWakeWidth - 2, 0, 2, kWakeHeight, t.text);
  // The frame strips have just covered the corners; giving these four pixels the background again
  // rounds the frame slightly.
  for (QPoint c : {QPoint(0, 0), QPoint(kWakeWidth - 1, 0), QPoint(0, kWakeHeight - 1),
                   QPoint(kWakeWidth - 1, kWakeHeight - 1)})
    image.setPixelColor(c, t.background);
  // The largest pixel height from 16 up at which both lines fit.
  int size = 15;
  // The limits leave (125 - 115) / 2 = 5 pixels at each side and (44 - 38) / 2 = 3 above and
  // below, clear of the 2-pixel frame. If even 16 does not fit, 15 is used.
  for (int s = 16; s <= 30; ++s) {
    const QFontMetrics m(tahoma(s, true));
    if (m.horizontalAdvance(t.line1) > 115 || m.horizontalAdvance(t.line2) > 115 || 2 * m.height() > 38) break;
    size = s;
  }
  p.setFont(tahoma(size, true));
  p.setPen(t.text);
  const QFontMetrics m(p.font());
  const int h = m.height();
  // Centres the two lines as one block: with a line height of 18, y is (44 - 36) / 2 = 4 and the
  // second line starts at 22.
  const int y = (kWakeHeight - 2 * h) / 2;
  p.drawText(QRect(0, y, kWakeWidth, h), Qt::AlignHCenter | Qt::AlignTop, t.line1);
  p.drawText(QRect(0, y + h, kWakeWidth, h), Qt::AlignHCenter | Qt::AlignTop, t.line2);
  p.end();
  take_picture(image);
  transparent = false;
}

void tdrawitem_wake_map::draw(map_canvas& canvas, int draw_mode) {
  if (!owner()) return;
  map_control_actions& c = *owner()->links().controls;
  if (!c.modem_on_port()) return;
  state_ = c.wake_frame(transition_, silent_name_, silent_count_);
  show_picture(wake_picture(state_, transition_, int64_t(mono_now() * 1000)));
  tdrawitem_sprite::draw(canvas, draw_mode);
}

void tdrawitem_wake_map::hover(int x, int y, uint32_t, bool& handled) {
  if (!contains(x, y) || !owner()) return;
  wake_view v;
  v.state = state_;
  v.silent_name = silent_name_;
  v.silent_count = silent_count_;
  owner()->links().window->show_map_hint(true, wake_hover_text(v, transition_, gparams().wake_map_name_silent_device),
                                         40);
  handled = true;
}

void tdrawitem_wake_map::click(bool& pressed, int x, int y) {
  if (!contains(x, y) || !owner()) return;
  pressed = true;
  owner()->links().controls->wake_press();
}

tdrawitem_search_beacons::tdrawitem_search_beacons(trobot_map_view* owner)
    : tdrawitem_sprite(owner, kSearchWidth, kSearchHeight, 0, false) {
  set_anchor(kAnchorBottomRight, 64, 164);
  visibility_class = 2;
  show_highlight(false);
}

void tdrawitem_search_beacons::show_highlight(bool on) {
  if (int(on) == picture_state) return;
  picture_state = int(on);
  QImage image(kSearchWidth, kSearchHeight, QImage::Format_ARGB32);
  image.fill(on ? QColor(144, 238, 144) : QColor(192, 192, 192));
  QPainter p(&image);
  p.setPen(Qt::black);
  p.drawRect(0, 0, kSearchWidth - 1, kSearchHeight - 1);
  p.setFont(tahoma(15, false));
  const QFontMetrics m(p.font());
  // Drawing at a point sets the baseline, not the top, hence the added ascent: with height 18 and
  // ascent 14 the baseline is at 4 + 14 = 18.
  p.drawText(QPoint((kSearchWidth - m.horizontalAdvance("Search")) / 2, (kSearchHeight - m.height()) / 2 + m.ascent()),
             "Search");
  p.end();
  take_picture(image);
  transparent = false;
}

void tdrawitem_search_beacons::draw(map_canvas& canvas, int draw_mode) {
  if (!owner() || !owner()->links().controls->modem_on_port()) return;
  const bool highlighted = mono_now() < highlight_until;
  show_highlight(highlighted);
  // While lit, each frame asks for the next, so one is sure to come after highlight_until and turn
  // the button grey again.
  if (highlighted) request_map_repaint();
  tdrawitem_sprite::draw(canvas, draw_mode);
}

void tdrawitem_search_beacons::hover(int x, int y, uint32_t, bool& handled) {
  if (!contains(x, y) || !visible() || !owner()) return;
  owner()->links().window->show_map_hint(
      true, "Search for new beacons - once, on this click.\r\nThe Vodudoduz never searches by itself.", 59);
  handled = true;
}

void tdrawitem_search_beacons::click(bool& pressed, int x, int y) {
  if (!contains(x, y) || !owner()) return;
  pressed = true;
  // Lit for one second from the latest click; another click within that second starts it anew.
  highlight_until = mono_now() + 1;
  owner()->links().controls->search_press();
}

}  // namespace vz
