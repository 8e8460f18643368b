/*
 * Gives settings windows a shared bottom panel, change feedback and one timer. A derived window
 * lists its controls in markable_, calls save() and mark() from its handlers and puts its periodic
 * work in on_tick(). mark() and the Apply buttons show the label and set deadlines in hide_at_ and
 * close_at_; tick() compares these with the steady clock, so nothing expires until open_window()
 * or start_timer() has started the timer. The check boxes of a data mask are built and filled here
 * too.
 */
#include "live/outputs/output_settings_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/widgets/caption_updater.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"

namespace vz {

namespace {
// Lime, 0x00FF00 in the 0x00BBGGRR order.
constexpr const char* kLimeStyle = "background-color: #00ff00;";
}  // namespace

output_settings_form::output_settings_form(global_params& settings, std::string settings_path, int timer_ms,
                                           QWidget* parent)
    : QDialog(parent), settings_(settings), settings_path_(std::move(settings_path)) {
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  panel_bottom_ = new QWidget(this);
  auto* row = new QHBoxLayout(panel_bottom_);
  label_changed_ = new QLabel("Settings applied", panel_bottom_);
  QFont bold = label_changed_->font();
  bold.setBold(true);
  label_changed_->setFont(bold);
  label_changed_->setStyleSheet(kLimeStyle);
  label_changed_->setVisible(false);
  apply_button_ = new QPushButton("Apply", panel_bottom_);
  apply_and_close_button_ = new QPushButton("Apply and close", panel_bottom_);
  close_button_ = new QPushButton(panel_bottom_);
  bind_caption(close_button_, s_gen_close_h);
  row->addWidget(label_changed_);
  row->addStretch(1);
  row->addWidget(apply_button_);
  row->addWidget(apply_and_close_button_);
  row->addWidget(close_button_);
  connect(apply_button_, &QPushButton::clicked, this, [this] { show_applied(); });
  connect(apply_and_close_button_, &QPushButton::clicked, this, [this] {
    show_applied();
    close_at_ = clock::now() + kCloseDelay;
  });
  connect(close_button_, &QPushButton::clicked, this, [this] { close(); });
  timer_ = new QTimer(this);
  // The interval is also the precision of the deadlines: with 1000 ms, a label due after 3 s goes
  // between 3 and 4 s.
  timer_->setInterval(timer_ms);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

void output_settings_form::open_window() {
  show();
  timer_->start();
}

void output_settings_form::start_timer() { timer_->start(); }

bool output_settings_form::marked(const QWidget* control) {
  return control && control->styleSheet().contains("#00ff00");
}

void output_settings_form::show_applied() {
  label_changed_->setVisible(true);
  hide_at_ = clock::now() + kAppliedShown;
}

void output_settings_form::mark(QWidget* control) {
  show_applied();
  if (control) control->setStyleSheet(kLimeStyle);
}

void output_settings_form::save() {
  write_settings_file(settings_, settings_path_);  // a failure is told to the operator there
}

// Deadlines are examined only while the window is shown; one that passes while it is hidden takes
// effect at the first tick after it is shown again. A default time_point means that no deadline is
// pending.
void output_settings_form::tick() {
  const bool visible = isVisible();
  if (visible) {
    const auto now = clock::now();
    if (hide_at_ != clock::time_point{} && now >= hide_at_) {
      hide_at_ = {};
      label_changed_->setVisible(false);
      // A control passed to mark() but absent from markable_ would stay lime.
      for (QWidget* w : markable_) w->setStyleSheet(QString());
    }
    if (close_at_ != clock::time_point{} && now >= close_at_) {
      close_at_ = {};
      close();
    }
  }
  // visible was read before close(), so the tick that closes the window still reports it as shown.
  on_tick(visible);
}

void data_mask_boxes::create(QWidget* parent) {
  static const char* const kCaptions[6] = {
      "Send location of mobile beacons",      "Send location of stationary beacons",
      "Send telemetry of the beacons",        "Send location quality of the beacons",
      "Send IMU data",                        "Send raw distances data",
  };
  // Bits 0..5 of the mask are, in that order, the mobile positions, the stationary
  // positions, telemetry, quality, IMU data and raw distances.
  for (int i = 0; i < 6; ++i) boxes[i] = new QCheckBox(kCaptions[i], parent);
}

void data_mask_boxes::fill(uint32_t mask) {
  // Mask 5 (binary 101) ticks boxes 0 and 2. setChecked() emits toggled on a change, so callers
  // set updating_ first.
  for (int i = 0; i < 6; ++i) boxes[i]->setChecked(mask & (1u << i));
}

}  // namespace vz
