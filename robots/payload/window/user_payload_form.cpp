/*
 * Shows the monitor's text in a tool window by polling the monitor instead of being told of
 * changes. A timer that runs only while the window is shown calls follow_monitor, which redraws
 * the text when memo_version has moved on. The buttons and the show and hide events write back to
 * the same monitor through its paused and visible flags and clear(), so the monitor must outlive
 * the window.
 */
#include "robots/payload/window/user_payload_form.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "base/strings/string_ids.h"
#include "robots/payload/payload_area.h"

namespace vz {

namespace {
constexpr int kLeftOffset = 8;
constexpr int kTopOffset = 119;
constexpr int kFollowMs = 200;
}  // namespace

Tuser_payload_form::Tuser_payload_form(user_payload_monitor& monitor, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), monitor_(monitor) {
  setObjectName("Tuser_payload_form");
  resize(520, 360);
  data_memo = new QPlainTextEdit(this);
  data_memo->setObjectName("data_memo");
  data_memo->setReadOnly(true);
  data_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  data_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  data_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  data_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  close_button = new QPushButton(this);
  close_button->setObjectName("close_button");
  pause_button = new QPushButton(this);
  pause_button->setObjectName("pause_button");
  pause_button->setCheckable(true);
  clear_button = new QPushButton(this);
  clear_button->setObjectName("clear_button");
  bind_caption(close_button, s_gen_close_h);
  bind_caption(pause_button, s_gen_pause);
  bind_caption(clear_button, s_gen_clear_h);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(close_button);
  bottom->addWidget(pause_button);
  bottom->addWidget(clear_button);
  bottom->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(data_memo, 1);
  layout->addLayout(bottom);

  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  connect(pause_button, &QPushButton::toggled, this, [this](bool down) { monitor_.paused = down; });
  connect(clear_button, &QPushButton::clicked, this, [this] {
    monitor_.clear();
    // Redraws at once instead of leaving the old text up until the next tick, up to 200 ms later.
    follow_monitor();
  });
  follow_timer_ = new QTimer(this);
  follow_timer_->setInterval(kFollowMs);
  connect(follow_timer_, &QTimer::timeout, this, &Tuser_payload_form::follow_monitor);
  // The toggled handler is already connected, so a monitor that was paused before the window was
  // made shows a pressed button and gets the same value written back.
  pause_button->setChecked(monitor_.paused);
  follow_monitor();
}

void Tuser_payload_form::open_window(QWidget* main_window) {
  QScreen* screen = main_window ? main_window->screen() : nullptr;
  // A position the user chose is kept while the main window stays on its screen. placed_screen_ is
  // a QPointer, so it turns null if that screen is removed and the window is then placed anew.
  if (main_window && (!placed_ || screen != placed_screen_)) {
    const QRect frame = main_window->frameGeometry();
    move(frame.left() + kLeftOffset, frame.top() + kTopOffset);
    placed_ = true;
    placed_screen_ = screen;
  }
  show();
  raise();
  // show() has run showEvent by now, so the monitor is already marked visible when it refreshes.
  monitor_.refresh();
  follow_monitor();
}

void Tuser_payload_form::showEvent(QShowEvent* event) {
  monitor_.visible = true;
  follow_timer_->start();
  QWidget::showEvent(event);
}

void Tuser_payload_form::hideEvent(QHideEvent* event) {
  monitor_.visible = false;
  follow_timer_->stop();
  QWidget::hideEvent(event);
}

void Tuser_payload_form::follow_monitor() {
  setWindowTitle(QString::fromStdString(monitor_.caption()));
  // The title is set before this check and so follows the caption even when the text is unchanged.
  // shown_version_ starts with all bits set, so a monitor at version 0 still gets its first fill.
  if (monitor_.memo_version == shown_version_) return;
  shown_version_ = monitor_.memo_version;
  data_memo->setPlainText(QString::fromStdString(monitor_.memo));
  // Replacing the text loses the scroll position, so each change moves the view to the newest
  // lines at the end.
  data_memo->verticalScrollBar()->setValue(data_memo->verticalScrollBar()->maximum());
}

}  // namespace vz
