/*
 * Paints two button bars from the records in the shared trobots_list and turns mouse input into
 * calls on it. The device bar has a fixed slot at its left, kSlotWidth wide, and cells to the
 * right whose buttons are placed relative to the slot's edge: painting adds kSlotWidth, hit tests
 * subtract it. Resizing, the wheel and the page switch all go through the list's layout calls.
 * Each bar registers itself in the list as its view, and the list must outlive both.
 */
#include "app/widgets/device_bar_widget.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/widgets/page_switch.h"
#include "devices/records/device_state.h"

namespace vz {

namespace {

// The page switch keeps this much room at the bar's right end.
constexpr int kPagerRoom = page_switch::kWidth + 4;
constexpr int kPagerTop = 7;

QColor qcolor(color_t c) {
  const color_t rgb = color_to_rgb(c);
  return QColor(red_of(rgb), green_of(rgb), blue_of(rgb));
}

// Built at the first call, because a QFont needs the application object. The one instance is
// shared, so a caller that wants bold has to change a copy.
QFont& bar_font() {
  static QFont font = [] {
    QFont f;
    f.setPixelSize(10);
    return f;
  }();
  return font;
}

int32_t measure(const std::string& text) {
  return QFontMetrics(bar_font()).horizontalAdvance(QString::fromStdString(text));
}

}  // namespace

// Declared ahead because paint_button() uses it before its definition; the robot bar shares it.
static bool paint_record_button(QPainter& p, trobots_list& list, trobot_vodudoduz_parameters& d, tbar_button& b,
                                int dx);

device_bar_widget::device_bar_widget(trobots_list& list, device_menu_opener open_menu, QWidget* parent)
    : QWidget(parent),
      list_(list),
      open_menu_(std::move(open_menu)),
      pager_(new page_switch("butons_page", [this](int step) { list_.layout_device_buttons(step, true); }, this)) {
  list_.bars_view = this;
  // Tells the layout how much width to keep free for the page switch.
  list_.device_panel.page_control_width = kPagerRoom;
  setMinimumHeight(2 * 25 + 9);
  setMouseTracking(true);  // a sleeping device's button hints how to wake it
}

device_bar_widget::~device_bar_widget() {
  // Clears the registration only if it is still this bar's, so that a newer bar stays registered.
  if (list_.bars_view == this) list_.bars_view = nullptr;
}

// The slot shows device 0, or while device 0 stands among the cells, the button it left;
// while a member modem stands in as device 0, the main-port unit it keeps aside.
tbar_button* device_bar_widget::slot_button() const {
  if (trobot_vodudoduz_parameters* main = list_.saved_main_unit()) return main->button;
  return list_.modem_slot_swapped ? list_.modem_slot_saved_button : list_.device0()->button;
}

// Has to choose in the same order as slot_button(), since painting and clicking use the two
// results as a pair. It may be null during a swap; paintEvent() then draws the plain button.
trobot_vodudoduz_parameters* device_bar_widget::slot_owner() const {
  if (trobot_vodudoduz_parameters* main = list_.saved_main_unit()) return main;
  return list_.modem_slot_swapped ? list_.modem_slot_unit : list_.device0();
}

void device_bar_widget::resizeEvent(QResizeEvent*) {
  // The panel covers the cells without the slot. Its size has to be stored before the layout call,
  // which works for the new size with no page step.
  list_.device_panel.width = width() - kSlotWidth;
  list_.device_panel.height = height();
  pager_->move(width() - kPagerRoom + 2, kPagerTop);
  list_.layout_device_buttons(0, true);
}

void device_bar_widget::wheelEvent(QWheelEvent* e) {
  if (const int step = wheel_page_step(e->angleDelta().y())) list_.layout_device_buttons(step, true);
}

// A button that was merely resized is not drawn in this round; update() asks for another paint, in
// which it has its new size.
void device_bar_widget::paint_button(QPainter& p, trobot_vodudoduz_parameters& d, tbar_button& b, int dx) {
  if (!paint_record_button(p, list_, d, b, dx)) update();
}

// Paints a record's button with its use box; false when the paint only resized it.
static bool paint_record_button(QPainter& p, trobots_list& list, trobot_vodudoduz_parameters& d, tbar_button& b,
                                int dx) {
  // This call may change the size of b, so the rectangle below must be taken after it.
  const device_button_look look = device_button_paint(d, b, &measure);
  if (look.resized_only) return false;
  const QRect r(b.left + dx, b.top, b.width, b.height);
  p.fillRect(r, qcolor(look.face));
  QFont f = bar_font();
  f.setBold(look.bold || b.bold);
  p.setFont(f);
  p.setPen(qcolor(look.text_colour));
  const QFontMetrics fm(f);
  // drawText() with a point takes the baseline. For a top of 10, a height of 25 and a font 13 high
  // with ascent 10, that is 10 + 6 + 10 = 26.
  const int y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
  p.drawText(r.left() + look.text_x, y, QString::fromStdString(look.text));
  if (look.red_frames) {
    p.setPen(QColor(255, 0, 0));
    // drawRect() draws its right and bottom lines one pixel beyond the rectangle, hence -2 against
    // +1. On a button 50 wide the outer frame runs at 1 and 48, the inner one at 2 and 47.
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
  if (list.selected_device() == &d) {
    // The selection frame: four 3-pixel bands around the button.
    const QColor frame = qcolor(selection_frame_colour());
    // The bands lie outside the button. Top and bottom are 6 wider and so include the corners; the
    // side bands span just the button's height.
    p.fillRect(QRect(r.left() - 3, r.top() - 3, r.width() + 6, 3), frame);
    p.fillRect(QRect(r.left() - 3, r.bottom() + 1, r.width() + 6, 3), frame);
    p.fillRect(QRect(r.left() - 3, r.top(), 3, r.height()), frame);
    p.fillRect(QRect(r.right() + 1, r.top(), 3, r.height()), frame);
  }
  if (d.use_checkbox && d.use_checkbox->visible) {
    // The side of 11 pixels is repeated in the hit test of use_box_click(); the two must change
    // together.
    const QRect box(d.use_checkbox->left + dx, d.use_checkbox->top, 11, 11);
    p.fillRect(box, Qt::white);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (d.use_checkbox->checked) {
      p.drawLine(box.left() + 2, box.top() + 5, box.left() + 4, box.top() + 8);
      p.drawLine(box.left() + 4, box.top() + 8, box.left() + 8, box.top() + 2);
    }
  }
  return true;
}

void device_bar_widget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  trobot_vodudoduz_parameters* d0 = list_.device0();
  tbar_button* slot = slot_button();
  if (slot) {
    // The slot's button is placed in the bar's own coordinates, so it is painted with no shift.
    slot->place(kModemButtonAt.x(), kModemButtonAt.y());
    if (trobot_vodudoduz_parameters* in_slot = slot_owner()) {
      paint_button(p, *in_slot, *slot, 0);
    } else {
      const QRect r(slot->left, slot->top, slot->width, slot->height);
      p.fillRect(r, qcolor(slot->face));
      p.setFont(bar_font());
      p.setPen(qcolor(slot->font_colour));
      p.drawText(r, Qt::AlignCenter, QString::fromStdString(slot->caption));
    }
  }
  list_.for_each_device([&](trobot_vodudoduz_parameters& d) {
    // Device 0 is normally drawn in the slot and skipped here; during a swap it stands among the
    // cells, and the unit that took the slot is skipped instead.
    if (&d == d0 && !list_.modem_slot_swapped) return;
    if (&d == list_.modem_slot_unit || !d.button || !d.button->visible) return;
    paint_button(p, d, *d.button, kSlotWidth);
  });
  // The member modems' cells (one of them may stand in as device 0).
  for (int32_t i = 0; i < list_.supermap_device_count(); ++i) {
    trobot_vodudoduz_parameters& d = *list_.supermap_device(i);
    if (d.button && d.button->visible) paint_button(p, d, *d.button, kSlotWidth);
  }
}

// In the slot a single click selects the owner and a double click does nothing. In the cells a use
// box takes precedence over the button below it, but not on a double click: the press before it
// has already changed the box, and the second click goes to the list.
void device_bar_widget::click(int x, int y, bool double_click) {
  tbar_button* slot = slot_button();
  if (x < kSlotWidth) {
    if (!double_click && slot && slot->contains(x, y) && slot->enabled) {
      if (trobot_vodudoduz_parameters* owner = slot_owner()) owner->select(true);
    }
  } else if (!double_click && use_box_click(x - kSlotWidth, y)) {
  } else {
    list_.device_bar_mouse_down(x - kSlotWidth, y, double_click);
  }
  update();
}

// A click on a use box ticks or unticks it; with Ctrl its state goes to every device.
bool device_bar_widget::use_box_click(int x, int y) {
  // Takes cell coordinates, with the slot's width already subtracted. The loop cannot be left
  // early, so the test on hit keeps the first match.
  trobot_vodudoduz_parameters* hit = nullptr;
  list_.for_each_device([&](trobot_vodudoduz_parameters& d) {
    const auto* box = d.use_checkbox.get();
    if (!hit && box && box->visible && x >= box->left && x < box->left + 11 && y >= box->top && y < box->top + 11)
      hit = &d;
  });
  if (!hit) return false;
  // The tick changes before the record is told, so the handler finds the new state.
  hit->use_checkbox->checked = !hit->use_checkbox->checked;
  hit->use_box_click((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
  return true;
}

void device_bar_widget::mousePressEvent(QMouseEvent* e) {
  const int x = int(e->position().x()), y = int(e->position().y());
  if (e->button() == Qt::LeftButton) click(x, y, false);
  if (e->button() != Qt::RightButton || !open_menu_) return;
  trobot_vodudoduz_parameters* hit = nullptr;
  if (x < kSlotWidth) {
    if (tbar_button* slot = slot_button(); slot && slot->contains(x, y)) hit = slot_owner();
  } else {
    // The buttons in the cells: a member modem's or a device's (port units have none there).
    list_.for_each_device([&](trobot_vodudoduz_parameters& d) {
      const tbar_button* b = d.button;
      // Visibility has to be tested, as a hidden button can still hold a rectangle that contains
      // the point.
      if (!hit && &d != list_.device0() && !is_ext_unit(&d) && b && b->visible && b->contains(x - kSlotWidth, y))
        hit = &d;
    });
  }
  // The menu receives the device's radio address rather than its record, and a screen position.
  if (hit) open_menu_(hit->radio_address, mapToGlobal(QPoint(x, y)));
}

// Qt sends this in place of the second press, so the first press has already gone through click()
// as a single one.
void device_bar_widget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) click(int(e->position().x()), int(e->position().y()), true);
}

void device_bar_widget::mouseMoveEvent(QMouseEvent* e) {
  // Over the slot the x value is negative, which is left of all cells.
  list_.device_bar_hover(int(e->position().x()) - kSlotWidth, int(e->position().y()));
}

// The point (-1, -1) lies outside the cells, so no button stays hovered after the pointer has
// left.
void device_bar_widget::leaveEvent(QEvent*) { list_.device_bar_hover(-1, -1); }

// ---- The robot bar ----

robot_bar_widget::robot_bar_widget(trobots_list& list, QWidget* parent)
    : QWidget(parent),
      list_(list),
      pager_(new page_switch("butons_page3", [this](int step) { list_.layout_robot_buttons(step, true); }, this)) {
  list_.robot_bar_view = this;
  list_.robot_panel.page_control_height = page_switch::kHeight;
  setMinimumWidth(66 + 12);
}

robot_bar_widget::~robot_bar_widget() {
  if (list_.robot_bar_view == this) list_.robot_bar_view = nullptr;
}

void robot_bar_widget::resizeEvent(QResizeEvent*) {
  // This bar has no slot: the panel is the whole widget, and painting and hit tests use the button
  // positions unshifted.
  list_.robot_panel.width = width();
  list_.robot_panel.height = height();
  list_.layout_robot_buttons(0, true);
}

void robot_bar_widget::wheelEvent(QWheelEvent* e) {
  if (const int step = wheel_page_step(e->angleDelta().y())) list_.layout_robot_buttons(step, true);
}

// The switch follows the last robot shown.
void robot_bar_widget::bars_changed() {
  // The position is read from the list at this moment, so this must be called again whenever
  // page_control_top changes.
  pager_->move(6, list_.robot_panel.page_control_top);
  update();
}

void robot_bar_widget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  // Collects the resized buttons of the whole pass, so that one further paint serves them all.
  bool again = false;
  for (int a = 1; a <= trobots_list::kRobotCount; ++a) {
    trobot_vodudoduz_parameters_robot* r = list_.robot_record(a);
    if (r->button && r->button->visible && !paint_record_button(p, list_, *r, *r->button, 0)) again = true;
  }
  if (again) update();
}

void robot_bar_widget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int x = int(e->position().x()), y = int(e->position().y());
  // Robots are numbered from 1 up to and including kRobotCount.
  for (int a = 1; a <= trobots_list::kRobotCount; ++a) {
    trobot_vodudoduz_parameters_robot* r = list_.robot_record(a);
    // A disabled button is still painted but does not react; the first button under the pointer is
    // selected and ends the search.
    if (r->button->visible && r->button->enabled && r->button->contains(x, y)) {
      r->select(true);
      break;
    }
  }
  update();
}

// The press before a double click has already selected the robot; the list now gets the position
// with the double-click mark.
void robot_bar_widget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) list_.robot_bar_mouse_down(int(e->position().x()), int(e->position().y()), true);
  update();
}

}  // namespace vz
