/*
 * Connects two settings windows to the HTTP and MQTT outputs and drives those outputs' periodic
 * work. Each constructor builds the controls, fills them from settings_ and only then connects the
 * check boxes and text fields. From there a change follows one path: compare or convert it, store
 * it in settings_, save the file, restart the output and mark the control. Text fields are
 * compared with the stored value first, so leaving a field untouched restarts nothing. The base
 * class's timer calls on_tick(), which polls the output for lines to display and keeps its
 * housekeeping going even when the window is hidden.
 */
#include "live/outputs/rest_mqtt_forms.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "base/settings/global_params.h"
#include "live/outputs/http_output.h"
#include "live/outputs/json_items.h"
#include "live/outputs/mqtt_output.h"

namespace vz {

namespace {

constexpr size_t kTextSetting = 255;

QPlainTextEdit* make_memo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setReadOnly(true);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo->setStyleSheet("background-color: #d3d3d3;");
  return memo;
}

// Cuts to 255 bytes of UTF-8 without trimming, so leading and trailing spaces are part of the
// value that is compared and stored.
std::string edit_text(const QLineEdit* edit) {
  std::string t = edit->text().toStdString();
  if (t.size() > kTextSetting) t.resize(kTextSetting);
  return t;
}

// Sets or clears one bit of an output's mask.
void set_mask_bit(int32_t& mask, int bit, bool on) {
  // Mask 5 with bit 1 set gives 5 | 2 = 7; mask 5 with bit 0 cleared gives 4. The arithmetic is
  // unsigned, and the other bits keep their values.
  uint32_t m = uint32_t(mask);
  m = on ? (m | (1u << bit)) : (m & ~(1u << bit));
  mask = int32_t(m);
}

void show_lines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  QStringList all;
  for (const auto& l : lines) all << QString::fromStdString(l);
  memo->setPlainText(all.join('\n'));
  // Puts the view back at the first line after the whole text has been replaced.
  memo->moveCursor(QTextCursor::Start);
}

}  // namespace

// ---- REST ----

Trest_form::Trest_form(global_params& settings, std::string settings_path, rest_output& output, QWidget* parent)
    : output_settings_form(settings, std::move(settings_path), 1000, parent), output_(output) {
  setWindowTitle("REST settings");
  resize(706, 255);
  rest_output_enable_check = new QCheckBox("REST output enable", this);
  rest_output_group = new QGroupBox(this);
  // A plain group box takes no focus by default; this lets Return in the address field move the
  // focus here, out of the field.
  rest_output_group->setFocusPolicy(Qt::StrongFocus);
  auto* g = new QGridLayout(rest_output_group);
  g->addWidget(new QLabel("Destination server", rest_output_group), 0, 0);
  destination_server_edit = new QLineEdit(rest_output_group);
  g->addWidget(destination_server_edit, 0, 1, 1, 2);
  data_boxes.create(rest_output_group);
  // Two boxes to a row, starting at row 1: box 3 lands in row 2, column 1, and box 4 in row 3,
  // column 0.
  for (int i = 0; i < 6; ++i) g->addWidget(data_boxes.boxes[i], 1 + i / 2, i % 2);
  // Has no change handler and is not saved: on_tick() reads its state directly, and a new window
  // starts with it clear.
  show_response_from_server_check = new QCheckBox("Show response from server", rest_output_group);
  g->addWidget(show_response_from_server_check, 4, 0);
  messages_last_memo = make_memo(rest_output_group);
  g->addWidget(messages_last_memo, 1, 2, 4, 1);
  rest_cnt_label = new QLabel(this);
  rest_cnt_label->setAlignment(Qt::AlignCenter);
  rest_cnt_label->setVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rest_output_enable_check);
  layout->addWidget(rest_output_group);
  layout->addWidget(rest_cnt_label);
  layout->addWidget(bottom_panel());
  markable_ = {rest_output_enable_check, destination_server_edit};
  for (auto* b : data_boxes.boxes) markable_.push_back(b);
  fill();

  connect(rest_output_enable_check, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    // Stored before the restart, which is given no values of its own.
    settings_.rest_enabled = on;
    save();
    mark(rest_output_enable_check);
    rest_output_group->setEnabled(on);
    output_.rest_output_restart();
  });
  for (int i = 0; i < 6; ++i) {
    // i is captured by value and serves both as the box index and as the bit number, so the order
    // of the boxes must match the bits of the mask.
    connect(data_boxes.boxes[i], &QCheckBox::toggled, this, [this, i](bool on) {
      if (updating_) return;
      set_mask_bit(settings_.rest_data_mask, i, on);
      save();
      mark(data_boxes.boxes[i]);
      output_.rest_output_restart();
    });
  }
  connect(destination_server_edit, &QLineEdit::editingFinished, this, [this] { commit_destination(); });
  connect(destination_server_edit, &QLineEdit::returnPressed, this, [this] { rest_output_group->setFocus(); });
}

void Trest_form::fill() {
  updating_ = true;
  rest_output_enable_check->setChecked(settings_.rest_enabled);
  destination_server_edit->setText(QString::fromStdString(settings_.rest_server));
  data_boxes.fill(uint32_t(settings_.rest_data_mask));
  // Set explicitly because the toggled handler, which otherwise does this, is not connected yet
  // and would return on updating_ anyway.
  rest_output_group->setEnabled(settings_.rest_enabled);
  updating_ = false;
}

// updating_ is held over the restart, so a control that changes during it causes neither a save
// nor a second restart.
void Trest_form::after_creation() {
  updating_ = true;
  output_.rest_output_restart();
  updating_ = false;
}

// Reached when editing ends, which Return and the focus change after it can both signal. The
// second call finds the text already stored and returns, so one edit restarts the output once.
void Trest_form::commit_destination() {
  if (updating_) return;
  const std::string text = edit_text(destination_server_edit);
  // A path differing only in case is another address: only the host is compared loosely.
  if (same_destination_url(text, settings_.rest_server)) return;
  settings_.rest_server = text;
  save();
  output_.rest_output_restart();
  mark(destination_server_edit);
}

// The counter is refreshed only while the window is shown. The response lines depend on the check
// box alone, and the watchdog gets its call at every tick, about once a second while the timer
// runs.
void Trest_form::on_tick(bool visible) {
  if (visible) {
    rest_cnt_label->setVisible(output_.rest_sender_alive());
    rest_cnt_label->setText(QString::number(output_.rest_items_sent()));
    rest_cnt_label->setStyleSheet(output_.rest_post_failed() ? "font-weight: bold; color: white; background: red;"
                                                             : "font-weight: bold; color: white; background: green;");
  }
  if (show_response_from_server_check->isChecked()) {
    std::vector<std::string> lines;
    // On false the memo keeps its former text.
    if (output_.rest_show_response(lines)) show_lines(messages_last_memo, lines);
  }
  output_.watchdog_tick();
}

// ---- MQTT ----

Tmqtt_form::Tmqtt_form(global_params& settings, std::string settings_path, mqtt_output& output, QWidget* parent)
    : output_settings_form(settings, std::move(settings_path), 500, parent), output_(output) {
  setWindowTitle("MQTT settings");
  resize(907, 348);
  mqtt_output_enable_check = new QCheckBox("MQTT output enable", this);
  mqtt_output_group = new QGroupBox(this);
  mqtt_output_group->setFocusPolicy(Qt::StrongFocus);
  auto* g = new QGridLayout(mqtt_output_group);
  g->addWidget(new QLabel("Destination server", mqtt_output_group), 0, 0);
  destination_server_edit = new QLineEdit(mqtt_output_group);
  g->addWidget(destination_server_edit, 0, 1);
  g->addWidget(new QLabel("Port", mqtt_output_group), 1, 0);
  port_edit = new QLineEdit(mqtt_output_group);
  g->addWidget(port_edit, 1, 1);
  g->addWidget(new QLabel("Topic folder", mqtt_output_group), 2, 0);
  topic_folder_edit = new QLineEdit(mqtt_output_group);
  g->addWidget(topic_folder_edit, 2, 1);
  data_boxes.create(mqtt_output_group);
  for (int i = 0; i < 6; ++i) g->addWidget(data_boxes.boxes[i], 3 + i, 0, 1, 2);
  g->addWidget(new QLabel("Last events", mqtt_output_group), 0, 2);
  messages_last_memo = make_memo(mqtt_output_group);
  g->addWidget(messages_last_memo, 1, 2, 8, 1);
  g->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mqtt_output_enable_check);
  layout->addWidget(mqtt_output_group);
  layout->addWidget(bottom_panel());
  markable_ = {mqtt_output_enable_check, destination_server_edit, port_edit, topic_folder_edit};
  for (auto* b : data_boxes.boxes) markable_.push_back(b);
  // Must exist before fill(), which sets the port through it. Its callback is already in place by
  // then, so the updating_ test in commit_port() keeps filling from being taken for a change.
  port_wrap_ = new tintedit_wrap(port_edit, false, mqtt_output_group, s_nil, 1, 65535, settings_.mqtt_port,
                                 [this] { commit_port(); });
  port_wrap_->setParent(this);
  fill();

  connect(mqtt_output_enable_check, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    settings_.mqtt_enabled = on;
    save();
    mark(mqtt_output_enable_check);
    mqtt_output_group->setEnabled(on);
    restart();
  });
  for (int i = 0; i < 6; ++i) {
    connect(data_boxes.boxes[i], &QCheckBox::toggled, this, [this, i](bool on) {
      if (updating_) return;
      set_mask_bit(settings_.mqtt_data_mask, i, on);
      save();
      mark(data_boxes.boxes[i]);
      restart();
    });
  }
  connect(destination_server_edit, &QLineEdit::editingFinished, this, [this] { commit_broker(); });
  connect(destination_server_edit, &QLineEdit::returnPressed, this, [this] { mqtt_output_group->setFocus(); });
  connect(topic_folder_edit, &QLineEdit::editingFinished, this, [this] { commit_topic(); });
  connect(topic_folder_edit, &QLineEdit::returnPressed, this, [this] { mqtt_output_group->setFocus(); });
}

void Tmqtt_form::fill() {
  updating_ = true;
  mqtt_output_enable_check->setChecked(settings_.mqtt_enabled);
  destination_server_edit->setText(QString::fromStdString(settings_.mqtt_broker));
  topic_folder_edit->setText(QString::fromStdString(settings_.mqtt_topic_folder));
  port_wrap_->set_value(settings_.mqtt_port);
  data_boxes.fill(uint32_t(settings_.mqtt_data_mask));
  // Follows the stored switch, so the fields of a disabled output start out greyed.
  mqtt_output_group->setEnabled(settings_.mqtt_enabled);
  updating_ = false;
}

void Tmqtt_form::after_creation() {
  updating_ = true;
  output_.mqtt_output_restart();
  updating_ = false;
}

void Tmqtt_form::restart() { output_.mqtt_output_restart(); }

void Tmqtt_form::commit_broker() {
  if (updating_) return;
  const std::string text = edit_text(destination_server_edit);
  if (same_host_name(text, settings_.mqtt_broker)) return;  // host names have no case
  settings_.mqtt_broker = text;
  save();
  restart();
  mark(destination_server_edit);
}

void Tmqtt_form::commit_topic() {
  if (updating_) return;
  const std::string text = edit_text(topic_folder_edit);
  if (text == settings_.mqtt_topic_folder) return;  // topics are case-sensitive
  settings_.mqtt_topic_folder = text;
  save();
  restart();
  mark(topic_folder_edit);
}

void Tmqtt_form::commit_port() {
  // Retyping the stored port ends here, with no save and no restart.
  if (updating_ || port_wrap_->value() == settings_.mqtt_port) return;
  settings_.mqtt_port = port_wrap_->value();
  save();
  restart();
  mark(port_edit);
}

// The parameter is unnamed because visibility makes no difference here: timer_tick() is called
// every 500 ms while the timer runs, and its result decides whether the events are looked at in
// this tick.
void Tmqtt_form::on_tick(bool) {
  if (output_.timer_tick()) {
    std::vector<std::string> lines;
    // The list replaces the memo's text only when show_events() returns true; otherwise the
    // previous events stay on display.
    if (output_.client().show_events(lines)) show_lines(messages_last_memo, lines);
  }
}

}  // namespace vz
