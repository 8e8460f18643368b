#include "map/tools/abs_calibrat_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "app/widgets/edit_wrappers.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/file_stamps.h"
#include "map/files/abs_calibration.h"

namespace vz {

namespace {

constexpr double kMessageSeconds = 5;
// Real coordinates are accepted from -1000 to 1000; both edit wrappers of a row take this limit.
constexpr float kRealLimit = 1000;

QString q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Enter in an edit applies the edit; it must not press a button of the window.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The calibration is held by reference and is still written to in the destructor, so it has to
// outlive the window.
Tabs_calibrat_form::Tabs_calibrat_form(tabs_calibration& calibration, QWidget* parent)
    : QDialog(parent), calibration_(calibration), links_(&shared_stand_in<abs_calibrat_form_links_stand_in>()) {
  setObjectName("abs_calibrat_form");
  setWindowTitle("Absolute calibration");
  auto* layout = new QVBoxLayout(this);
  info_ = new QPlainTextEdit(this);
  info_->setObjectName("info_memo");
  info_->setReadOnly(true);
  info_->setPlainText(
      "Place mobile beacons at point A and point B of your tracking area with known coordinates. \n\n"
      "Stationary beacons should be placed as shown on the picture below.");
  info_->setMaximumHeight(80);
  layout->addWidget(info_);

  auto* grid = new QGridLayout;
  const char* heads[] = {"", "Measured X", "Measured Y", "Real X", "Real Y", ""};
  for (int c = 0; c < 6; ++c) grid->addWidget(new QLabel(heads[c], this), 0, c);
  for (int i = 0; i < kCalibrationPoints; ++i) {
    // rows_ has room for ten, so kCalibrationPoints must not exceed that; refresh() also walks all
    // of rows_ and needs the widgets of every row to exist.
    point_row& r = rows_[size_t(i)];
    // Object names count from 1: row 0 gets p1_caption, p1_x_edit and so on.
    const QString n = QString::number(i + 1);
    r.caption = new QLabel(this);
    r.caption->setObjectName("p" + n + "_caption");
    r.caption->setCursor(Qt::PointingHandCursor);
    // A plain label has no click signal, so eventFilter picks up the mouse release on it.
    r.caption->installEventFilter(this);
    r.measured_x = new QLabel("n/d", this);
    r.measured_x->setObjectName("p" + n + "_mx_label");
    r.measured_y = new QLabel("n/d", this);
    r.measured_y->setObjectName("p" + n + "_my_label");
    r.x_edit = new QLineEdit(this);
    r.x_edit->setObjectName("p" + n + "_x_edit");
    r.y_edit = new QLineEdit(this);
    r.y_edit->setObjectName("p" + n + "_y_edit");
    r.lock = button("p" + n + "_lock", "lock", this);
    // The callbacks capture the row index by value, because they run long after this loop and its
    // variables are gone.
    r.x_wrap = std::make_unique<tfloatedit_wrap>(r.x_edit, false, r.y_edit, s_nil, -kRealLimit, kRealLimit, 0.0f, 3,
                                                 [this, i] { edit_changed(i); });
    r.y_wrap = std::make_unique<tfloatedit_wrap>(r.y_edit, false, nullptr, s_nil, -kRealLimit, kRealLimit, 0.0f, 3,
                                                 [this, i] { edit_changed(i); });
    connect(r.lock, &QPushButton::clicked, this, [this, i] { lock_click(i); });
    grid->addWidget(r.caption, i + 1, 0);
    grid->addWidget(r.measured_x, i + 1, 1);
    grid->addWidget(r.measured_y, i + 1, 2);
    grid->addWidget(r.x_edit, i + 1, 3);
    grid->addWidget(r.y_edit, i + 1, 4);
    grid->addWidget(r.lock, i + 1, 5);
  }
  layout->addLayout(grid);

  auto_shift_check_ = new QCheckBox("Auto shift map to Point A ", this);
  auto_shift_check_->setObjectName("auto_shift_check");
  // Set before the signal is connected, so that filling in the stored choice does not write the
  // parameters again. For the same reason the next line has to hand the value to the calibration
  // itself.
  auto_shift_check_->setChecked(gparams().cal_auto_shift_map_to_p1);
  calibration_.auto_shift_enabled = gparams().cal_auto_shift_map_to_p1;
  connect(auto_shift_check_, &QCheckBox::toggled, this, [this](bool on) {
    calibration_.auto_shift_enabled = on;
    gparams().cal_auto_shift_map_to_p1 = on;
    save_global_params();
  });
  layout->addWidget(auto_shift_check_);

  message_ = new QLabel(this);
  message_->setObjectName("message_label");
  layout->addWidget(message_);

  auto* buttons = new QHBoxLayout;
  calibrate_button_ = button("calibrate_location_button", "Calibrate", this);
  QPushButton* clear_button = button("clear_button", "Clear", this);
  QPushButton* save_button = button("save_button", "Save", this);
  QPushButton* save_close = button("save_and_close_button", "Save and close", this);
  QPushButton* close_button = button("close_button", "Close", this);
  for (QPushButton* b : {calibrate_button_, clear_button, save_button, save_close, close_button}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(calibrate_button_, &QPushButton::clicked, this, [this] { calibrate(); });
  connect(clear_button, &QPushButton::clicked, this, [this] { clear(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  // Closes only after a successful write; after a cancel or an error the window stays, and the
  // error text can be read.
  connect(save_close, &QPushButton::clicked, this, [this] {
    if (save()) close();
  });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  popup_ = new QMenu(this);
  popup_->setObjectName("rovik_popup");
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { timer_tick(); });
  // The captions were created without text; this first refresh fills them.
  refresh();
}

// When the base class destructor runs, this class's hideEvent can no longer be reached, so the
// flag is cleared here for a window destroyed while shown.
Tabs_calibrat_form::~Tabs_calibrat_form() { calibration_.shown = false; }

void Tabs_calibrat_form::set_links(abs_calibrat_form_links* links) {
  links_ = links ? links : &shared_stand_in<abs_calibrat_form_links_stand_in>();
}

void Tabs_calibrat_form::open_window(const QPoint& main_corner, const QString& main_screen) {
  if (!opened_ || main_screen != last_screen_) move(main_corner + QPoint(8, 119));
  last_screen_ = main_screen;
  // Has to be tested before show(). An opening from hidden allows the automatic shift again;
  // calling this on a window already visible leaves the flag alone.
  if (!isVisible()) calibration_.auto_shift_done = false;
  // Asked for at the first opening only; from then on save() keeps the folder the operator last
  // chose.
  if (!opened_) save_folder_ = links_->calibration_folder();
  opened_ = true;
  if (isMinimized()) showNormal();
  show();
  raise();
  // Every opening drops the calibrated mark, so the refresh below takes the green off the
  // Calibrate button.
  calibration_.calibrated = false;
  calibration_.default_point_a_rovik();
  refresh();
}

void Tabs_calibrat_form::showEvent(QShowEvent* event) {
  calibration_.shown = true;
  timer_->start();
  QDialog::showEvent(event);
}

// With the timer stopped, this window sends no ticks to the calibration until it is shown again.
void Tabs_calibrat_form::hideEvent(QHideEvent* event) {
  calibration_.shown = false;
  timer_->stop();
  QDialog::hideEvent(event);
}

void Tabs_calibrat_form::calibrate() {
  calibration_.calibrate(links_->calibration_folder(), nullptr);
  refresh();
}

void Tabs_calibrat_form::clear() {
  calibration_.clear();
  // refresh() skips an edit that has the focus, so the edits are zeroed directly; otherwise the
  // number being typed would survive the clear.
  for (point_row& r : rows_) {
    r.x_wrap->set_value(0);
    r.y_wrap->set_value(0);
  }
  refresh();
}

bool Tabs_calibrat_form::save() {
  const std::optional<std::string> chosen = links_->choose_save_file(save_folder_, ccl_file_name());
  // A cancel ends here, before the remembered folder or any file is touched.
  if (!chosen) return false;
  // Remembered before the write, so the next dialog opens in this folder even if the write fails.
  save_folder_ = std::filesystem::path(*chosen).parent_path().string();
  std::string error;
  const bool ok = write_ccl_file(add_ext_if_missing(*chosen, ".ccl"), calibration_.used_points(), &error);
  if (!ok) show_message(error, kMessageSeconds);
  return ok;
}

// The text goes into the calibration and not straight to the label: refresh() rewrites the label
// from there and would wipe anything set on it directly.
void Tabs_calibrat_form::show_message(const std::string& text, double seconds) {
  calibration_.show_message(text, seconds);
  refresh();
}

QString Tabs_calibrat_form::message_text() const { return message_->text(); }

void Tabs_calibrat_form::timer_tick() {
  calibration_.tick();
  refresh();
}

// rows_[i] and calibration_.points[i] belong together by index, so both must keep the same order
// and the points must cover all rows.
void Tabs_calibrat_form::refresh() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const tabs_calibrate_point& p = calibration_.points[i];
    point_row& r = rows_[i];
    r.caption->setText(q(p.caption()));
    r.measured_x->setText(q(p.measured_text(false)));
    r.measured_y->setText(q(p.measured_text(true)));
    r.lock->setText(p.locked ? "unlock" : "lock");
    r.x_wrap->set_read_only(p.locked);
    r.y_wrap->set_read_only(p.locked);
    // Points loaded from a device show their values; the operator's own stay as typed.
    if (r.x_wrap->value() != p.real_x && !r.x_edit->hasFocus()) r.x_wrap->set_value(p.real_x);
    // The focus test protects an entry in progress from the refresh that comes each second. Once
    // the edit has lost the focus, a value differing from the point's is replaced by the point's.
    if (r.y_wrap->value() != p.real_y && !r.y_edit->hasFocus()) r.y_wrap->set_value(p.real_y);
  }
  message_->setText(q(calibration_.message));
  calibrate_button_->setStyleSheet(calibration_.calibrated ? "background-color: #00FF00;" : "");
}

// Both coordinates are sent whichever edit changed, so the point gets a complete pair.
void Tabs_calibrat_form::edit_changed(int point) {
  point_row& r = rows_[size_t(point)];
  calibration_.edit_changed(calibration_.points[size_t(point)], r.x_wrap->value(), r.y_wrap->value());
}

void Tabs_calibrat_form::lock_click(int point) {
  tabs_calibrate_point& p = calibration_.points[size_t(point)];
  calibration_.lock(p, !p.locked);
  refresh();
}

// A single menu serves all points and is rebuilt at each call. Clearing it deletes the previous
// actions with their connections, so a menu returned earlier now acts for the latest point. Null
// means there is no candidate to offer.
QMenu* Tabs_calibrat_form::rovik_popup(int point) {
  popup_->clear();
  for (int32_t a : calibration_.rovik_candidates()) {
    QAction* item = popup_->addAction("Rovik n" + QString::number(a));
    item->setData(a);
    // The point and the address are captured by value; the choice comes later, after this function
    // has returned.
    connect(item, &QAction::triggered, this, [this, point, a] {
      calibration_.set_rovik(calibration_.points[size_t(point)], a);
      refresh();
    });
  }
  return popup_->isEmpty() ? nullptr : popup_;
}

bool Tabs_calibrat_form::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease)
    for (int i = 0; i < kCalibrationPoints; ++i)
      if (watched == rows_[size_t(i)].caption) {
        // popup() returns at once, so the choice arrives through the action's signal. The release
        // is consumed even when there is no menu to show.
        if (QMenu* menu = rovik_popup(i)) menu->popup(rows_[size_t(i)].caption->mapToGlobal(QPoint(0, 0)));
        return true;
      }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vz
