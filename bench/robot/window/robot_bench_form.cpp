/*
 * Builds the robot test bench window and passes control both ways between its widgets and model_.
 * Clicks, Enter in the two edits and two timers call into the model, which answers through the
 * robot_bench_view methods that repaint the grids, switch controls, show notices or start the
 * next-stage timer. Result texts and colours stay in the model's rows; the grids read them while
 * painting. The window is reused: show_bench resets the rows, opens the workbook and starts
 * Timer1, and closeEvent stops the test, closes the workbook and forgets the robot.
 */
#include "bench/robot/window/robot_bench_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "app/widgets/messages_panel.h"
#include "base/settings/global_params.h"
#include "base/strings/enum_values.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "bench/labels/device_label.h"
#include "bench/run_folder.h"

namespace vz {

namespace {

constexpr int kTitleWidth = 140, kValueWidth = 200, kRowHeight = 20;
// The number of bench rows in the first grid, and the height of both grids in rows. Bench rows
// from 19 on go to the second grid.
constexpr int kGridRows = 19;
constexpr int kNextStageMs = 100, kTimer1Ms = 500;
constexpr uint32_t kOrange = 0x0158DC;

// The value column of either grid (first_row: the bench row of grid row 0): each row in its
// result's colour; the lidar row as one segment per lidar.
class robot_value_cells : public QStyledItemDelegate {
 public:
  robot_value_cells(trobot_bench& bench, int first_row, QObject* parent)
      : QStyledItemDelegate(parent), bench_(bench), first_row_(first_row) {}
  // Column 0 is painted by Qt from its table item. Column 1 ignores its item, which stays empty,
  // and takes text and colour straight from the bench, so a repaint is enough to show a new
  // result.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() != 1) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    // The second grid has first_row_ 19, so its grid row 3 shows bench row 22. An index outside
    // the bench rows paints nothing.
    const int32_t row = index.row() + first_row_;
    if (row < 0 || row >= kRobotResultRows) return;
    const robot_result_row& r = bench_.rows[size_t(row)];
    const QRect cell = option.rect;
    // Text that begins with "01" is taken as the list of lidars and drawn in segments. Any other
    // text in this row is drawn as one plain cell, like the other rows.
    if (row == rb_lidars && r.text.size() > 1 && r.text.rfind("01", 0) == 0) {
      paint_lidars(p, cell, r.text);
      return;
    }
    p->fillRect(cell, to_qcolor(r.colour));
    p->setPen(text_colour(r.colour));
    p->drawText(cell.adjusted(2, 2, -2, 0), Qt::AlignTop | Qt::AlignLeft, QString::fromStdString(r.text));
  }

 private:
  // White is readable on the red and green fills; the remaining colours, orange and yellow
  // included, get black text.
  static QColor text_colour(uint32_t c) { return c == kResultRed || c == kResultGreen ? Qt::white : Qt::black; }
  // Splits the lidar text into two-character numbers, each with an optional status letter and an
  // optional space after it. "01 02r 03o" gives 01 green, 02 red and 03 orange, drawn as three
  // equal segments.
  static void paint_lidars(QPainter* p, const QRect& cell, const std::string& text) {
    struct entry {
      std::string number;
      uint32_t colour;
    };
    std::vector<entry> entries;
    size_t i = 0;
    // Needs two characters for a number, so a single leftover character at the end is ignored. At
    // most 15 entries are drawn; text past them is dropped.
    while (i + 2 <= text.size() && entries.size() < 15) {
      entry e{text.substr(i, 2), kResultGreen};
      i += 2;
      // A character directly after the number is its status: o orange, r red, y yellow, anything
      // else green. It is consumed even when it is not one of these letters, otherwise it would
      // become the first character of the next number.
      if (i < text.size() && text[i] != ' ') {
        const char letter = text[i];
        e.colour = letter == 'o' ? kOrange : letter == 'r' ? kResultRed : letter == 'y' ? kResultYellow : kResultGreen;
        ++i;
      }
      if (i < text.size() && text[i] == ' ') ++i;
      entries.push_back(e);
    }
    p->fillRect(cell, Qt::white);
    // Guards the division below against a count of zero.
    if (entries.empty()) return;
    // Integer division: a cell 200 wide with 3 entries gives segments of 66, and the 2 pixels left
    // at the right keep the white fill.
    const int width = cell.width() / int(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
      const QRect segment(cell.left() + int(k) * width, cell.top(), width, cell.height());
      p->fillRect(segment, to_qcolor(entries[k].colour));
      p->setPen(text_colour(entries[k].colour));
      p->drawText(segment, Qt::AlignCenter, QString::fromStdString(entries[k].number));
    }
  }
  // Not owned. The bench must exist whenever a grid paints, which holds here because it is a
  // member of the form that owns the grids.
  trobot_bench& bench_;
  int first_row_;
};

// Makes one of the two grids, with titles as fixed items and values left to the delegate.
// first_row shifts both the titles and the delegate, so the two columns stay on the same bench
// row.
QTableWidget* make_grid(QWidget* parent, const char* name, int rows, int first_row, trobot_bench& bench) {
  auto* g = new QTableWidget(rows, 2, parent);
  g->setObjectName(name);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setColumnWidth(0, kTitleWidth);
  g->setColumnWidth(1, kValueWidth);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::NoSelection);
  // setItemDelegate does not take ownership; having the grid as parent is what deletes the
  // delegate with it.
  g->setItemDelegate(new robot_value_cells(bench, first_row, g));
  for (int r = 0; r < rows; ++r) {
    g->setRowHeight(r, kRowHeight);
    g->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(robot_result_title(r + first_row))));
    g->setItem(r, 1, new QTableWidgetItem);
  }
  // The height is that of kGridRows rows whatever rows is, so the two grids line up side by side:
  // 19 * 20 + 4 = 384 pixels high, 344 wide.
  g->setFixedSize(kTitleWidth + kValueWidth + 4, kGridRows * kRowHeight + 4);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return g;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  return form_button(parent, name, QString::fromUtf8(caption));
}

}  // namespace

// model_ receives the form as its view before any widget is created, so the model's constructor
// must not call view methods that touch widgets: their pointers are still null then.
Tdevices_db_robot_form::Tdevices_db_robot_form(trb_excel_devices_db* results, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), results_(results), model_(*this, results) {
  setObjectName("Tdevices_db_robot_form");
  bind_caption(this, s_dmt_robots_caption);

  factory_edit = new QLineEdit(QString::fromStdString(model_.factory), this);
  factory_edit->setObjectName("factory_edit");
  // The filter turns Enter into the commit of the typed factory. Text typed without Enter stays in
  // the edit and does not reach the model.
  factory_edit->installEventFilter(this);
  radio_band_combo = new QComboBox(this);
  radio_band_combo->setObjectName("radio_band_combo");
  // The wrapper below gets a raw pointer to these values. The form owns them and declares them
  // before band_wrap_, so they are destroyed after it.
  band_values_ = std::make_unique<tenumsvals>(std::vector<std::string>{"433 MHz", "915 MHz"});
  // The callback reads band_wrap_, which is still null until make_unique returns, so it must not
  // fire while the wrapper is being constructed. The index follows the order of the values above:
  // 0 is 433 MHz, 1 is 915 MHz.
  band_wrap_ = std::make_unique<tenumcombo_wrap>(radio_band_combo, combo_style::drop_down_list, nullptr,
                                                 band_values_.get(), model_.band_index, false,
                                                 [this] { model_.band_changed(band_wrap_->get_index()); });
  tests_folder_edit = new QLineEdit(QString::fromStdString(gparams().test_folder), this);
  tests_folder_edit->setObjectName("tests_folder_edit");
  tests_folder_edit->setAlignment(Qt::AlignRight);
  tests_folder_edit->installEventFilter(this);

  test_grid1 = make_grid(this, "test_grid1", kGridRows, 0, model_);
  test_grid2 = make_grid(this, "test_grid2", kRobotResultRows - kGridRows, kGridRows, model_);

  notify_label = new QLabel(this);
  notify_label->setObjectName("notify_label");
  QFont bold = notify_label->font();
  bold.setBold(true);
  notify_label->setFont(bold);
  notify_label->setAlignment(Qt::AlignCenter);
  notify_label->setWordWrap(true);
  test_not_finished_label = new QLabel(QStringLiteral("  Test not finished  "), this);
  test_not_finished_label->setObjectName("test_not_finished_label");
  test_not_finished_label->setStyleSheet("color: white; background: red;");

  start_all_button = form_button(this, "start_all_button", s_dmt_start_all_test);
  start_remained_button = form_button(this, "start_remained_button", s_dmt_start_remained_test);
  stop_test_button = form_button(this, "stop_test_button", s_dmt_stop_test);
  print_label_button = form_button(this, "print_label_button", s_dmt_print_label);
  close_button = form_button(this, "close_button", s_gen_close_h);
  imu_test_button = button(this, "imu_test_button", "IMU test");
  omni_left_test_button = button(this, "omni_left_test_button", "Omni left");
  omni_right_test_button = button(this, "omni_right_test_button", "Omni right");
  motors_test_button = button(this, "motors_test_button", "Motors test");
  sonar_left_test_button = button(this, "sonar_left_test_button", "Sonar left");
  sonar_right_test_button = button(this, "sonar_right_test_button", "Sonar right");
  speaker_left_button = button(this, "speaker_left_button", "Speaker left");
  speaker_right_button = button(this, "speaker_right_button", "Speaker right");
  buzzer_button = button(this, "buzzer_button", "Buzzer");
  lidars_test_button = button(this, "lidars_test_button", "LIDARs test");
  camera_hdmi_button = button(this, "camera_hdmi_button", "Camera + HDMI");
  wifi_test_button2 = button(this, "wifi_test_button2", "Wi-Fi RSSI test");
  // Off until the robot's identity has been filled in; controls_changed then enables it.
  wifi_test_button2->setEnabled(false);
  min_wifi_rssi_edit = new QLineEdit(this);
  min_wifi_rssi_edit->setObjectName("min_wifi_rssi_edit");
  min_wifi_rssi_edit->setFixedWidth(50);
  min_rssi_wrap_ = std::make_unique<tintedit_wrap>(min_wifi_rssi_edit, false, nullptr, s_rp_num, -100, 0,
                                                   model_.min_wifi_rssi,
                                                   [this] { model_.min_wifi_rssi_changed(min_rssi_wrap_->value()); });
  auto* min_rssi_label = new QLabel(QStringLiteral("Min. WiFi RSSI"), this);
  min_rssi_label->setObjectName("min_wifi_rssi_label");
  setup_printer_check = new QCheckBox(QStringLiteral("setup printer before print"), this);
  setup_printer_check->setObjectName("setup_printer_check");
  setup_printer_check->setChecked(true);
  manual_imu_check = new QCheckBox(QStringLiteral("Show IMU"), this);
  manual_imu_check->setObjectName("manual_imu_check");

  // The question, both answers and the count are children of this panel, so showing or hiding it
  // switches them together.
  camera_test_panel = new QWidget(this);
  camera_test_panel->setObjectName("camera_test_panel");
  auto* question = new QLabel(QStringLiteral("Please wait for few seconds. An image from camera should appear on HDMI "
                                             "display. Do you see an image?"),
                              camera_test_panel);
  question->setObjectName("Label2");
  question->setWordWrap(true);
  question->setStyleSheet("background: #00FF00;");
  camera_yes = button(camera_test_panel, "camera_yes", "Yes");
  camera_no = button(camera_test_panel, "camera_no", "NO");
  camera_count_label = new QLabel(camera_test_panel);
  camera_count_label->setObjectName("camera_count_label");
  QFont count_font = camera_count_label->font();
  count_font.setBold(true);
  count_font.setPixelSize(19);
  camera_count_label->setFont(count_font);
  camera_count_label->setAlignment(Qt::AlignCenter);
  auto* camera_layout = new QVBoxLayout(camera_test_panel);
  camera_layout->addWidget(question);
  auto* answers = new QHBoxLayout;
  answers->addWidget(camera_yes);
  answers->addWidget(camera_count_label);
  answers->addWidget(camera_no);
  camera_layout->addLayout(answers);
  // An explicit hide keeps the panel hidden when the form itself is shown; without it, Qt would
  // show it along with the other children.
  camera_test_panel->hide();

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setPlaceholderText(QStringLiteral("accel, mg"));
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  Memo2->setPlaceholderText(QStringLiteral("gyro, dps"));
  // Matches the unticked manual_imu_check. The check box sends toggled on a change, not for its
  // initial state, so the starting visibility has to be set here.
  Memo1->hide();
  Memo2->hide();

  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(QStringLiteral("Factory"), this));
  options->addWidget(factory_edit);
  options->addWidget(radio_band_combo);
  options->addWidget(tests_folder_edit, 1);
  auto* grids = new QHBoxLayout;
  grids->addWidget(test_grid1);
  grids->addWidget(test_grid2);
  auto* tests = new QGridLayout;
  // The buttons fill two columns in this order: button k goes to row k / 2, column k % 2, so the
  // buzzer (k = 8) lands in row 4, column 0. After the twelve buttons k is 12, which puts the RSSI
  // label and edit in row 6. An odd number of buttons would make the label share a cell with the
  // last one.
  const QPushButton* const order[] = {imu_test_button,        omni_left_test_button, omni_right_test_button,
                                      motors_test_button,     sonar_left_test_button, sonar_right_test_button,
                                      speaker_left_button,    speaker_right_button,   buzzer_button,
                                      lidars_test_button,     camera_hdmi_button,     wifi_test_button2};
  int k = 0;
  for (const QPushButton* b : order) {
    tests->addWidget(const_cast<QPushButton*>(b), k / 2, k % 2);
    ++k;
  }
  tests->addWidget(min_rssi_label, k / 2, 0);
  tests->addWidget(min_wifi_rssi_edit, k / 2, 1);
  auto* side = new QVBoxLayout;
  side->addLayout(tests);
  side->addWidget(manual_imu_check);
  auto* memos = new QHBoxLayout;
  memos->addWidget(Memo1);
  memos->addWidget(Memo2);
  side->addLayout(memos);
  side->addStretch(1);
  side->addWidget(test_not_finished_label);
  side->addWidget(setup_printer_check);
  side->addWidget(print_label_button);
  auto* middle = new QHBoxLayout;
  middle->addLayout(grids);
  middle->addLayout(side);
  auto* bottom = new QHBoxLayout;
  for (QPushButton* b : {start_all_button, start_remained_button, stop_test_button}) bottom->addWidget(b);
  bottom->addStretch(1);
  bottom->addWidget(close_button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(options);
  layout->addLayout(middle);
  layout->addWidget(camera_test_panel);
  layout->addWidget(notify_label);
  layout->addLayout(bottom);

  connect(start_all_button, &QPushButton::clicked, this, [this] { model_.start_all(); });
  connect(start_remained_button, &QPushButton::clicked, this, [this] { model_.start_incomplete(); });
  connect(stop_test_button, &QPushButton::clicked, this, [this] { model_.stop_test(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  connect(print_label_button, &QPushButton::clicked, this, [this] { print_label_buttonClick(); });
  connect(camera_yes, &QPushButton::clicked, this, [this] { model_.camera_answer(true); });
  connect(camera_no, &QPushButton::clicked, this, [this] { model_.camera_answer(false); });
  connect(manual_imu_check, &QCheckBox::toggled, this, [this](bool on) {
    Memo1->setVisible(on);
    Memo2->setVisible(on);
  });
  // Ties each button to the bench row that run_row starts from. The motors button stands for its
  // test through the left motor's row.
  const std::pair<QPushButton*, int32_t> test_buttons[] = {
      {imu_test_button, rb_imu},           {omni_left_test_button, rb_omni_left},
      {omni_right_test_button, rb_omni_right}, {motors_test_button, rb_motor_left},
      {sonar_left_test_button, rb_sonar_left}, {sonar_right_test_button, rb_sonar_right},
      {speaker_left_button, rb_speaker_left},  {speaker_right_button, rb_speaker_right},
      {buzzer_button, rb_buzzer},              {lidars_test_button, rb_lidars},
      {camera_hdmi_button, rb_camera},         {wifi_test_button2, rb_wifi}};
  for (const auto& [b, row] : test_buttons)
    connect(b, &QPushButton::clicked, this, [this, r = row] { model_.run_row(r); });

  timer_next_stage = new QTimer(this);
  timer_next_stage->setObjectName("timer_next_stage");
  timer_next_stage->setInterval(kNextStageMs);
  // One tick per start: the model asks for each following stage with start_next_stage_timer.
  timer_next_stage->setSingleShot(true);
  connect(timer_next_stage, &QTimer::timeout, this, [this] { timer_next_stageTimer(); });
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimer1Ms);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // Ticks from construction on, before the window is first shown, so the model's timer1 must cope
  // with a hidden window.
  Timer1->start();
  // Sets the initial enabled states. It has to come last because it uses the buttons, the edits
  // and band_wrap_.
  controls_changed();
}

// Defined here, where the wrapper types are complete; the header only forward-declares them, and
// unique_ptr needs the full type to delete its object.
Tdevices_db_robot_form::~Tdevices_db_robot_form() = default;

// Can be called again while the window is open: the rows are reset and a running test is stopped,
// but an open workbook is not started a second time.
void Tdevices_db_robot_form::show_bench() {
  // The size is fitted to the contents on the first showing alone, so a size the user set later is
  // kept.
  if (!placed_) {
    placed_ = true;
    adjustSize();
  }
  show();
  raise();
  model_.reset_rows();
  model_.set_test_mode(robot_mode_change::stop);
  const std::string starting = ml_string(s_dmt_starting_excel);
  show_notice(starting, kResultGreen);
  // Paints at once instead of waiting for the event loop, so the starting notice is on screen
  // before start() keeps the thread busy.
  repaint();
  if (results_ && !results_->is_open()) results_->start();
  // A workbook that could not be opened leaves its notice.
  if (notify_label->text() == QString::fromStdString(starting)) show_notice({}, 0);
  model_.refresh_device_row(false);
  // closeEvent stopped this timer, so a reopened window needs it started again.
  Timer1->start();
}

void Tdevices_db_robot_form::show_notice(const std::string& text, uint32_t colour) {
  notify_label->setText(QString::fromStdString(text));
  notify_label->setStyleSheet(QStringLiteral("color: %1;").arg(to_qcolor(colour).name()));
}

// Cells are painted on the grids' viewports, so those are what must be updated; update() on the
// table itself would not redraw them. Print permission is worked out again because the results may
// have changed it.
void Tdevices_db_robot_form::rows_changed() {
  test_grid1->viewport()->update();
  test_grid2->viewport()->update();
  update_print_permission();
}

// Derives the enabled states from the model. Starting needs an idle bench and a present robot with
// a known model (not 0); the factory and the band are locked while a test runs.
void Tdevices_db_robot_form::controls_changed() {
  const trobot_bench& m = model_;
  const bool running = m.test_mode == kRobotRunning;
  const bool known = m.robot_present && m.model != 0;
  start_all_button->setEnabled(!running && known);
  start_remained_button->setEnabled(!running && known);
  stop_test_button->setEnabled(running);
  factory_edit->setEnabled(!running);
  radio_band_combo->setEnabled(m.band_changeable && !running);
  if (band_wrap_->get_index() != m.band_index) band_wrap_->set_index(m.band_index);
  // Works in one direction: once an identity has been filled in, these controls are enabled, and
  // this method does not disable them when identity_filled goes back to false.
  if (m.identity_filled) {
    wifi_test_button2->setEnabled(true);
    min_wifi_rssi_edit->setEnabled(true);
    omni_left_test_button->setEnabled(true);
  }
  update_print_permission();
}

void Tdevices_db_robot_form::settings_changed() {
  const QString factory = QString::fromStdString(model_.factory);
  // setText moves the cursor to the end, so the edit is left alone when it already shows the
  // model's value. When it differs, typed text that was not entered is replaced.
  if (factory_edit->text() != factory) factory_edit->setText(factory);
  if (band_wrap_->get_index() != model_.band_index) band_wrap_->set_index(model_.band_index);
}

// Calling this while the timer is pending restarts the full 100 ms, so two requests close together
// give one tick.
void Tdevices_db_robot_form::start_next_stage_timer() { timer_next_stage->start(); }

void Tdevices_db_robot_form::show_camera_panel(bool on) { camera_test_panel->setVisible(on); }

// isVisible is also false while the form itself is hidden, even if the panel was switched on.
bool Tdevices_db_robot_form::camera_panel_shown() { return camera_test_panel->isVisible(); }

void Tdevices_db_robot_form::show_camera_count(const std::string& text) {
  camera_count_label->setText(QString::fromStdString(text));
}

// Replaces the samples of the previous run. The memos are filled even while hidden, so ticking
// "Show IMU" later shows the last run.
void Tdevices_db_robot_form::show_imu_samples(const std::vector<std::string>& accel,
                                              const std::vector<std::string>& gyro) {
  const auto fill = [](QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    memo->clear();
    for (const std::string& l : lines) memo->appendPlainText(QString::fromStdString(l));
  };
  fill(Memo1, accel);
  fill(Memo2, gyro);
}

void Tdevices_db_robot_form::update_print_permission() {
  // The model is not asked when no robot is present; printing is then refused outright.
  const bool allowed = model_.robot_present && model_.update_print_permission();
  test_not_finished_label->setVisible(!allowed);
  print_label_button->setEnabled(allowed);
}

void Tdevices_db_robot_form::print_label_buttonClick() {
  // Checked again at the click, since the button's state dates from the last update and this
  // method can also be called directly.
  update_print_permission();
  if (!print_label_button->isEnabled()) return;
  // Refusing the printer dialog cancels the print. With the box unticked the label goes straight
  // to label_printer().
  if (setup_printer_check->isChecked() && !confirm_label_printer(this)) return;
  print_device_label(model_.label(), label_printer());
}

// The clean-up is in closeEvent, which close() triggers. A call while the window is hidden shows
// it first.
void Tdevices_db_robot_form::close_buttonClick() {
  if (!isVisible()) show();
  close();
}

void Tdevices_db_robot_form::Timer1Timer() { model_.timer1(); }

void Tdevices_db_robot_form::timer_next_stageTimer() {
  // Must come before the call to the model: the model may start the timer again for the next
  // stage, and stopping it afterwards would cancel that.
  timer_next_stage->stop();
  model_.timer_next_stage();
}

// Runs on Enter in the folder edit. A refused name gives a red notice and restores the stored
// folder, and the early return leaves the focus in the edit for another try. A changed name is
// passed on to the workbook; changed and unchanged both move the focus to the grid.
void Tdevices_db_robot_form::tests_folder_entered() {
  switch (enter_tests_folder_name(tests_folder_edit->text().trimmed().toStdString())) {
    case tests_folder_entry::refused:
      model_.notify(ml_string(s_dmt_tests_folder_refused), kResultRed);
      tests_folder_edit->setText(QString::fromStdString(gparams().test_folder));
      return;
    case tests_folder_entry::changed:
      if (results_) results_->tests_folder_changed();
      break;
    case tests_folder_entry::unchanged: break;
  }
  test_grid1->setFocus();
}

// The test is stopped while the workbook is still open, and Timer1 stops so the model is not
// ticked for a closed window. Clearing the robot and its identity (255 is also the default address
// in robot_facts) keeps the next opening from starting with the old robot. The form is hidden, not
// deleted, and can be shown again.
void Tdevices_db_robot_form::closeEvent(QCloseEvent* event) {
  model_.set_test_mode(robot_mode_change::stop);
  if (results_) results_->close();
  Timer1->stop();
  model_.robot_present = false;
  model_.identity_text.clear();
  model_.identity_address = 255;
  event->accept();
}

// Handles Return and keypad Enter in the two edits that installed this filter. Returning true
// consumes the key, so neither the edit nor its parent sees it; other keys and events pass through
// unchanged.
bool Tdevices_db_robot_form::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == factory_edit) {
        model_.factory_entered(factory_edit->text().trimmed().toStdString());
        // Takes the focus out of the edit, which marks the entry as finished.
        test_grid1->setFocus();
        return true;
      }
      if (watched == tests_folder_edit) {
        tests_folder_entered();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vz
