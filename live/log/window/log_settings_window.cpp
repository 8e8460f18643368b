/*
 * Builds the dialog for the CSV log settings and passes changes on two ways: into the global
 * parameters, which are then written out, and, for the ending and the writing switch, into the
 * running stream log as well. Handlers are connected before the stored values are loaded, so
 * loading_ keeps the loading from being saved as if the operator had clicked. The window registers
 * itself as the stream log's view and unregisters in its destructor, so the csv_log_unit must
 * outlive it.
 */
#include "live/log/window/log_settings_window.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/strings/string_table.h"
#include "base/util/colors.h"
#include "live/log/csv_log.h"

namespace vz {

namespace {

const char* const kNoLogging = "no logging now";
constexpr uint32_t kGreen = 0x00FF00;

// Expects red in the lowest byte, the reverse of the usual RRGGBB: 0x0000FF gives rgb(255, 0, 0).
QString background(uint32_t bgr) {
  return QString("background-color: rgb(%1, %2, %3);").arg(bgr & 0xFF).arg(bgr >> 8 & 0xFF).arg(bgr >> 16 & 0xFF);
}

// Held by the program-wide list of updaters, which outlives a window a test destroys.
class captions : public tlang_updator {
 public:
  explicit captions(log_settings_window* w) : w_(w) {}
  void update() override {
    if (w_) w_->update_captions();
  }

 private:
  // QPointer turns null once the window is destroyed, so a later language change skips it instead
  // of following a dangling pointer.
  QPointer<log_settings_window> w_;
};

}  // namespace

// The size counts bytes, not characters. Two dots in a row are refused anywhere, so run..1 fails
// while run.1 passes; an empty ending passes too.
bool log_file_ending_is_safe(const std::string& ending) {
  if (ending.size() > 255 || ending.find("..") != std::string::npos) return false;
  for (char c : ending) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fall under the u < 32
    // test; the cast lets accented and non-Latin letters through.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
    if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

log_settings_window::log_settings_window(csv_log_unit& unit, QWidget* parent) : QDialog(parent), unit_(unit) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(660, 240);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Current log file"));
  file_name_ = new QLineEdit;
  file_name_->setReadOnly(true);
  file_name_->setAlignment(Qt::AlignRight);
  left->addWidget(file_name_);
  left->addWidget(new QLabel("Number of records in the log"));
  record_count_ = new QLineEdit;
  left->addWidget(record_count_);
  start_new_ = new QPushButton("Start new file");
  left->addWidget(start_new_);
  left->addWidget(new QLabel("File name ending"));
  ending_ = new QLineEdit;
  ending_->installEventFilter(this);
  left->addWidget(ending_);

  auto* right = new QVBoxLayout;
  writing_ = new QCheckBox("Writing to log enabled");
  realtime_player_ = new QCheckBox("Save real-time player data to log");
  map_in_header_ = new QCheckBox("Include map file in log header");
  description_in_header_ = new QCheckBox("Include log description in log header");
  auto_download_ = new QCheckBox("Auto download accumulated log");
  for (QCheckBox* b : {writing_, realtime_player_, map_in_header_, description_in_header_, auto_download_})
    right->addWidget(b);
  right->addStretch();

  auto* panels = new QHBoxLayout;
  panels->addLayout(left, 1);
  panels->addLayout(right, 1);
  close_ = new QPushButton;
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(panels);
  all->addLayout(bottom);

  // From here on setChecked runs these handlers too. The ones that only store a switch return
  // early while loading_ is set; writing_changed still runs and skips just the saving.
  connect(writing_, &QCheckBox::toggled, this, [this](bool on) { writing_changed(on); });
  connect(realtime_player_, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_) return;
    gparams().csv_log_realtime_player = on;
    save();
  });
  connect(map_in_header_, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_) return;
    gparams().csv_log_map_in_header = on;
    save();
  });
  connect(description_in_header_, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_) return;
    gparams().csv_log_description_in_header = on;
    save();
  });
  connect(auto_download_, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_) return;
    gparams().csv_auto_download_accumulated_log = on;
    save();
  });
  // Fires when the field loses focus, which the Return handling in eventFilter relies on.
  connect(ending_, &QLineEdit::editingFinished, this, [this] { apply_ending(); });
  connect(start_new_, &QPushButton::clicked, this, [this] { unit_.stream_log.new_file({}); });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);

  language_updaters().add(std::make_unique<captions>(this));
  update_captions();
  // Needs the widgets above: with writing off it goes through writing_changed to show_file_name,
  // which sets file_name_.
  load_settings();
  unit_.stream_log.set_view(this);
  show_file_name();
}

log_settings_window::~log_settings_window() {
  unit_.stream_log.set_view(nullptr);
}

void log_settings_window::update_captions() {
  setWindowTitle(QString::fromStdString(ml_string(s_logh_caption)));
  close_->setText(QString::fromStdString(ml_string(s_gen_close_h)));
}

// Leaves the ending field empty; show_from_menu fills it from the ending in use.
void log_settings_window::load_settings() {
  loading_ = true;
  // Clears loading_ on every way out, an exception included. Left set, it would keep later clicks
  // from being saved.
  struct done {
    bool& flag;
    ~done() { flag = false; }
  } guard{loading_};
  const global_params& p = gparams();
  // Mode 0 is on and any other value is off. A stored 2 shows an unticked box and stays 2 until
  // the operator toggles it, when 0 or 1 is written.
  writing_->setChecked(p.csv_log_mode == 0);
  // The toggled signal only fires on a change: an unticked box still closes the log.
  if (p.csv_log_mode != 0) writing_changed(false);
  realtime_player_->setChecked(p.csv_log_realtime_player);
  map_in_header_->setChecked(p.csv_log_map_in_header);
  description_in_header_->setChecked(p.csv_log_description_in_header);
  auto_download_->setChecked(p.csv_auto_download_accumulated_log);
  unit_.stream_log.set_ending(p.csv_log_filename_ending);
}

// Unticking flushes and closes the log at once, while ticking opens nothing here. The mode is
// stored before show_file_name, which reads it to choose between the red and the waiting look.
void log_settings_window::writing_changed(bool ticked) {
  if (!loading_) {
    gparams().csv_log_mode = ticked ? 0 : 1;
    save();
  }
  if (!ticked) {
    unit_.stream_log.flush();
    unit_.stream_log.close();
  }
  show_file_name();
}

void log_settings_window::save() { write_settings_file(); }

void log_settings_window::apply_ending() {
  // Cut to 255 bytes first, so a long ending is shortened and cannot fail the length test below.
  const std::string text = ending_->text().toStdString().substr(0, 255);
  // A separator or ".." would move the log out of its folder: such an ending is refused
  // and the field shows the ending in use again.
  if (!log_file_ending_is_safe(text)) {
    // Text set by code does not emit editingFinished, so apply_ending is not entered again. The
    // red stays until an accepted ending clears it.
    ending_->setText(QString::fromStdString(unit_.stream_log.ending()));
    ending_->setStyleSheet(background(kColourRed));
    return;
  }
  ending_->setStyleSheet({});
  unit_.stream_log.set_ending(text);
  gparams().csv_log_filename_ending = text;
  save();
}

bool log_settings_window::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps the key from the field and from the dialog, where Return would press the
  // default button. Moving the focus makes the field emit editingFinished, so apply_ending runs,
  // and a second Return then presses the button.
  if (watched == ending_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // On to "Start new file", so that the new ending is applied first.
      start_new_->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void log_settings_window::show_record_count(uint32_t count) { record_count_->setText(QString::number(count)); }

void log_settings_window::show_file_name() {
  if (unit_.stream_log.is_open()) {
    file_name_->setText(QString::fromStdString(unit_.stream_log.file_name()));
    file_name_->setStyleSheet(background(kGreen));
    file_name_->setToolTip({});
  } else {
    file_name_->setText(kNoLogging);
    // Red says writing is off; with writing on the file only waits for its first record,
    // and red beside the ticked box would tell the operator nothing is logged.
    const bool waiting = gparams().csv_log_mode == 0;
    file_name_->setStyleSheet(waiting ? QString() : background(kColourRed));
    file_name_->setToolTip(waiting ? QStringLiteral("Writing is enabled: the file opens with the first record")
                                   : QString());
  }
  // Puts the cursor at the end without selecting, so a name too long for the field shows its last
  // part.
  file_name_->end(false);
}

// Text typed but not applied is replaced by the ending in use. raise matters when the window is
// already open behind others.
void log_settings_window::show_from_menu() {
  show_file_name();
  ending_->setText(QString::fromStdString(unit_.stream_log.ending()));
  show();
  raise();
}

}  // namespace vz
