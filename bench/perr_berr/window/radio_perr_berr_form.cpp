/*
 * Builds the BER/PER window and ties it to the test model it owns. Counters arrive through
 * perr_berr_bench_link, go to the model in add_counters and come back as figures for the read-only
 * edits. The operator's settings travel the other way, through the edit wrappers' callbacks, and a
 * one-second timer brings the unit's own packet size back into its edit. All of the values live in
 * the model; the widgets show them.
 */
#include "bench/perr_berr/window/radio_perr_berr_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "app/widgets/shown_timer.h"
#include "base/strings/string_ids.h"
#include "devices/records/device_record.h"

namespace vz {

namespace {

constexpr int kTimerMs = 1000;

// The edits start at "0", so the rates read 0 until the first block arrives, and "n/a" only after
// a block without enough bits.
QLineEdit* shown_value(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(QStringLiteral("0"), parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setAlignment(Qt::AlignRight);
  return e;
}

}  // namespace

Tradio_perr_berr_form::Tradio_perr_berr_form(perr_berr_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window), test_(devices) {
  setObjectName("Tradio_perr_berr_form");
  bind_caption(this, s_mf_menu_radio_test_berr);

  packet_size_edit = new QLineEdit(this);
  packet_size_edit->setObjectName("packet_size_edit");
  save_interval_edit = new QLineEdit(this);
  save_interval_edit->setObjectName("save_interval_edit");
  // The callback reads packet_size_wrap_ when it runs. The pointer is still null while the wrapper
  // is being constructed, so the callback must not fire from the constructor. The limits are the
  // ones timer_tick() checks, which keeps a size taken from the unit inside the edit's range.
  packet_size_wrap_ = std::make_unique<tintedit_wrap>(packet_size_edit, false, nullptr, s_rp_num, kPerrBerrPacketMin,
                                                      kPerrBerrPacketMax, test_.packet_size,
                                                      [this] { test_.packet_size_changed(packet_size_wrap_->value()); });
  // The lower limit of 0 is a real setting: it turns saving off. The value goes to the model
  // alone, with no write to the unit.
  save_interval_wrap_ = std::make_unique<tintedit_wrap>(save_interval_edit, false, nullptr, s_rp_num, 0,
                                                        kPerrBerrIntervalMax, test_.save_interval,
                                                        [this] { test_.save_interval = save_interval_wrap_->value(); });
  total_bits_edit = shown_value(this, "total_bits_edit");
  error_bits_edit = shown_value(this, "error_bits_edit");
  berr_edit = shown_value(this, "berr_edit");
  total_packers_edit = shown_value(this, "total_packers_edit");
  error_packets_edit = shown_value(this, "error_packets_edit");
  skipped_packets_edit = shown_value(this, "skipped_packets_edit");
  perr_edit = shown_value(this, "perr_edit");
  csv_label = new QLabel(this);
  csv_label->setObjectName("csv_label");
  csv_label->setWordWrap(true);
  clear_button = form_button(this, "clear_button", s_gen_clear_h);
  close_button = form_button(this, "close_button", s_gen_close_h);

  auto* settings = new QFormLayout;
  settings->addRow(QStringLiteral("Packet, bytes (1...100)"), packet_size_edit);
  settings->addRow(QStringLiteral("Save interval, packets"), save_interval_edit);
  auto* bits = new QFormLayout;
  bits->addRow(QStringLiteral("Bits received"), total_bits_edit);
  bits->addRow(QStringLiteral("Error bits"), error_bits_edit);
  bits->addRow(QStringLiteral("BER, %"), berr_edit);
  auto* packets = new QFormLayout;
  packets->addRow(QStringLiteral("Packets received"), total_packers_edit);
  packets->addRow(QStringLiteral("Error packets"), error_packets_edit);
  packets->addRow(QStringLiteral("Skipped  packets"), skipped_packets_edit);
  packets->addRow(QStringLiteral("PER, %"), perr_edit);
  auto* figures = new QHBoxLayout;
  figures->addLayout(bits);
  figures->addLayout(packets);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(clear_button);
  buttons->addStretch(1);
  buttons->addWidget(close_button);
  // Becomes the window's own layout; the nested layouts were made without a parent and get their
  // owner when they are added here.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(settings);
  layout->addLayout(figures);
  layout->addWidget(csv_label);
  layout->addLayout(buttons);

  connect(clear_button, &QPushButton::clicked, this, [this] { clear_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimerMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  run_while_shown(Timer1, this);
}

// Defined here because the header only declares tintedit_wrap, and destroying the unique_ptr
// members needs the complete type.
Tradio_perr_berr_form::~Tradio_perr_berr_form() = default;

void Tradio_perr_berr_form::show_window() {
  show();
  // show() leaves a minimized window minimized, so it is restored explicitly before being raised.
  if (isMinimized()) showNormal();
  raise();
}

void Tradio_perr_berr_form::add_counters(const uint8_t* block) {
  const bool saved = test_.add_counters(block);
  show_figures();
  // Without a due save the label keeps the message of the last one. True also covers a failed
  // save, hence the look at save_failure next.
  if (!saved) return;
  if (test_.save_failure.empty()) {
    // Takes away the red that an earlier failure may have left.
    csv_label->setStyleSheet({});
    csv_label->setText(QStringLiteral("Saved to ") + QString::fromStdString(test_.last_saved_file));
  } else {
    csv_label->setStyleSheet(QStringLiteral("color: red;"));
    csv_label->setText(QStringLiteral("Not saved: ") + QString::fromStdString(test_.save_failure));
  }
}

void Tradio_perr_berr_form::show_figures() {
  const perr_berr_figures& f = test_.figures;
  total_bits_edit->setText(QString::number(f.counters.bits));
  error_bits_edit->setText(QString::number(f.counters.error_bits));
  skipped_packets_edit->setText(QString::number(f.counters.skipped_packets));
  berr_edit->setText(QString::fromStdString(perr_berr_rate_text(f.ber, 1)));
  total_packers_edit->setText(QString::number(f.packets));
  error_packets_edit->setText(QString::number(f.counters.error_packets));
  perr_edit->setText(QString::fromStdString(perr_berr_rate_text(f.per, 1)));
}

void Tradio_perr_berr_form::Timer1Timer() {
  // A timeout that finds the window hidden must not reach timer_tick(), which can write to the
  // unit.
  if (!isVisible()) return;
  if (const std::optional<int32_t> size = test_.timer_tick()) packet_size_wrap_->set_value(*size);
}

void Tradio_perr_berr_form::clear_buttonClick() { test_.clear(); }

void Tradio_perr_berr_form::close_buttonClick() { close(); }

void perr_berr_bench_link::listen(device_event_lists& events) {
  // The handler captures this, so the link must live for as long as the event list may call it.
  events.state_data_block.add(
      "radio PER and BER test window",
      [this](trobot_vodudoduz_parameters& device, const uint8_t* block) { state_data_block(device, block); });
}

void perr_berr_bench_link::state_data_block(trobot_vodudoduz_parameters& device, const uint8_t* block) {
  // The window is asked for at each answer and may be absent. Blocks that come while it is hidden
  // are dropped, so they neither update the figures nor lead to a save.
  Tradio_perr_berr_form* w = window_ ? window_() : nullptr;
  if (w && w->isVisible() && device.is_device0()) w->add_counters(block);
}

}  // namespace vz
