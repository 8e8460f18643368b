/*
 * Builds the dialog and runs a random parameter search from its timer. timer_tick hands the form
 * to the searcher as its host; through that interface start_pass fills the edits and the parameter
 * vector, while poll_pass works through one file and, after the last, shows the results. set_up
 * has to run before a pass, since it makes the wrappers and the searcher. The flags for running,
 * frozen and a pending user pass decide together what a tick does.
 */
#include "live/player/player_multi_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <filesystem>

#include "app/widgets/edit_wrappers.h"
#include "app/widgets/file_dialogs.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "base/util/program_folder.h"
#include "base/util/random.h"
#include "base/util/text_format.h"
#include "live/playback/extrapolation.h"
#include "live/stream/live_clock.h"

namespace vz {

namespace {

// Elapsed time comes from the clock passed to the tick, not from a count of ticks, so late ticks
// do not stretch the time-out.
constexpr int kTickMs = 50;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kOneSecondDays = 1.0 / kSecondsPerDay;

struct real_row {
  size_t parameter;
  const char* caption;
  float min, max, initial;
  int32_t decimals;
};
// The initial weights A 1, B 0 and C 0 equal what start_pass sets when its weight draws are all 0.
constexpr real_row kRealRows[] = {{kParamA, "A", 0, 1, 1, 2},       {kParamB, "B", 0, 1, 0, 2},
                                  {kParamC, "C", 0, 1, 0, 2},       {kParamD, "D", 0, 1, 1, 4},
                                  {kParamKerr, "Kerr", 0, 10, 1, 3}, {kParamTimeShift, "Alt time shift, sec", -10, 10, 0, 2}};
struct whole_row {
  size_t parameter;
  const char* caption;
  int32_t min, initial;
};
constexpr whole_row kWholeRows[] = {
    {kParamN1, "N1", 2, 2}, {kParamN2, "N2", 3, 3}, {kParamN3, "N3", 4, 4}, {kParamN4, "N4", 5, 5}};
constexpr int32_t kNMax = 10;

std::string fixed(double v, int decimals) { return float_to_text(v, decimals, false); }

}  // namespace

Tplayer_multi_form::Tplayer_multi_form(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Multi player");
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Both edits are references to pointers, so the lambda fills the slots of edits_ and best_ at
  // the row's parameter index; set_up later wraps the boxes by the same index.
  auto add_edit = [&](const char* caption, QLineEdit*& box, QLineEdit*& best) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    box = new QLineEdit(this);
    grid->addWidget(box, row, 1);
    best = new QLineEdit(this);
    best->setReadOnly(true);
    grid->addWidget(best, row, 2);
    ++row;
  };
  for (const real_row& r : kRealRows) add_edit(r.caption, edits_[r.parameter], best_[r.parameter]);
  for (const whole_row& r : kWholeRows) add_edit(r.caption, edits_[r.parameter], best_[r.parameter]);
  // Toggling these three boxes queues no pass. Error correction is read by value() when a pass
  // starts, C and D when its weights are drawn.
  errcor_ = new QCheckBox("Error correction", this);
  errcor_->setChecked(true);
  c_check_ = new QCheckBox("C", this);
  d_check_ = new QCheckBox("D", this);
  grid->addWidget(errcor_, row, 0);
  grid->addWidget(c_check_, row, 1);
  grid->addWidget(d_check_, row++, 2);
  grid->addWidget(new QLabel("Samples to skip", this), row, 0);
  skip_box_ = new QLineEdit(this);
  grid->addWidget(skip_box_, row++, 1);
  grid->addWidget(new QLabel("Timeout, sec", this), row, 0);
  timeout_box_ = new QLineEdit(this);
  grid->addWidget(timeout_box_, row++, 1);
  grid->addWidget(new QLabel("Min. sigma, m", this), row, 0);
  min_sigma_ = new QLineEdit(this);
  min_sigma_->setReadOnly(true);
  grid->addWidget(min_sigma_, row++, 1);
  grid->addWidget(new QLabel("Current sigma, m", this), row, 0);
  cur_sigma_ = new QLineEdit(this);
  cur_sigma_->setReadOnly(true);
  grid->addWidget(cur_sigma_, row++, 1);

  startstop_ = new QPushButton(this);
  freeze_ = new QPushButton(this);
  auto* select = new QPushButton("Select folder", this);
  folder_label_ = new QLabel(this);
  status_ = new QLabel(this);
  passed_time_ = new QLabel(this);
  grid->addWidget(startstop_, row, 0);
  grid->addWidget(freeze_, row, 1);
  grid->addWidget(select, row++, 2);
  grid->addWidget(folder_label_, row++, 0, 1, 3);
  grid->addWidget(status_, row++, 0, 1, 3);
  grid->addWidget(passed_time_, row++, 0, 1, 3);
  auto* save = new QPushButton("Save", this);  // keeps nothing: the best values stay on show
  auto* save_close = new QPushButton("Save and close", this);
  auto* close_button = new QPushButton("Close", this);
  grid->addWidget(save, row, 0);
  grid->addWidget(save_close, row, 1);
  grid->addWidget(close_button, row, 2);

  connect(startstop_, &QPushButton::clicked, this, [this] { startstop_clicked(); });
  connect(freeze_, &QPushButton::clicked, this, [this] { freeze_clicked(); });
  connect(select, &QPushButton::clicked, this, [this] {
    const QString chosen = existing_directory(this, "Select folder", QString::fromStdString(search_folder_));
    // An empty result means the dialog was cancelled, and the present folder stays.
    if (!chosen.isEmpty()) select_folder(chosen.toStdString());
  });
  connect(save_close, &QPushButton::clicked, this, [this] { close(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  update_captions();
}

Tplayer_multi_form::~Tplayer_multi_form() = default;

// Runs once, from show_window or the first tick, whichever comes first. The buttons exist before
// it, which is why their handlers test searcher_.
void Tplayer_multi_form::set_up() {
  if (set_up_done_) return;
  set_up_done_ = true;
  auto changed = [this] { user_value_changed(); };
  for (const real_row& r : kRealRows)
    real_[r.parameter] = std::make_unique<tfloatedit_wrap>(edits_[r.parameter], false, nullptr, s_rp_num, r.min, r.max,
                                                            r.initial, r.decimals, changed);
  for (const whole_row& r : kWholeRows)
    whole_[r.parameter] =
        std::make_unique<tintedit_wrap>(edits_[r.parameter], false, nullptr, s_rp_num, r.min, kNMax, r.initial, changed);
  skip_wrap_ = std::make_unique<tintedit_wrap>(skip_box_, false, nullptr, s_rp_num, 0, 100500, 400, changed);
  // No change handler here: the time-out limits the search and is no part of the model, so editing
  // it must not queue a user pass.
  timeout_wrap_ = std::make_unique<tintedit_wrap>(timeout_box_, false, nullptr, s_rp_num, 1, 100500, 600);
  skip_ = skip_wrap_.get();
  timeout_ = timeout_wrap_.get();
  timer_ = new QTimer(this);
  timer_->setInterval(kTickMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    // Closing only hides the dialog while the timer runs on; this test keeps a hidden window from
    // advancing the search.
    if (isVisible()) timer_tick(live_now());
  });
  timer_->start();
  searcher_ = std::make_unique<tmulti_searcher_extrapolation>();
  search_folder_ = exe_folder();
  folder_label_->setText(QString::fromStdString(search_folder_));
  searcher_->search_folder = search_folder_;
}

void Tplayer_multi_form::show_window() {
  if (isMinimized()) showNormal();
  set_up();
  show();
}

// Null for an index out of range and also for parameters without a float wrapper, such as N1 to
// N4.
tfloatedit_wrap* Tplayer_multi_form::value_edit(size_t parameter) const {
  return parameter < kParameterCount ? real_[parameter].get() : nullptr;
}

double Tplayer_multi_form::value(size_t parameter) const {
  if (parameter == kParamErrorCorrection) return errcor_->isChecked() ? 1.0 : 0.0;
  if (real_[parameter]) return real_[parameter]->value();
  return whole_[parameter] ? double(whole_[parameter]->value()) : 0.0;
}

// Not idle while a user pass is pending, so typed values are evaluated even with the search
// stopped.
bool Tplayer_multi_form::search_idle() { return !search_running_ && !pending_user_pass_; }

// A change queues a user pass only when the search is stopped or frozen. While it runs freely,
// start_pass overwrites A to D, Kerr, N1 and N2 with its own draws.
void Tplayer_multi_form::user_value_changed() {
  if (!(search_running_ && !search_frozen_)) pending_user_pass_ = true;
}

void Tplayer_multi_form::stop_search() {
  search_running_ = false;
  update_captions();
  if (searcher_) searcher_->reset_state();
}

// Starting clears the clock and the best result. Stopping only drops the flag: the searcher is
// reset by the idle branch of timer_tick, after any pending user pass.
void Tplayer_multi_form::startstop_clicked() {
  search_running_ = !search_running_;
  if (search_running_) {
    search_elapsed_ = 0;
    if (searcher_) searcher_->reset_best();
  }
  update_captions();
}

void Tplayer_multi_form::freeze_clicked() {
  search_frozen_ = !search_frozen_;
  update_captions();
}

void Tplayer_multi_form::update_captions() {
  startstop_->setText(search_running_ ? "STOP" : "START");
  freeze_->setText(QString::fromStdString(ml_string(search_frozen_ ? s_ussig_unfreeze : s_ussig_freeze)));
}

void Tplayer_multi_form::select_folder(const std::string& folder) {
  // The error_code form makes an unreadable path count as no folder instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    message_dlg("Folder not found: " + folder, dlg_error, btn_ok);
    return;
  }
  search_folder_ = folder;
  folder_label_->setText(QString::fromStdString(folder));
  if (searcher_) searcher_->search_folder = folder;
}

// A fresh vector unless the operator's values are due: the weights of the models drawn so
// that they sum to 1 (C and D take part only when checked), D, Kerr, N1 and N2 drawn on
// their own. Draws that are all 0 give model 1 alone, never a division by 0.
void Tplayer_multi_form::start_pass() {
  if (!pending_user_pass_) {
    const int32_t ra = random_below(100), rb = random_below(100);
    const int32_t rc = c_check_->isChecked() ? random_below(100) : 0;
    const int32_t rd = d_check_->isChecked() ? random_below(100) : 0;
    // rd has no field of its own and only enlarges the divisor. Draws of 30, 10, 20 and 60 give h
    // = 120, so A is 0.25, B 0.083 and C 0.167, and the remaining 0.5 is the share of rd.
    const int32_t h = ra + rb + rc + rd;
    real_[kParamA]->set_value(h ? double(ra) / h : 1.0);
    real_[kParamB]->set_value(h ? double(rb) / h : 0.0);
    real_[kParamC]->set_value(h ? double(rc) / h : 0.0);
    real_[kParamD]->set_value(float(random_below(100)) / 100.0f);
    real_[kParamKerr]->set_value(float(random_below(200)) / 100.0f);
    // N1 falls in 2 to 9 and N2 in 3 to 9, within the limits of their edits. N3, N4 and the time
    // shift keep the operator's values.
    whole_[kParamN1]->set_value(random_below(8) + 2);
    whole_[kParamN2]->set_value(random_below(7) + 3);
  }
  // The skip count and the time shift are set through free functions on each pass, so an edit
  // takes hold when the next pass starts.
  set_evaluation_threshold(skip_->value());
  set_extrapolation_time_shift(float(value(kParamTimeShift)));
  searcher_->parameter_vector.fill(0);
  for (size_t i = 0; i < kParameterCount; ++i) searcher_->parameter_vector[i] = value(i);
  searcher_->begin_pass();
}

bool Tplayer_multi_form::poll_pass() {
  if (search_frozen_) return false;
  const bool done = searcher_->process_next_file();
  if (done) {
    // The flag must still be set here, as it tells finish_pass whether the values were the
    // operator's; it is cleared only afterwards.
    searcher_->finish_pass(pending_user_pass_);
    show_results();
    pending_user_pass_ = false;
  }
  return done;
}

void Tplayer_multi_form::show_results() {
  const extrapolation_best& b = searcher_->best();
  auto show = [](QLineEdit* e, const std::string& text) { e->setText(QString::fromStdString(text)); };
  show(min_sigma_, fixed(b.cost, 4));
  show(cur_sigma_, fixed(searcher_->pass_total, 4));
  show(best_[kParamA], fixed(b.a, 2));
  show(best_[kParamB], fixed(b.b, 2));
  show(best_[kParamC], fixed(b.c, 2));
  show(best_[kParamD], fixed(b.d, 2));
  show(best_[kParamKerr], fixed(b.kerr, 3));
  show(best_[kParamTimeShift], fixed(b.time_shift, 2));
  // Relies on the indices of N1 to N4 being consecutive.
  for (size_t i = 0; i < 4; ++i) show(best_[kParamN1 + i], std::to_string(b.n[i]));
}

void Tplayer_multi_form::timer_tick(double now) {
  set_up();
  searcher_->step(*this);
  if (search_running_ || pending_user_pass_) {
    // The first tick has no earlier one to measure from.
    if (!search_frozen_ && last_tick_ > 0) search_elapsed_ += now - last_tick_;
    // The clock counts days: 600 s is about 0.00694, which times 86400 gives 600 again. Rounding
    // means 599.6 s already reaches a time-out of 600.
    const double seconds = std::nearbyint(search_elapsed_ * kSecondsPerDay);
    if (search_running_) {
      passed_time_->setText(QString::number(int64_t(seconds)) + " / " + QString::number(timeout_->value()));
      if (seconds >= timeout_->value()) stop_search();
    }
    status_->setText(QString::fromStdString(searcher_->status_text()));
    // Renewed on each busy tick, so the last status stays readable for one second after the work
    // ends.
    status_clear_time_ = now + kOneSecondDays;
  } else {
    passed_time_->clear();
    if (now > status_clear_time_) status_->clear();
    // Catches a search stopped by its button while the searcher was in the middle of a pass.
    if (searcher_->search_state != kSearchIdle) stop_search();
  }
  // Updated on frozen and idle ticks too; otherwise the first tick after unfreezing would add the
  // whole frozen span to the elapsed time.
  last_tick_ = now;
}

}  // namespace vz
