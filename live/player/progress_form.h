// The progress window of a log load: percent, bar and Cancel. The loader polls its
// cancelled flag after every step, and each step lets pending events run so that a click
// on Cancel is seen during the load.
#pragma once

#include <QDialog>

#include "live/playback/playback_links.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vz {

class Tprogress_form : public QDialog, public load_progress {
 public:
  explicit Tprogress_form(QWidget* parent = nullptr);

  void start(const std::string& caption) override;
  void set_percent(int32_t percent) override;
  bool cancelled() override { return cancelled_; }
  void close() override { hide(); }
  void cancel_clicked();

  QLabel* percent_label() const { return label_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  bool cancelled_ = false;
};

}  // namespace vz
