/*
 * Builds the distance window and joins its controls to the pair model, which holds the chosen
 * beacons, the direction, the ring of recent distances and the quality. A polling beat enters at
 * request_measurement, which starts a dump at the receiving beacon. The answer comes back through
 * take_rcv_dump, where the model turns it into a distance and a quality for add_distance and
 * set_quality to show. Ring settings are read from the controls just before a distance is
 * filtered. Freezing stops the display but not the measuring, and Timer1 blinks the model's status
 * in the title.
 */
#include "diagnostics/pairdist/window/large_distance_form.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "app/widgets/shown_timer.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/signal_dump_requests.h"

namespace vz {

namespace {

constexpr int kBlinkMs = 500;
// 0xBBGGRR colours of the counter and the gauge.
const QColor kGreen(0x00, 0x80, 0x00), kBlue(0x00, 0x00, 0xFF), kRed(0xFF, 0x00, 0x00), kSilver(0xC0, 0xC0, 0xC0);

// A style sheet replaces the label's former one as a whole, so the text colour and weight are
// given again with every new background.
void set_label_colours(QLabel* label, const QColor& back) {
  label->setStyleSheet(QString("QLabel { color: white; font-weight: bold; background: %1; }").arg(back.name()));
}

}  // namespace

// Returned by reference so that a caller's toggle is kept. The static is made at the first call,
// which frees callers from any order of initialisation.
bool& status_blink_flag() {
  static bool blink = false;
  return blink;
}

Tlarge_distance_form::Tlarge_distance_form(pairdist_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), devices_(devices) {
  setObjectName("Tlarge_distance_form");
  setWindowTitle("Distance");
  resize(897, 495);

  to_from_beacon_button = form_button(this, "to_from_beacon_button");
  from_to_label = new QLabel(this);
  from_to_label->setObjectName("from_to_label");
  beacon_adr_edit = new QLineEdit(this);
  beacon_adr_edit->setObjectName("beacon_adr_edit");
  beacon_adr2_edit = new QLineEdit(this);
  beacon_adr2_edit->setObjectName("beacon_adr2_edit");
  averaging_enable = new QCheckBox("Averaging", this);
  averaging_enable->setObjectName("averaging_enable");
  averaging_enable->setChecked(true);
  averaging_edit = new QLineEdit(this);
  averaging_edit->setObjectName("averaging_edit");
  filtering_enable = new QCheckBox("Filtering", this);
  filtering_enable->setObjectName("filtering_enable");
  filtering_enable->setChecked(true);
  filtering_size_edit = new QLineEdit(this);
  filtering_size_edit->setObjectName("filtering_size_edit");
  clear_button = form_button(this, "clear_button", "Clear");
  for (QLineEdit* e : {beacon_adr_edit, beacon_adr2_edit, averaging_edit, filtering_size_edit})
    e->setFixedWidth(e->fontMetrics().horizontalAdvance("00000") + 12);

  // Both address callbacks end in validate_pair, which reads both address wrappers, so neither may
  // run before the two of them exist.
  beacon_adr_wrap_ = std::make_unique<tintedit_wrap>(beacon_adr_edit, false, beacon_adr2_edit, s_rp_num, 0, 255, 0,
                                                     [this] { validate_pair(); });
  beacon_adr2_wrap_ = std::make_unique<tintedit_wrap>(beacon_adr2_edit, false, averaging_edit, s_rp_num, 0, 255, 0,
                                                      [this] { validate_pair(); });
  averaging_wrap_ = std::make_unique<tintedit_wrap>(averaging_edit, false, filtering_size_edit, s_rp_num, 1, 100, 10);
  filtering_wrap_ =
      std::make_unique<tfloatedit_wrap>(filtering_size_edit, false, nullptr, s_rp_num, 0.01f, 10, 0.5f, 2);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(to_from_beacon_button);
  top->addWidget(beacon_adr_edit);
  top->addWidget(from_to_label);
  top->addWidget(beacon_adr2_edit);
  top->addSpacing(16);
  top->addWidget(averaging_enable);
  top->addWidget(averaging_edit);
  top->addWidget(filtering_enable);
  top->addWidget(filtering_size_edit);
  top->addWidget(new QLabel("meters", this));
  top->addWidget(clear_button);
  top->addStretch(1);

  panel_main = new QLabel(this);
  panel_main->setObjectName("panel_main");
  panel_main->setAlignment(Qt::AlignCenter);
  // An explicit minimum overrides the label's own size hint. Without it the huge digits would keep
  // the window from being made smaller again.
  panel_main->setMinimumSize(10, 10);
  // The filter sees the label's resizes and refits the digits to the new width.
  panel_main->installEventFilter(this);
  quality_panel = new QWidget(this);
  quality_panel->setObjectName("quality_panel");
  quality_panel->setFixedHeight(50);
  quality_gauge_panel = new QWidget(quality_panel);
  quality_gauge_panel->setObjectName("quality_gauge_panel");
  // The gauge is a plain QWidget: the form paints it from eventFilter, so it needs no class of its
  // own.
  quality_gauge_panel->installEventFilter(this);
  quality_digits_panel = new QWidget(quality_panel);
  quality_digits_panel->setObjectName("quality_digits_panel");
  quality_label = new QLabel(quality_digits_panel);
  quality_label->setObjectName("quality_label");
  (new QHBoxLayout(quality_digits_panel))->addWidget(quality_label);
  auto* quality_row = new QHBoxLayout(quality_panel);
  quality_row->setContentsMargins(10, 10, 10, 10);
  quality_row->addWidget(quality_gauge_panel, 1);
  quality_row->addWidget(quality_digits_panel);
  auto* main_column = new QVBoxLayout;
  main_column->addWidget(panel_main, 1);
  main_column->addWidget(quality_panel);

  auto* buffer_group = new QGroupBox("Buffer", this);
  buffer_group->setFixedWidth(121);
  raw_buffer_list = new QListWidget(buffer_group);
  raw_buffer_list->setObjectName("raw_buffer_list");
  (new QVBoxLayout(buffer_group))->addWidget(raw_buffer_list);
  auto* middle = new QHBoxLayout;
  middle->addLayout(main_column, 1);
  middle->addWidget(buffer_group);

  update_label = new QLabel("0", this);
  update_label->setObjectName("update_label");
  set_label_colours(update_label, kGreen);
  save_button = form_button(this, "save_button", s_gen_save_h);
  save_and_close_button = form_button(this, "save_and_close_button", s_gen_save_and_close);
  close_button = form_button(this, "close_button", s_gen_close_h);
  freeze_button = form_button(this, "freeze_button");
  capture_button = form_button(this, "capture_button", s_ussig_capture);
  clear_captures_button = form_button(this, "clear_captures_button", s_ussig_clear_captures);
  // Kept for the layout the operators know; they do nothing.
  capture_button->setEnabled(false);
  clear_captures_button->setEnabled(false);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(update_label);
  bottom->addWidget(capture_button);
  bottom->addWidget(clear_captures_button);
  bottom->addStretch(1);
  for (QPushButton* b : {freeze_button, save_button, save_and_close_button, close_button}) bottom->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);

  // Mode 1 turns to 0 and any other mode to 1. The pair is validated again because set_direction
  // alone changes just the mode and the captions.
  connect(to_from_beacon_button, &QPushButton::clicked, this, [this] {
    set_direction(model_.direction_mode == 1 ? 0 : 1);
    validate_pair();
  });
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_ring(); });
  connect(freeze_button, &QPushButton::clicked, this, [this] {
    freeze = !freeze;
    set_freeze_caption();
  });
  connect(save_button, &QPushButton::clicked, this, [this] { save_picture(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] {
    save_picture();
    close();
  });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  // The freeze and direction buttons were made without a caption; these two calls give them their
  // first one.
  set_freeze_caption();
  set_direction(1);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kBlinkMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  run_while_shown(Timer1, this);
}

// Defined here because the header only forward-declares the edit wrappers, and their unique_ptr
// members need the complete types to delete them.
Tlarge_distance_form::~Tlarge_distance_form() = default;

// Places the window beside its parent at the first opening and again when the parent has moved to
// another screen; otherwise it stays where the operator left it. With the parent's frame at 100,
// 50 it opens at 168, 94. Without a parent the placing is left to the window system. Each opening
// then starts with a reset model and an empty ring.
void Tlarge_distance_form::open() {
  QWidget* main = parentWidget();
  const QString screen = main && main->screen() ? main->screen()->name() : QString();
  if (main && (!placed_ || screen != placed_screen_)) {
    move(main->frameGeometry().left() + 68, main->frameGeometry().top() + 44);
    placed_ = true;
    placed_screen_ = screen;
  }
  set_direction_caption();
  if (isMinimized()) showNormal();
  else show();
  raise();
  // Done after the window is shown, when the layout has given the panel the width that the font is
  // fitted to.
  fit_distance_font();
  // The reset comes before the labels and the gauge are refreshed, since the gauge paints from the
  // model's quality. The freeze state is not touched here.
  model_.reset_for_open();
  quality_label->setText(QString::fromStdString(quality_text(0)));
  update_label->setText("0");
  quality_gauge_panel->update();
  clear_ring();
  // The address boxes keep their values between openings, so the pair is taken from them again
  // after the reset.
  validate_pair();
}

// Copies both boxes into the model before the check, so the model judges what the boxes hold now
// and not the values of an earlier call.
void Tlarge_distance_form::validate_pair() {
  model_.first_beacon = beacon_adr_wrap_->value();
  model_.second_beacon = beacon_adr2_wrap_->value();
  model_.validate_pair(devices_);
}

// Does not validate the pair: a caller that changes the direction of a chosen pair calls
// validate_pair afterwards, as the button's handler does.
void Tlarge_distance_form::set_direction(int32_t mode) {
  model_.direction_mode = mode;
  set_direction_caption();
}

// The button, the first box, this label and the second box read as one phrase. Mode 1 gives "from"
// the first beacon "to" the second; any other mode swaps the two words while the boxes stay in
// place.
void Tlarge_distance_form::set_direction_caption() {
  beacon_adr_edit->setVisible(true);
  const bool from = model_.direction_mode == 1;
  from_to_label->setText(from ? "to" : "from");
  to_from_beacon_button->setText(
      QString::fromStdString(ml_string(from ? s_dist_beacon_signal_from : s_dist_beacon_signal_to)));
}

void Tlarge_distance_form::set_freeze_caption() {
  freeze_button->setText(QString::fromStdString(ml_string(freeze ? s_ussig_unfreeze : s_ussig_freeze)));
}

// The second box's beacon sets the pace in both directions, so a beat of the first beacon starts
// nothing. With 7 in the second box and beacon 4 receiving, the beat of 7 starts a dump at 4.
bool Tlarge_distance_form::request_measurement(trobot_vodudoduz_parameters& device) {
  ultrasound_rcv_request request{};
  // The address is compared first, so the model is asked for a request only on the right beacon's
  // beat.
  if (device.radio_address != beacon_adr2_wrap_->value() || !model_.measurement_request(request)) return false;
  // The dump is read at the receiving beacon, whichever box holds it.
  trobot_vodudoduz_parameters* receiver = &device;
  // The device at hand is used directly when it is the receiver. Otherwise the receiver is looked
  // up, and it stays null without a device list, which ends in false with nothing requested.
  if (model_.pair.receiver != device.radio_address) {
    receiver = nullptr;
    if (trobots_list* list = robots_list()) receiver = list->device_by_address(model_.pair.receiver);
  }
  if (!receiver) return false;
  receiver->request<trobot_async_ultrasound_rcv_data_read>().start_dump(request);
  return true;
}

// The model decides whether the dump belongs to the pair; one it does not take changes nothing in
// the window. The request's channel is passed on as the transmitter's address, since the dump
// arrives with the receiver's address alone.
void Tlarge_distance_form::take_rcv_dump(uint8_t receiver, const ultrasound_rcv_request& request,
                                         const ultrasound_rcv_data& dump, const uint8_t* raw, size_t raw_length) {
  const pair_dump_news news = model_.take_rcv_dump(receiver, request, dump, raw, raw_length, devices_);
  if (!news.taken) return;
  add_distance(request.channel, receiver, news.distance_m);
  set_quality(receiver, news.quality);
}

// The controls are read here and not followed by signals, so a changed setting takes effect with
// the next distance and leaves the present digits as they are.
void Tlarge_distance_form::sync_ring_settings() {
  model_.ring.averaging_on = averaging_enable->isChecked();
  model_.ring.averaging_size = averaging_wrap_->value();
  model_.ring.filtering_on = filtering_enable->isChecked();
  model_.ring.filter_width = float(filtering_wrap_->value());
}

// Drops the distance when the window is hidden, there is no device list, or the two addresses do
// not concern the pair. Otherwise the order matters: settings first, then the filter, then the
// count, and the display last.
void Tlarge_distance_form::add_distance(uint8_t transmitter, uint8_t receiver, float metres) {
  if (!isVisible() || !devices_.list_exists() || !model_.concerns(transmitter, receiver)) return;
  sync_ring_settings();
  const filtered_distance f = model_.ring.filter_distance(metres);
  // Counts rejected distances and those taken while frozen too, so the number can jump when the
  // window is unfrozen.
  ++model_.update_count;
  // A frozen window keeps measuring but leaves its display as it was.
  if (freeze) return;
  // When the filter has nothing to show, the former digits stay.
  if (f.shown) panel_main->setText(QString::fromStdString(distance_text(f.value)));
  update_label->setText(QString::number(model_.update_count));
  // Red marks a rejected distance. Otherwise the colour follows the count, blue for 5 and green
  // for 6, so that a new arrival is noticed even when the digits stay the same.
  set_label_colours(update_label, f.rejected ? kRed : (model_.update_count % 2 ? kBlue : kGreen));
  refresh_buffer_list();
}

// Accepts a quality only from the set pair's receiver. The former value is compared before it is
// overwritten, and the gauge, which is drawn column by column, is repainted only on a change.
void Tlarge_distance_form::set_quality(uint8_t receiver, float percent) {
  if (!isVisible() || !model_.pair.set || model_.pair.receiver != receiver) return;
  const bool changed = model_.quality != percent;
  model_.quality = percent;
  if (freeze) return;
  quality_label->setText(QString::fromStdString(quality_text(percent)));
  if (changed) quality_gauge_panel->update();
}

// Rebuilt from nothing each time, so the rows match the ring's lines in their order and none are
// left over after a clear.
void Tlarge_distance_form::refresh_buffer_list() {
  raw_buffer_list->clear();
  for (const std::string& line : model_.ring.buffer_lines()) raw_buffer_list->addItem(QString::fromStdString(line));
}

// Empties the ring and its list; the large digits, the update count and the quality stay.
void Tlarge_distance_form::clear_ring() {
  model_.ring.clear_ring();
  refresh_buffer_list();
}

// Fits the digits by measuring a sample text against 80 percent of the panel's width: 600 pixels
// give a limit of 480. Runs at each opening and at each resize of the panel. Height plays no part
// in the choice.
void Tlarge_distance_form::fit_distance_font() {
  QFont font = panel_main->font();
  const int limit = int(std::lround(panel_main->contentsRect().width() * 0.8));
  const auto fits = [&](int size) {
    font.setPointSize(size);
    return QFontMetrics(font).horizontalAdvance("999.999 m") < limit;
  };
  // The largest size from 501 down to 2 whose text fits, else 1. The text widens with the
  // size, so halving the range finds it with a few font loads: stepping down one size at
  // a time loaded up to 500 fonts, half a second of the GUI thread at each opening.
  int size = 501;
  if (!fits(size)) {
    // Throughout the loop too_wide is a size that does not fit, and fitting is one that does, or
    // the floor of 1, which is never measured. The first probe is 251; if it fits the next is 376,
    // otherwise 126. The loop ends when the two are neighbours, after at most nine probes.
    int fitting = 1, too_wide = 501;
    while (too_wide - fitting > 1) {
      const int mid = (fitting + too_wide) / 2;
      (fits(mid) ? fitting : too_wide) = mid;
    }
    size = fitting;
  }
  font.setPointSize(size);
  panel_main->setFont(font);
  quality_digits_panel->setFixedWidth(quality_panel->width() / 3);
}

// To be called only while the gauge's paint event is handled, as Qt lets a painter open on a
// widget only then.
void Tlarge_distance_form::paint_gauge() {
  QPainter p(quality_gauge_panel);
  const int w = quality_gauge_panel->width(), h = quality_gauge_panel->height();
  const int green = gauge_green_columns(w, model_.quality);
  for (int i = 0; i < w; ++i) {
    p.setPen(i < green ? kGreen : kSilver);
    // The position runs one ahead of the index, so 30 green columns are drawn at 1 to 30 and
    // silver follows from 31.
    p.drawLine(i + 1, 1, i + 1, h - 1);
  }
}

// Returning true for the gauge's paint event keeps the widget's own handling from running after
// it. The panel's resize falls through instead, so the label still handles it as well.
bool Tlarge_distance_form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == quality_gauge_panel && event->type() == QEvent::Paint) {
    paint_gauge();
    return true;
  }
  if (watched == panel_main && event->type() == QEvent::Resize) fit_distance_font();
  return QWidget::eventFilter(watched, event);
}

// Renders the window into an image and names the file by the receiver's CPU id, the date, both
// addresses and a counter. With 3 in the first box, 7 in the second and a fresh counter, the name
// ends in _n07_n03_000.png. Without a set pair the CPU id part is empty.
std::string Tlarge_distance_form::save_picture() {
  // Drawn twice: the first pass lets the children settle their fonts and layouts.
  QImage image(size(), QImage::Format_RGB888);
  render(&image);
  render(&image);
  char tail[64];
  std::snprintf(tail, sizeof tail, "_n%02d_n%02d_%03d.png", int(beacon_adr2_wrap_->value()),
                int(beacon_adr_wrap_->value()), int(picture_counter));
  const std::string cpu = model_.pair.set ? devices_.cpu_id_text(model_.pair.receiver) : std::string();
  const std::string folder = devices_.distances_folder();
  // Saving an image does not create folders, so the whole path is made first; a folder that
  // already exists is left alone.
  QDir().mkpath(QString::fromStdString(folder));
  const std::string name = folder + "distance_" + cpu + "_" + devices_.today_stamp() + tail;
  image.save(QString::fromStdString(name), "PNG");
  ++picture_counter;
  return name;
}

// Flips the shared flag before looking at the status. While a status stands, the title alternates
// between it and an empty text, one second for a full blink if nothing else flips the flag. Once
// the status is empty, the plain title returns at the next tick.
void Tlarge_distance_form::Timer1Timer() {
  if (!isVisible() || !devices_.list_exists()) return;
  bool& blink = status_blink_flag();
  blink = !blink;
  if (model_.status.empty()) {
    setWindowTitle("Distance");
    return;
  }
  model_.drop_pair_on_status();
  setWindowTitle(blink ? QString::fromStdString(model_.status) : QString());
}

}  // namespace vz
