/*
 * Gives hooked tool buttons an immediate visible answer to a left press. One event filter serves
 * every hooked button: a mouse-down stamps the button's entry, repaints it at once and posts the
 * notice, while a paint lets the button draw itself and then covers it with the pressed look if
 * the stamp is still recent. The tick clears stamps that have run out and asks for a repaint. All
 * of this shares one list of entries, looked up by button address, so a button must be hooked
 * before a press can show.
 */
#include "app/widgets/press_feedback.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <exception>
#include <vector>

#include "base/messages/messages_list.h"
#include "base/settings/global_params.h"
#include "base/strings/short_text.h"
#include "base/util/mono_clock.h"

namespace vz {

namespace {

constexpr int kFeedbackSlot = 198;
constexpr double kMessageSeconds = 2.0;
constexpr tcolor kMessageColour = 0xFF0000;  // blue
constexpr int kMaxLines = 99;

struct feedback_entry {
  // Becomes null when the button is destroyed; the entry stays in the list and no longer matches a
  // live button.
  QPointer<QToolButton> button;
  double pressed = 0;  // monotonic seconds of the last accepted press; 0 = none shown
};

std::vector<feedback_entry>& entries() {
  static std::vector<feedback_entry> list;
  return list;
}

feedback_entry* find_entry(const QObject* button) {
  for (auto& e : entries())
    if (e.button == button) return &e;
  return nullptr;
}

bool recent(const feedback_entry& e) {
  // With a hold of 300 ms, a press at 12.0 s is recent at 12.2 s and over at 12.4 s.
  return e.pressed != 0 && (mono_now() - e.pressed) * 1000.0 < double(gparams().press_feedback_hold_ms);
}

QString plain_caption(const QToolButton* b) { return b->text().remove('&').trimmed(); }

void post_pressed(const QToolButton* b) {
  press_feedback_target& target = *press_feedback_links();
  tmessages_list* list = target.list();
  message_list_box* box = target.box();
  if (!list) return;
  // post_message receives this slot's address, so it is static and outlives the call; every press
  // reuses it.
  static tmessages_list_item slot(kFeedbackSlot, 0, false);
  QString caption = plain_caption(b);
  if (caption.isEmpty()) caption = b->objectName();
  const std::string text = cut_text((caption + " - pressed").toStdString());
  list->post_message(&slot, text, kMessageSeconds, kMessageColour);
  list->rebuild();
  if (box) {
    list->render(*box, kMaxLines);
    // repaint() draws at once; update() would wait for the event loop, which the button's work may
    // hold up.
    if (auto* w = dynamic_cast<QWidget*>(box)) w->repaint();
  }
}

void paint_pressed(QToolButton* b) {
  QPainter p(b);
  const QRect r = b->rect();
  p.setBrush(QColor(0, 0, 0x80));  // navy
  p.setPen(QPen(Qt::black, 2));
  p.drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right(), r.bottom())));
  QFont font = b->font();
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  const QString text = b->text().remove('&');
  const QFontMetrics fm(font);
  // Centres the text: with edges 0 and 65 and a text 40 wide, x is (0 + 65 - 40) / 2 = 12.
  const int x = (r.left() + r.right() - fm.horizontalAdvance(text)) / 2;
  const int y = (r.top() + r.bottom() - fm.height()) / 2;
  p.drawText(x, y + fm.ascent(), text);
}

// The hooked buttons' mouse-down and paint: both keep what the button did before.
class tpf_hook : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::Paint) return false;
    // A button being destroyed is no longer a tool button.
    if (!qobject_cast<QToolButton*>(watched)) return false;
    feedback_entry* e = find_entry(watched);
    if (!e || !e->button) return false;
    QToolButton* b = e->button;
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && b->isEnabled()) {
        e->pressed = mono_now();
        b->repaint();
        try {
          post_pressed(b);
        } catch (const std::exception&) {
          // The button's own reaction matters more than the notice.
        }
      }
      return false;  // the button's own mouse-down runs as always
    }
    if (event->type() == QEvent::Paint) {
      // The button's own painting (and any other filter's) first, then the look on top.
      b->removeEventFilter(this);
      // The filter is off during this call; left installed, it would catch the resent paint event
      // and recurse without end.
      QCoreApplication::sendEvent(b, event);
      b->installEventFilter(this);
      if (recent(*e)) paint_pressed(b);
      // The event was already delivered above; true stops a second painting that would cover the
      // look.
      return true;
    }
    return false;
  }
};

tpf_hook* hook_object() {
  static tpf_hook* hook = new tpf_hook();  // lives for the whole run
  return hook;
}

}  // namespace

press_feedback_target*& press_feedback_links() {
  static press_feedback_target* target = &shared_stand_in<press_feedback_target_stand_in>();
  return target;
}

void press_feedback_hook(QWidget* container) {
  if (!container || !gparams().press_feedback) return;
  for (QObject* child : container->children()) {
    auto* b = qobject_cast<QToolButton*>(child);
    if (!b || find_entry(b)) continue;
    entries().push_back({b, 0});
    b->installEventFilter(hook_object());
  }
}

void press_feedback_tick() {
  for (auto& e : entries()) {
    if (e.pressed == 0 || recent(e)) continue;
    e.pressed = 0;
    if (e.button) e.button->update();
  }
}

bool press_feedback_shown(QToolButton* button) {
  const feedback_entry* e = find_entry(button);
  return e && recent(*e);
}

}  // namespace vz
