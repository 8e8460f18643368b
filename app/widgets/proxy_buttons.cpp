/*
 * Keeps, for each proxy on the grid, a registry entry tying it to the control it stands for.
 * add_proxy_button creates or updates the entry; the shared event filter then answers the proxy's
 * paint events by asking proxy_button_face, which reads the source control afresh, so text, state
 * and colour are not cached. A click on a created proxy runs proxy_button_click, which acts on the
 * source and requests a repaint. A source that changes by itself shows on the proxy only at the
 * proxy's next paint.
 */
#include "app/widgets/proxy_buttons.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <vector>

namespace vz {

namespace {

struct proxy_entry {
  QPointer<QToolButton> proxy;
  // Goes null if the control is destroyed; the face and click code then finds no source to read or
  // act on.
  QPointer<QWidget> source;  // the proxy itself when a tool button was given
  std::string caption;
};

struct proxy_font {
  QString name;
  int size = 0;
};

std::vector<proxy_entry>& registry() {
  static std::vector<proxy_entry> entries;
  return entries;
}

proxy_font& font_choice() {
  static proxy_font f;
  return f;
}

proxy_entry* find_entry(const QToolButton* proxy) {
  if (!proxy) return nullptr;
  for (auto& e : registry())
    if (e.proxy == proxy) return &e;
  return nullptr;
}

QColor button_face() { return QApplication::palette().color(QPalette::Button); }

// The proxies' paint event: the face replaces the tool button's own drawing.
class tcell_events : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* proxy = qobject_cast<QToolButton*>(watched);
    if (!proxy) return false;
    const auto face = proxy_button_face(proxy);
    if (!face) return false;
    QPainter p(proxy);
    const QRect r = proxy->rect();
    p.fillRect(r, face->face);
    p.setPen(QPen(Qt::black, 1));
    // A one-pixel outline drawn on the full rectangle would put its right and bottom edges outside
    // the proxy.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QFont font = proxy->font();
    const proxy_font& chosen = font_choice();
    if (!chosen.name.isEmpty()) font.setFamily(chosen.name);
    if (chosen.size > 0) font.setPointSize(chosen.size);
    font.setBold(face->bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    p.setFont(font);
    p.setPen(face->text_colour);
    const QFontMetrics fm(font);
    // drawText takes a baseline: in a height of 18 with a font 14 high, top is 2 and the ascent is
    // added to it.
    const int top = (r.height() - fm.height()) / 2;
    p.drawText(4, top + fm.ascent(), face->text);
    return true;
  }
};

tcell_events* cell_events() {
  static tcell_events* events = new tcell_events();  // lives for the whole run
  return events;
}

}  // namespace

QToolButton* add_proxy_button(QWidget* control, int column, int row, const std::string& caption,
                              const std::string& hint) {
  if (!control) return nullptr;
  auto* proxy = qobject_cast<QToolButton*>(control);
  if (!proxy) {
    proxy = new QToolButton(control->parentWidget());
    QObject::connect(proxy, &QToolButton::clicked, proxy, [proxy] { proxy_button_click(proxy); });
    proxy->setToolTip(control->toolTip());
    // isHidden() reports the control's own hidden flag, so a control whose window is not shown yet
    // still yields a visible proxy. It must be read before hide() sets that flag.
    proxy->setVisible(!control->isHidden());
    control->hide();
  }
  if (proxy_entry* e = find_entry(proxy)) {
    e->source = control;
    e->caption = caption;
  } else {
    registry().push_back({proxy, control, caption});
    proxy->installEventFilter(cell_events());
  }
  proxy->setAutoRaise(true);
  proxy->setGeometry(proxy_button_x(column), proxy_button_y(row), kProxyWidth, kProxyHeight);
  if (!hint.empty()) proxy->setToolTip(QString::fromStdString(hint));
  proxy->update();
  return proxy;
}

void set_proxy_font(const QString& name, int point_size) { font_choice() = {name, point_size}; }

std::optional<proxy_face> proxy_button_face(QToolButton* proxy) {
  const proxy_entry* e = find_entry(proxy);
  if (!e) return std::nullopt;
  proxy_face f;
  f.text = QString::fromStdString(e->caption);
  f.enabled = proxy->isEnabled();
  f.face = button_face();
  QWidget* source = e->source;
  if (auto* tool = qobject_cast<QToolButton*>(source)) {
    if (f.text.isEmpty()) f.text = tool->text();
    const QColor own = tool->palette().color(QPalette::Button);
    // A colour set on the tool button itself wins over the application's face, and also keeps the
    // pressed green below from replacing it.
    if (own != button_face()) f.face = own;
    f.bold = tool->font().bold();
  } else if (auto* button = qobject_cast<QAbstractButton*>(source)) {
    if (f.text.isEmpty()) f.text = button->text();
    f.enabled = button->isEnabled();
    f.bold = button->font().bold();
  } else if (auto* combo = qobject_cast<QComboBox*>(source)) {
    const int i = combo->currentIndex();
    // A combo's current item replaces even a given caption; with no valid index the current text
    // is used.
    f.text = (i >= 0 && i < combo->count()) ? combo->itemText(i) : combo->currentText();
    f.enabled = combo->isEnabled();
  }
  if ((proxy->isDown() || proxy->isChecked()) && f.face == button_face()) f.face = QColor(0x90, 0xEE, 0x90);
  if (!f.enabled) {
    f.text_colour = QColor(0x80, 0x80, 0x80);
  } else {
    // Light green (144, 238, 144) weighs about 199, so its caption is black; a pure blue face
    // weighs about 29 and gets white.
    const double luminance = 0.299 * f.face.red() + 0.587 * f.face.green() + 0.114 * f.face.blue();
    f.text_colour = luminance < 150 ? QColor(Qt::white) : QColor(Qt::black);
  }
  return f;
}

void proxy_button_click(QToolButton* proxy) {
  const proxy_entry* e = find_entry(proxy);
  if (!e) return;
  QWidget* source = e->source;
  if (auto* combo = qobject_cast<QComboBox*>(source)) {
    if (combo->count() == 0 || !combo->isEnabled()) return;
    const int next = (combo->currentIndex() + 1) % combo->count();  // from none to the first
    // setCurrentIndex() alone emits neither activated signal, so handlers listening for a user's
    // choice would miss the step.
    combo->setCurrentIndex(next);
    // What the operator's own choice would send.
    emit combo->activated(next);
    emit combo->textActivated(combo->itemText(next));
  } else if (auto* button = qobject_cast<QAbstractButton*>(source); button && button != proxy) {
    if (button->isEnabled()) button->click();
  }
  proxy->update();
}

}  // namespace vz
