/*
 * Adds signal recording to the plain receive oscilloscope: a panel of recording settings, a start
 * button and the log that does the recording. The log reads the panel through settings_source and
 * reports back through messages, while the window feeds it from two sides: frame_taken gives it
 * headers from drawn frames, and ai_log_add_frame gives it chunks of samples. The constructor
 * builds the widgets and the log, but the number wrappers come only with the first open_window, so
 * code that reads them has to allow for null.
 */
#include "diagnostics/rxosc/window/usound_rx_ai_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "diagnostics/frames/frame_rules.h"
#include "diagnostics/rxosc/rxosc_links.h"

namespace vz {

namespace {

// Option flag 2 of the receive dump: the device adds its time stamp and inertial values.
constexpr uint32_t kExtendedInformation = 2;

}  // namespace

// A function-local static is built on first use, so the model is ready when the constructor hands
// it to the base class, and it outlives the window.
tsignal_frames& ai_oscilloscope_frames() {
  static tsignal_frames frames;
  return frames;
}

// The recording reads the panel at every use; before the first opening the panel's
// defaults stand in for the wrappers that do not exist yet.
class Tusound_rx_ai_form::settings_source final : public ai_log_settings {
 public:
  explicit settings_source(Tusound_rx_ai_form& w) : w_(w) {}
  bool check_mode() override { return w_.check_checkbox->isChecked(); }
  // The fallbacks 5.0, 25, 10, 1 and 1 repeat the initial values open_window gives the wrappers;
  // change both together, or the settings would jump at the first opening.
  double distance_m() override { return w_.distance_wrap_ ? w_.distance_wrap_->value() : 5.0; }
  int32_t temperature_c() override { return w_.temperature_wrap_ ? w_.temperature_wrap_->value() : 25; }
  int32_t learn_records() override { return w_.learn_wrap_ ? w_.learn_wrap_->value() : 10; }
  int32_t check_records() override { return w_.check_samples_wrap_ ? w_.check_samples_wrap_->value() : 1; }
  int32_t check_index() override { return w_.check_index_wrap_ ? w_.check_index_wrap_->value() : 1; }
  void set_check_index(int32_t value) override {
    // Before the first opening there is no field to hold the index, so the value is dropped and
    // check_index goes on answering 1.
    if (w_.check_index_wrap_) w_.check_index_wrap_->set_value(value);
  }

 private:
  Tusound_rx_ai_form& w_;
};

class Tusound_rx_ai_form::messages final : public ai_log_output {
 public:
  explicit messages(Tusound_rx_ai_form& w) : w_(w) {}
  void info_message(const std::string& text, double seconds, uint32_t colour) override {
    rxosc_links().ai_messages->info_message(text, seconds, colour);
  }
  void receiving_message(const std::string& text, double seconds, uint32_t colour) override {
    rxosc_links().ai_messages->left_message(text, seconds, colour);
  }
  // The button's text follows the log's own reports, not the clicks, so it also changes when the
  // log reports a change that no click caused.
  void recording_changed(bool recording) override { w_.start_button->setText(recording ? "STOP" : "START"); }

 private:
  Tusound_rx_ai_form& w_;
};

Tusound_rx_ai_form::Tusound_rx_ai_form(QWidget* parent) : Tusound_rx_form(ai_oscilloscope_frames(), parent) {
  setObjectName("usound_rx_ai_form");
  caption_prefix_ = "Oscilloscope (AI) ";
  picture_word_ = "oscilloscope_ai_";
  // The base window's requests carry this flag, so it is set here, before a dump can be asked for.
  request_option_flags_ = kExtendedInformation;
  frames().settings.frequency_bars = false;
  frames().settings.show_trigger = false;

  show_trigger_check = new QCheckBox("Trigger", this);
  show_trigger_check->setChecked(false);
  show_trigger_check->setVisible(false);
  // The checkbox writes straight into this window's own frame model, leaving the plain
  // oscilloscope's markers as they are.
  connect(show_trigger_check, &QCheckBox::toggled, this, [this](bool on) { frames().settings.show_trigger = on; });

  Panel1 = new QWidget(this);
  auto* grid = new QGridLayout(Panel1);
  grid->setContentsMargins(0, 0, 0, 0);
  const auto edit = [this] {
    auto* e = new QLineEdit(Panel1);
    e->setFixedWidth(60);
    return e;
  };
  Label2 = new QLabel("Distance, m", Panel1);
  distance_m_edit = edit();
  Label3 = new QLabel("Temper, C", Panel1);
  temper_c_edit = edit();
  Label4 = new QLabel("Samples", Panel1);
  samples_n_learn_edit = edit();
  samples_n_check_edit = edit();
  Label5 = new QLabel("Check index", Panel1);
  check_index_edit = edit();
  start_button = new QPushButton("START", Panel1);
  check_checkbox = new QCheckBox("Check mode", Panel1);
  rec_label = new QLabel(Panel1);
  grid->addWidget(show_trigger_check, 0, 0);
  grid->addWidget(Label2, 0, 1);
  grid->addWidget(distance_m_edit, 0, 2);
  grid->addWidget(Label3, 0, 3);
  grid->addWidget(temper_c_edit, 0, 4);
  grid->addWidget(Label4, 0, 5);
  grid->addWidget(samples_n_learn_edit, 0, 6);
  grid->addWidget(samples_n_check_edit, 0, 7);
  grid->addWidget(Label5, 0, 8);
  grid->addWidget(check_index_edit, 0, 9);
  grid->addWidget(check_checkbox, 0, 10);
  grid->addWidget(start_button, 0, 11);
  grid->addWidget(rec_label, 0, 12);
  grid->setColumnStretch(13, 1);
  // The panel goes in at index 1 of the layout the base constructor made; if that were not a
  // vertical box, the panel would stay outside any layout.
  if (auto* top = qobject_cast<QVBoxLayout*>(layout())) top->insertWidget(1, Panel1);
  // The check box starts unchecked and sends no toggled signal for that, so the check mode fields
  // are hidden by hand to match what check_checkboxChange would do.
  samples_n_check_edit->setVisible(false);
  Label5->setVisible(false);
  check_index_edit->setVisible(false);

  // The log is built on references to the two adapters, so they come first. The members are
  // declared in the same order, which destroys the log before the objects it refers to.
  settings_ = std::make_unique<settings_source>(*this);
  messages_ = std::make_unique<messages>(*this);
  log_ = std::make_unique<tai_log>(*settings_, *messages_);
  connect(start_button, &QPushButton::clicked, this, [this] { start_buttonClick(); });
  connect(check_checkbox, &QCheckBox::toggled, this, [this] { check_checkboxChange(); });
}

// Defined here, where the nested classes and the wrappers' types are complete, as unique_ptr needs
// that to delete them; the header only declares them.
Tusound_rx_ai_form::~Tusound_rx_ai_form() = default;

void Tusound_rx_ai_form::open_window(int32_t new_kind, bool bench) {
  // Runs once: later openings keep the wrappers and with them the values the operator entered.
  // They are made before the base opens the window, so the panel is ready when it shows.
  if (!distance_wrap_) {
    distance_wrap_ = std::make_unique<tfloatedit_wrap>(distance_m_edit, false, nullptr, s_rp_num, 0.01f, 200.0f, 5.0f, 3);
    temperature_wrap_ = std::make_unique<tintedit_wrap>(temper_c_edit, false, nullptr, s_rp_num, -100, 100, 25);
    learn_wrap_ = std::make_unique<tintedit_wrap>(samples_n_learn_edit, false, nullptr, s_rp_num, 1, 1000, 10);
    check_samples_wrap_ = std::make_unique<tintedit_wrap>(samples_n_check_edit, false, nullptr, s_rp_num, 1, 1000, 1);
    check_index_wrap_ = std::make_unique<tintedit_wrap>(check_index_edit, false, nullptr, s_rp_num, 1, 1000, 1);
  }
  Tusound_rx_form::open_window(new_kind, bench);
}

void Tusound_rx_ai_form::lay_out() {
  Tusound_rx_form::lay_out();
  // The base layout comes first, then the trigger box is shown in every window mode but the
  // multichannel one.
  if (show_trigger_check) show_trigger_check->setVisible(mode != kMultichannel);
}

// Learning and checking share the panel's space: checking shows its own sample count and the
// index, learning its sample count and the distance. Temperature serves both and stays visible.
void Tusound_rx_ai_form::check_checkboxChange() {
  const bool check = check_checkbox->isChecked();
  samples_n_check_edit->setVisible(check);
  Label5->setVisible(check);
  check_index_edit->setVisible(check);
  samples_n_learn_edit->setVisible(!check);
  Label2->setVisible(!check);
  distance_m_edit->setVisible(!check);
}

// The same click handler starts and stops; folder and time stamp are worked out anew at each
// press.
void Tusound_rx_ai_form::start_buttonClick() { log_->toggle(oscilloscope_folder(), file_stamp_seconds()); }

void Tusound_rx_ai_form::ai_log_add_frame(const uint8_t* payload, size_t length) { log_->add_frame(payload, length); }

int32_t Tusound_rx_ai_form::ai_log_records_wanted() { return log_->records_wanted(); }

// Takes effect only for a fresh frame while the log is recording, so redrawing an old frame cannot
// give the log a second header for the same signal.
void Tusound_rx_ai_form::frame_taken(const ultrasound_rcv_data& data) {
  if (!frames().last_fresh() || !log_->recording()) return;
  // The factor and offset the curve was drawn with turn the chunk bytes into samples.
  int32_t mode = frames().settings.display_mode;
  // This mode is the display mode, not the window mode that lay_out tests. Colored is replaced by
  // regular before the lookups, so both factor and offset come from the regular decoding.
  if (mode == int32_t(display_mode::colored)) mode = int32_t(display_mode::regular);
  const double k = decoding_of(mode).factor;
  // Only the first channel's offset is taken, with the two-channel argument off, since the log
  // receives one curve.
  const double o1 = offsets_of(frames().settings.zero_style, mode, false).o1;
  log_->take_header(data, k, o1);
}

}  // namespace vz
