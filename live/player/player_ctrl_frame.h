// The player's control frame: the track bar over the timeline's samples, the seven
// playback buttons and the date and time labels of the log's start, its end and the
// current position. The frame binds no action itself: it hands its buttons and its track
// bar's changes to the log player object bound to it.
#pragma once

#include <QWidget>
#include <array>

#include "live/playback/playback_links.h"

class QLabel;
class QSlider;
class QToolButton;

namespace vz {

class Tplayer_ctrl_frame : public QWidget {
 public:
  enum button { to_start, step_minus, play, stop, step_plus, to_end, pause, button_count };

  explicit Tplayer_ctrl_frame(QWidget* parent = nullptr);

  void bind(tlog_roviks* player) { player_ = player; }
  tlog_roviks* bound() const { return player_; }
  QSlider* track_bar() const { return track_bar_; }
  QToolButton* button_of(button b) const { return buttons_[size_t(b)]; }
  void set_time_labels(player_instant which, const QString& date, const QString& time);
  QString time_label_text(player_instant which) const;

 private:
  void clicked(button b);

  tlog_roviks* player_ = nullptr;
  QSlider* track_bar_;
  std::array<QToolButton*, button_count> buttons_{};
  std::array<QLabel*, 3> date_labels_{};
  std::array<QLabel*, 3> time_labels_{};
};

}  // namespace vz
