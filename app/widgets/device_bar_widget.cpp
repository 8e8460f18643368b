#include "app/widgets/device_bar_widget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "devices/records/device_state.h"

namespace vz {

namespace {

QColor qcolor(color_t c) {
  const color_t rgb = color_to_rgb(c);
  return QColor(red_of(rgb), green_of(rgb), blue_of(rgb));
}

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

device_bar_widget::device_bar_widget(trobots_list& list, QWidget* parent) : QWidget(parent), list_(list) {
  list_.bars_view = this;
  setMinimumHeight(2 * 25 + 9);
}

device_bar_widget::~device_bar_widget() {
  if (list_.bars_view == this) list_.bars_view = nullptr;
}

// The slot shows device 0, or while device 0 stands among the cells, the button it left.
tbar_button* device_bar_widget::slot_button() const {
  return list_.modem_slot_swapped ? list_.modem_slot_saved_button : list_.device0()->button;
}

void device_bar_widget::resizeEvent(QResizeEvent*) {
  list_.device_panel.width = width() - kSlotWidth;
  list_.device_panel.height = height();
  list_.layout_device_buttons(0, true);
}

void device_bar_widget::paint_button(QPainter& p, trobot_vodudoduz_parameters& d, tbar_button& b, int dx) {
  const device_button_look look = device_button_paint(d, b, &measure);
  if (look.resized_only) {
    update();
    return;
  }
  const QRect r(b.left + dx, b.top, b.width, b.height);
  p.fillRect(r, qcolor(look.face));
  QFont f = bar_font();
  f.setBold(look.bold || b.bold);
  p.setFont(f);
  p.setPen(qcolor(look.text_colour));
  const QFontMetrics fm(f);
  const int y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
  p.drawText(r.left() + look.text_x, y, QString::fromStdString(look.text));
  if (look.red_frames) {
    p.setPen(QColor(255, 0, 0));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
  if (list_.selected_device() == &d) {
    // The selection frame: four 3-pixel bands around the button.
    const QColor frame = qcolor(selection_frame_colour());
    p.fillRect(QRect(r.left() - 3, r.top() - 3, r.width() + 6, 3), frame);
    p.fillRect(QRect(r.left() - 3, r.bottom() + 1, r.width() + 6, 3), frame);
    p.fillRect(QRect(r.left() - 3, r.top(), 3, r.height()), frame);
    p.fillRect(QRect(r.right() + 1, r.top(), 3, r.height()), frame);
  }
  if (d.use_checkbox && d.use_checkbox->visible) {
    const QRect box(d.use_checkbox->left + dx, d.use_checkbox->top, 11, 11);
    p.fillRect(box, Qt::white);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (d.use_checkbox->checked) {
      p.drawLine(box.left() + 2, box.top() + 5, box.left() + 4, box.top() + 8);
      p.drawLine(box.left() + 4, box.top() + 8, box.left() + 8, box.top() + 2);
    }
  }
}

void device_bar_widget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  trobot_vodudoduz_parameters* d0 = list_.device0();
  tbar_button* slot = slot_button();
  if (slot) {
    slot->place(4, 7);
    trobot_vodudoduz_parameters* in_slot = list_.modem_slot_swapped ? list_.modem_slot_unit : d0;
    if (in_slot) {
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
    if (&d == d0 && !list_.modem_slot_swapped) return;
    if (&d == list_.modem_slot_unit || !d.button || !d.button->visible) return;
    paint_button(p, d, *d.button, kSlotWidth);
  });
}

void device_bar_widget::click(int x, int y, bool double_click) {
  tbar_button* slot = slot_button();
  if (x < kSlotWidth) {
    if (!double_click && slot && slot->contains(x, y) && slot->enabled) {
      trobot_vodudoduz_parameters* owner = list_.modem_slot_swapped ? list_.modem_slot_unit : list_.device0();
      if (owner) owner->select(true);
    }
  } else {
    list_.device_bar_mouse_down(x - kSlotWidth, y, double_click);
  }
  update();
}

void device_bar_widget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) click(int(e->position().x()), int(e->position().y()), false);
}

void device_bar_widget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) click(int(e->position().x()), int(e->position().y()), true);
}

}  // namespace vz
