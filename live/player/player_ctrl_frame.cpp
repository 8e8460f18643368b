/*
 * Builds the player's control frame and passes its input to the bound player object. Button clicks
 * go through clicked() and track bar changes through a direct connection; both do nothing while no
 * player is bound. In the other direction, set_time_labels writes the dates and times into the
 * labels. The frame holds no playing logic of its own.
 */
#include "live/player/player_ctrl_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "live/playback/log_player.h"

namespace vz {

Tplayer_ctrl_frame::Tplayer_ctrl_frame(QWidget* parent) : QWidget(parent) {
  setObjectName("Tplayer_ctrl_frame");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QWidget(this);
  top->setObjectName("Panel1");
  top->setAutoFillBackground(true);
  QPalette pal = top->palette();
  pal.setColor(QPalette::Window, QColor(0xE7, 0xD8, 0xE7));
  top->setPalette(pal);
  auto* grid = new QGridLayout(top);
  const char* captions[3] = {"Log start time", "Log end time", "Player time"};
  const char* hints[3] = {"File begin time (TF1)", "File end time (TF2)", "Current position time (TC)"};
  // These arrays and the label arrays are in player_instant order: start, end, position. The
  // columns put the position, index 2, in the middle between start and end.
  const int columns[3] = {0, 2, 1};
  const Qt::Alignment aligns[3] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  for (int i = 0; i < 3; ++i) {
    auto* caption = new QLabel(captions[i], top);
    date_labels_[size_t(i)] = new QLabel(top);
    time_labels_[size_t(i)] = new QLabel(top);
    for (QLabel* l : {date_labels_[size_t(i)], time_labels_[size_t(i)]}) {
      l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      l->setToolTip(hints[i]);
    }
    grid->addWidget(caption, 0, columns[i], aligns[i]);
    grid->addWidget(date_labels_[size_t(i)], 1, columns[i], aligns[i]);
    grid->addWidget(time_labels_[size_t(i)], 2, columns[i], aligns[i]);
  }
  track_bar_ = new QSlider(Qt::Horizontal, top);
  track_bar_->setObjectName("player_trackbar");
  track_bar_->setRange(0, 1000);
  track_bar_->setPageStep(100);
  grid->addWidget(track_bar_, 3, 0, 1, 3);
  layout->addWidget(top);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("Panel2");
  auto* row = new QHBoxLayout(bottom);
  struct face {
    const char* name;
    const char* hint;
    QStyle::StandardPixmap icon;
  };
  // Indexed by the button value, so the entries must keep the order of the button enum; a swapped
  // pair would give a button the wrong name, hint and icon.
  const face faces[button_count] = {
      {"rb_tostart_button", "To start", QStyle::SP_MediaSkipBackward},
      {"rb_step_minus_button", "Step -", QStyle::SP_MediaSeekBackward},
      {"play_button", "Play", QStyle::SP_MediaPlay},
      {"rb_stop_button", "Stop", QStyle::SP_MediaStop},
      {"rb_step_plus_button", "Step +", QStyle::SP_MediaSeekForward},
      {"rb_to_end_button", "To end", QStyle::SP_MediaSkipForward},
      {"pause_button", "Pause", QStyle::SP_MediaPause},
  };
  for (int b = 0; b < button_count; ++b) {
    auto* btn = new QToolButton(bottom);
    btn->setObjectName(faces[b].name);
    btn->setToolTip(faces[b].hint);
    btn->setIcon(style()->standardIcon(faces[b].icon));
    buttons_[size_t(b)] = btn;
    // b is captured by value, as the loop variable is gone by the time a button is clicked.
    connect(btn, &QToolButton::clicked, this, [this, b] { clicked(button(b)); });
  }
  // Pause takes Play's place while playing: one of the two shows at a time, so no other
  // button moves under the cursor when playing starts or stops.
  row->addStretch();
  // The display order differs from the enum order: pause stands last in faces but sits right
  // beside play here.
  for (button b : {to_start, step_minus, play, pause, stop, step_plus, to_end}) row->addWidget(buttons_[size_t(b)]);
  row->addStretch();
  buttons_[pause]->hide();
  layout->addWidget(bottom);
  // valueChanged also fires when code moves the slider to a new value, not just when the user
  // drags it, so the player is called back for positions it sets itself. Setting the same value
  // again sends nothing.
  connect(track_bar_, &QSlider::valueChanged, this, [this] {
    if (player_) player_->on_track_bar_change();
  });
}

void Tplayer_ctrl_frame::clicked(button b) {
  if (!player_) return;
  switch (b) {
    case to_start: player_->on_to_start(); break;
    case step_minus: player_->on_step_back(); break;
    // Both buttons call the same handler, so it is the player that decides from its own state
    // whether to start or pause.
    case play:
    case pause: player_->on_play_pause(); break;
    case stop: player_->on_stop_button(); break;
    case step_plus: player_->on_step_forward(); break;
    case to_end: player_->on_to_end(); break;
    default: break;
  }
}

// The enum value is used directly as the array index, so a new instant needs its own entry in the
// constructor's arrays.
void Tplayer_ctrl_frame::set_time_labels(player_instant which, const QString& date, const QString& time) {
  const size_t i = size_t(which);
  date_labels_[i]->setText(date);
  time_labels_[i]->setText(time);
}

QString Tplayer_ctrl_frame::time_label_text(player_instant which) const {
  return time_labels_[size_t(which)]->text();
}

}  // namespace vz
