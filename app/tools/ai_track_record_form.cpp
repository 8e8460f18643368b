/*
 * Runs a recording window that passes streamed track points to a log file until a set number is
 * reached. The start button opens the file and sets recording_, add_track_point then writes a line
 * for each record, and either the button or the last record closes the file. IMU values arrive
 * separately and are kept in imu_, so each line carries the latest ones received before it. The
 * free functions at the end forward to the shared window and do nothing while there is none.
 */
#include "app/tools/ai_track_record_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/tools/window_instance.h"
#include "base/util/data_folders.h"
#include "app/widgets/edit_wrappers.h"
#include "base/util/file_stamps.h"

namespace vz {

namespace {
constexpr double kMessageSeconds = 3;
constexpr tcolor kBlue = 0xFF0000;  // 0x00BBGGRR
}  // namespace

// The window has no Qt parent, so it is a top-level window of its own; main_window serves only to
// place it on the first opening.
Tai_track_record_form::Tai_track_record_form(QWidget* main_window)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), main_window_(main_window) {
  setWindowTitle("Track recording (AI)");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(new QLabel("Temper, C", this), 0, 0);
  temper_c_edit = new QLineEdit(this);
  top->addWidget(temper_c_edit, 1, 0);
  top->addWidget(new QLabel("Samples", this), 0, 1);
  samples_n_learn_edit = new QLineEdit(this);
  samples_n_check_edit = new QLineEdit(this);
  // Both sample counts share one grid cell, as only one of them is shown at a time, depending on
  // the check box.
  top->addWidget(samples_n_learn_edit, 1, 1);
  top->addWidget(samples_n_check_edit, 1, 1);
  check_index_label = new QLabel("Check index", this);
  check_index_edit = new QLineEdit(this);
  top->addWidget(check_index_label, 0, 2);
  top->addWidget(check_index_edit, 1, 2);
  start_button = new QPushButton("START", this);
  top->addWidget(start_button, 1, 3);
  rec_label = new QLabel(this);
  top->addWidget(rec_label, 0, 3);
  check_checkbox = new QCheckBox("Check mode", this);
  top->addWidget(check_checkbox, 1, 4);
  layout->addLayout(top);

  auto* bottom = new QHBoxLayout;
  update_label = new QLabel("0", this);
  // Without this the label would not paint the palette's Window colour that show_count sets.
  update_label->setAutoFillBackground(true);
  QFont bold = update_label->font();
  bold.setBold(true);
  update_label->setFont(bold);
  save_button = new QPushButton("Save", this);
  save_and_close_button = new QPushButton("Save and close", this);
  close_button = new QPushButton("Close", this);
  bottom->addWidget(update_label, 1);
  bottom->addWidget(save_button);
  bottom->addWidget(save_and_close_button);
  bottom->addWidget(close_button);
  layout->addLayout(bottom);

  // The check box starts unchecked and toggled fires only on a change, so the learning-mode look
  // must be set here by hand.
  samples_n_check_edit->hide();
  check_index_label->hide();
  check_index_edit->hide();

  connect(start_button, &QPushButton::clicked, this, [this] { start_buttonClick(); });
  connect(check_checkbox, &QCheckBox::toggled, this, [this] { check_checkboxChange(); });
  // Save keeps nothing of its own: a recording is written as it goes.
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { close(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  // The wrappers take the line edits, so they come after the widgets are built. target() and the
  // recording methods read the numbers through them.
  temper_c = std::make_unique<tintedit_wrap>(temper_c_edit, false, nullptr, s_nil, -100, 100, 25);
  samples_n_learn = std::make_unique<tintedit_wrap>(samples_n_learn_edit, false, nullptr, s_nil, 1, 100000, 1000);
  samples_n_check = std::make_unique<tintedit_wrap>(samples_n_check_edit, false, nullptr, s_nil, 1, 100000, 1000);
  check_index = std::make_unique<tintedit_wrap>(check_index_edit, false, nullptr, s_nil, 1, 1000, 1);
  show_count();
}

// Defined here, where tintedit_wrap is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
Tai_track_record_form::~Tai_track_record_form() = default;

int32_t Tai_track_record_form::target() const {
  return check_checkbox->isChecked() ? samples_n_check->value() : samples_n_learn->value();
}

void Tai_track_record_form::post(const std::string& text) {
  if (post_message) post_message(text, kMessageSeconds, kBlue);
}

// The background flips with the parity of the count, blue for odd and green for even, so each new
// record is visible as a change of colour even when the digits are hard to follow.
void Tai_track_record_form::show_count() {
  const int32_t n = file_.written();
  update_label->setText(QString::number(n));
  QPalette p = update_label->palette();
  p.setColor(QPalette::Window, n % 2 ? QColor(0, 0, 255) : QColor(0, 128, 0));
  p.setColor(QPalette::WindowText, Qt::white);
  update_label->setPalette(p);
}

void Tai_track_record_form::open() {
  // Placed once only, so that reopening leaves the window where the operator has moved it.
  // main_window_ is a QPointer and turns null if that window is destroyed.
  if (!placed_ && main_window_) {
    move(main_window_->x(), main_window_->y() + 66);
    placed_ = true;
  }
  if (isMinimized()) showNormal();
  show();
  raise();
}

// The address is ignored: whichever device the caller reports overwrites the stored values.
// Acceleration is kept as given, while the gyroscope values are converted here to the unit of the
// log.
void Tai_track_record_form::set_imu(int32_t, int32_t ax, int32_t ay, int32_t az, int32_t gx, int32_t gy,
                                    int32_t gz) {
  imu_.accel = {ax, ay, az};
  imu_.gyro = {gyro_tenths_dps(gx), gyro_tenths_dps(gy), gyro_tenths_dps(gz)};
}

void Tai_track_record_form::start_buttonClick() {
  recording_ = !recording_;
  start_button->setText(recording_ ? "STOP" : "START");
  // Stopping by hand closes the file with the records it has. The check index does not advance,
  // unlike at a full recording.
  if (!recording_) {
    file_.close();
    return;
  }
  const bool check = check_checkbox->isChecked();
  const std::string dir = folder ? folder() : ai_track_log_folder();
  // Folder and name are joined as they are, so the folder text must end with its own separator.
  // The check index enters the name in check mode only.
  file_name_ = dir + ai_track_file_name(stamp ? stamp() : file_stamp_seconds(), check, check_index->value());
  if (!file_.create(file_name_)) {
    // Nothing could be recorded: say so instead of counting records that go nowhere.
    recording_ = false;
    start_button->setText("START");
    post("Cannot create AI track log file: " + file_name_);
    return;
  }
  post("Recording AI track log file: 0/" + std::to_string(target()));
  // create has set the count back to 0, so this clears the number left from the recording before.
  show_count();
}

void Tai_track_record_form::add_track_point(const uint8_t* record, size_t length) {
  if (!recording_) return;
  const bool check = check_checkbox->isChecked();
  file_.add(decode_track_point(record, length), temper_c->value(), imu_, check);
  // Read after the add, so the count includes this record: with a target of 1000, record 999
  // reports progress and record 1000 takes the finishing branch.
  const int32_t n = file_.written();
  if (n < target()) {
    post("Recording AI track log file: " + file_name_ + ", " + std::to_string(n) + "/" + std::to_string(target()));
  } else {
    file_.close();
    recording_ = false;
    start_button->setText("START");
    // Moves on to the next number after a complete check file, so that after index 4 the next file
    // is asked for as 5.
    if (check) check_index->set_value(check_index->value() + 1);
    post("Recorded AI track log file: " + file_name_);
  }
  // Closing the file keeps its count, so the final number is shown here too.
  show_count();
}

// Swaps the two sample edits that share a cell and shows the index only in check mode, where it is
// used.
void Tai_track_record_form::check_checkboxChange() {
  const bool check = check_checkbox->isChecked();
  samples_n_learn_edit->setVisible(!check);
  samples_n_check_edit->setVisible(check);
  check_index_label->setVisible(check);
  check_index_edit->setVisible(check);
}

namespace {
using instance = window_instance<Tai_track_record_form>;
}

Tai_track_record_form* ai_track_record_form() { return instance::get(); }
void create_ai_track_record_form(QWidget* main_window) { instance::create(main_window); }

void ai_track_record_open() {
  if (auto* f = instance::get()) f->open();
}

void ai_track_set_imu(int32_t address, int32_t ax, int32_t ay, int32_t az, int32_t gx, int32_t gy, int32_t gz) {
  if (auto* f = instance::get()) f->set_imu(address, ax, ay, az, gx, gy, gz);
}

void ai_track_add_track_point(const uint8_t* record, size_t length) {
  if (auto* f = instance::get()) f->add_track_point(record, length);
}

}  // namespace vz
