// The "Multi player" window: tunes the track extrapolation model of the log player by
// random search over the recorded logs of a folder. Each pass draws a fresh parameter
// vector (or takes the values the operator typed, for one user pass), evaluates it on
// every log of the folder, one file per 50 ms tick, and keeps the vector with the lowest
// mean cost. The search runs until the operator stops it or its time-out; freezing holds
// the running pass and the clock. Stays on top.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "live/playback/multi_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vz {

class tfloatedit_wrap;
class tintedit_wrap;

class Tplayer_multi_form : public QDialog, public multi_search_host {
 public:
  explicit Tplayer_multi_form(QWidget* parent = nullptr);
  ~Tplayer_multi_form() override;

  // Restores a minimised window; the first call sets up the wrappers, the search object
  // and the timer.
  void show_window();

  // ---- multi_search_host ----
  bool search_idle() override;
  void start_pass() override;
  bool poll_pass() override;

  void user_value_changed();
  void stop_search();
  // The handlers of the buttons.
  void startstop_clicked();
  void freeze_clicked();
  // A chosen folder that exists becomes the search folder; another is refused with a box.
  void select_folder(const std::string& folder);
  // One tick of the 50 ms timer at the day-based date-time `now`.
  void timer_tick(double now);

  bool running() const { return search_running_; }
  bool frozen() const { return search_frozen_; }
  bool pending_user_pass() const { return pending_user_pass_; }
  tmulti_searcher_extrapolation* searcher() const { return searcher_.get(); }
  const std::string& folder() const { return search_folder_; }

  // The editable values (A, B, C, D, Kerr, time shift, samples to skip, timeout, N1 .. N4).
  tfloatedit_wrap* value_edit(size_t parameter) const;
  tintedit_wrap* skip_edit() const { return skip_; }
  tintedit_wrap* timeout_edit() const { return timeout_; }
  QCheckBox* c_check() const { return c_check_; }
  QCheckBox* d_check() const { return d_check_; }
  QCheckBox* error_correction() const { return errcor_; }
  QLineEdit* min_sigma_edit() const { return min_sigma_; }
  QLineEdit* cur_sigma_edit() const { return cur_sigma_; }
  QLineEdit* best_edit(size_t parameter) const { return best_[parameter]; }
  QLabel* passed_time_label() const { return passed_time_; }
  QLabel* status_label() const { return status_; }
  QPushButton* startstop_button() const { return startstop_; }
  QPushButton* freeze_button() const { return freeze_; }

 private:
  void set_up();
  void update_captions();
  void show_results();
  double value(size_t parameter) const;

  bool set_up_done_ = false;
  bool search_running_ = false;
  bool search_frozen_ = false;
  bool pending_user_pass_ = false;
  double search_elapsed_ = 0;  // days
  std::string search_folder_;
  double last_tick_ = 0;
  double status_clear_time_ = 0;

  std::unique_ptr<tmulti_searcher_extrapolation> searcher_;
  QTimer* timer_ = nullptr;
  // Wrappers of A, B, C, D, Kerr, time shift (by parameter index; the others are empty).
  std::unique_ptr<tfloatedit_wrap> real_[kParameterCount];
  std::unique_ptr<tintedit_wrap> whole_[kParameterCount];  // N1 .. N4
  tintedit_wrap* skip_ = nullptr;
  tintedit_wrap* timeout_ = nullptr;
  std::unique_ptr<tintedit_wrap> skip_wrap_, timeout_wrap_;
  QLineEdit* edits_[kParameterCount] = {};
  QLineEdit* skip_box_ = nullptr;
  QLineEdit* timeout_box_ = nullptr;
  QLineEdit* best_[kParameterCount] = {};
  QLineEdit* min_sigma_ = nullptr;
  QLineEdit* cur_sigma_ = nullptr;
  QCheckBox* errcor_ = nullptr;
  QCheckBox* c_check_ = nullptr;
  QCheckBox* d_check_ = nullptr;
  QPushButton* startstop_ = nullptr;
  QPushButton* freeze_ = nullptr;
  QLabel* folder_label_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* passed_time_ = nullptr;
};

}  // namespace vz
