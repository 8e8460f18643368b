/*
 * Builds three small windows whose text is shown in read-only boxes, and gives the rest of the
 * program functions to create and open them. The box with OK and Cancel is filled by its caller
 * and then run modally, and its answer travels back through the confirmed flag. The other two
 * carry their own text and are shown without blocking. The open functions do nothing when there is
 * no instance, so create_info_forms has to run first.
 */
#include "app/tools/info_forms.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "base/state/global_state.h"
#include "app/widgets/caption_updater.h"
#include "app/tools/window_instance.h"

namespace vz {

namespace {

// The box takes the button colour as its background, so it looks like part of the window and not
// like an input field. The parent owns it, so callers keep a plain pointer.
QPlainTextEdit* read_only_memo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setReadOnly(true);
  QPalette p = memo->palette();
  p.setColor(QPalette::Base, p.color(QPalette::Button));
  memo->setPalette(p);
  return memo;
}

// The hot keys window both prints and measures this list, so an added line also enlarges the
// window. Nothing here binds the keys.
const char* const kHotKeys[] = {
    "Arrow keys (left,right,up,down) - manual robot control (when robot control area has focus)",
    "CTRL+SPACE - hide/show all panels around map",
    "CTRL+P - pause of robot movement",
    "SHIFT+P - cancel pause of robot movement",
    "CTRL+S - stop robot movement",
    "CTRL+M - clear map ",
    "CTRL+T - enter dots timeout",
    "CTRL+W - save screenshot",
};

}  // namespace

// ---- Read-only text box ----

Tmemo_info_form::Tmemo_info_form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint) {
  auto* layout = new QVBoxLayout(this);
  Memo1 = read_only_memo(this);
  layout->addWidget(Memo1);
  auto* buttons = new QHBoxLayout;
  ok_button = new QPushButton("OK", this);
  cancel_button = new QPushButton("Cancel", this);
  buttons->addStretch();
  buttons->addWidget(ok_button);
  buttons->addWidget(cancel_button);
  layout->addLayout(buttons);
  // show_at ignores the result of exec() and reads this flag, so both buttons must set it.
  connect(ok_button, &QPushButton::clicked, this, [this] {
    confirmed = true;
    accept();
  });
  connect(cancel_button, &QPushButton::clicked, this, [this] {
    confirmed = false;
    reject();
  });
}

void Tmemo_info_form::clear() { Memo1->clear(); }
void Tmemo_info_form::add_line(const QString& text) { Memo1->appendPlainText(text); }

// The position is clamped against the size the box has now. With a 1920 pixel wide virtual screen
// starting at 0 and a box 400 wide, x = 1800 becomes 1420 and x = -50 becomes 0. The outer max
// wins, so a box too large for the screen keeps its left and top edges visible. Without a screen
// the point is used as given.
void Tmemo_info_form::place_at(int x, int y) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect v = screen->virtualGeometry();
    x = std::max(v.left(), std::min(x, v.left() + v.width() - width() - 100));
    y = std::max(v.top(), std::min(y, v.top() + v.height() - height() - 100));
  }
  move(x, y);
}

bool Tmemo_info_form::show_at(int x, int y) {
  // Cleared before each run, so closing with Escape or the title bar counts as not confirmed, even
  // after an earlier OK. The text must be added before this call, because exec() blocks until the
  // box closes.
  confirmed = false;
  place_at(x, y);
  exec();
  return confirmed;
}

// ---- About ----

Tabout_form::Tabout_form(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  auto* layout = new QVBoxLayout(this);
  about_ver_label = new QLabel(this);
  about_memo = read_only_memo(this);
  ok_button = new QPushButton("OK", this);
  layout->addWidget(about_ver_label);
  layout->addWidget(about_memo);
  layout->addWidget(ok_button, 0, Qt::AlignRight);
  bind_caption(this, s_aboutf_caption);
  // Routes the memo's events through eventFilter below, which needs ok_button to exist already.
  about_memo->installEventFilter(this);
  connect(ok_button, &QPushButton::clicked, this, [this] { close(); });
}

void Tabout_form::open_window() {
  // The texts are put together at each opening, so version_text may be installed after the form is
  // created. Calling an empty std::function throws, hence the test.
  about_ver_label->setText(QString::fromStdString(ml_string(s_aboutf_version) + (version_text ? version_text() : "") +
                                                  " , API version: v" + std::to_string(tessaro_api_version())));
  about_memo->setPlainText(QString::fromStdString(ml_string(s_aboutf_info)));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  show();
  ok_button->setFocus();
}

bool Tabout_form::eventFilter(QObject* watched, QEvent* event) {
  // The text is for reading only: entering it hands the focus to OK.
  if (watched == about_memo && event->type() == QEvent::FocusIn) ok_button->setFocus();
  // The focus event still goes on to the base class and is not swallowed here.
  return QDialog::eventFilter(watched, event);
}

// ---- Hot keys ----

Thotkeys_form::Thotkeys_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  auto* layout = new QVBoxLayout(this);
  hotkeys_memo = read_only_memo(this);
  hotkeys_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  hotkeys_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without wrapping each key stays on one line, which the size calculation below counts on.
  hotkeys_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  for (const char* line : kHotKeys) hotkeys_memo->appendPlainText(line);
  close_button = new QPushButton(this);
  layout->addWidget(hotkeys_memo);
  layout->addWidget(close_button, 0, Qt::AlignRight);
  bind_caption(this, s_hkf_caption);
  bind_caption(close_button, s_gen_close_h);
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  // The window opens wide and tall enough for every line whole: the keys are read at a
  // glance, not scrolled to.
  const QFontMetrics fm(hotkeys_memo->font());
  int longest = 0;
  for (const char* line : kHotKeys) longest = std::max(longest, fm.horizontalAdvance(QString::fromUtf8(line)));
  const int bar = hotkeys_memo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // One line is added as slack: the eight entries give room for nine.
  const int lines = int(std::size(kHotKeys)) + 1;
  const QMargins m = layout->contentsMargins();
  // Both scroll bars are always on and take space from the text area, so the bar's thickness is
  // added to the width and to the height.
  hotkeys_memo->setMinimumSize(longest + bar + 4 * hotkeys_memo->frameWidth() + 24,
                               lines * fm.lineSpacing() + bar + 4 * hotkeys_memo->frameWidth() + 16);
  resize(hotkeys_memo->minimumWidth() + m.left() + m.right(),
         hotkeys_memo->minimumHeight() + close_button->sizeHint().height() + layout->spacing() + m.top() + m.bottom());
}

void Thotkeys_form::open_window() {
  // show() alone would leave a minimized window minimized.
  if (isMinimized()) showNormal();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  show();
  raise();
}

// ---- Instances ----

Tmemo_info_form* memo_info_form() { return window_instance<Tmemo_info_form>::get(); }
Tabout_form* about_form() { return window_instance<Tabout_form>::get(); }
Thotkeys_form* hotkeys_form() { return window_instance<Thotkeys_form>::get(); }

void create_info_forms() {
  window_instance<Tmemo_info_form>::create();
  window_instance<Tabout_form>::create();
  window_instance<Thotkeys_form>::create();
}

void about_open() {
  if (auto* f = about_form()) f->open_window();
}

void hotkeys_open() {
  if (auto* f = hotkeys_form()) f->open_window();
}

}  // namespace vz
