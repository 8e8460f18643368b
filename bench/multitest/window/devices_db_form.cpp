/*
 * Puts a window over the bench model: clicks, edits and timer ticks go into model_, and the form's
 * refresh methods read the model again to redraw. The grid items hold only the titles; the value
 * column is painted straight from the model's rows, so a changed row needs a repaint and no
 * copying. show_bench opens the results store and starts Timer1, and closeEvent undoes both, so
 * the form can be closed and shown again. Enter keys and mouse presses on the grid are caught in
 * eventFilter, because they need the cell position or must commit an edit.
 */
#include "bench/multitest/window/devices_db_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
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
#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "base/strings/enum_values.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "bench/run_folder.h"
#include "bench/labels/device_label.h"

namespace vz {

namespace {

constexpr int kTitleWidth = 140, kValueWidth = 200, kRowHeight = 20;
// The first is the pause before a single next-stage step, the second the period of the repeating
// timer that calls the model twice a second.
constexpr int kNextStageMs = 100, kTimer1Ms = 500;


// The value column: each row in its result's colour; the frequency row of the devices
// that choose a frequency shows the choice above the result.
class value_cells : public QStyledItemDelegate {
 public:
  // The bench is kept by reference, so each paint shows its rows as they are at that moment.
  value_cells(tdevices_bench& bench, QObject* parent) : QStyledItemDelegate(parent), bench_(bench) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() != 1) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    const int32_t row = index.row();
    if (row < 0 || row >= kBenchRows) return;
    const bench_row_value& r = bench_.rows[size_t(row)];
    QRect cell = option.rect;
    // The split cell gives its upper half to the selector's text and leaves the lower half for the
    // result painted below. QRect::bottom() is inclusive, so in a cell 40 high starting at 0 the
    // upper half ends at 19 and the lower one starts at 20.
    if (row == row_frequency && bench_.frequency_row_split()) {
      QRect upper = cell;
      upper.setHeight(cell.height() / 2);
      p->fillRect(upper, Qt::white);
      p->setPen(Qt::black);
      p->drawText(upper.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                  QString::fromStdString(bench_.selector.current_text()));
      cell.setTop(upper.bottom() + 1);
    }
    // A row that does not apply gets the button colour whatever colour it carries. A frequency
    // loaded into such a row therefore still shows its text, in black on that background.
    const QColor background = r.state == kRowNotApplicable ? option.palette.color(QPalette::Button) : to_qcolor(r.colour);
    p->fillRect(cell, background);
    const bool light_text = r.colour == kBenchRed || r.colour == kBenchGreen;
    p->setPen(light_text && r.state != kRowNotApplicable ? Qt::white : Qt::black);
    p->drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(r.text));
  }

 private:
  tdevices_bench& bench_;
};

QCheckBox* check_box(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

}  // namespace

// Builds the widgets first, then the layouts, then the signal connections, and refreshes last.
// Values given to the check boxes before the connections are made do not reach the model, and the
// refresh calls at the end need the grid items and buttons to exist.
Tdevices_db_form::Tdevices_db_form(devices_bench_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), model_(devices, *this) {
  setObjectName("Tdevices_db_form");
  bind_caption(this, s_dmt_caption);

  factory_edit = new QLineEdit(QString::fromStdString(model_.options.factory), this);
  factory_edit->setObjectName("factory_edit");
  // The filter is what commits this edit: the text reaches the model on Enter, and nothing here
  // listens to single changes.
  factory_edit->installEventFilter(this);
  radio_band_combo = new QComboBox(this);
  radio_band_combo->setObjectName("radio_band_combo");
  band_values_ = std::make_unique<tenumsvals>(std::vector<std::string>{"433 MHz", "915 MHz"});
  // The guard lets only the operator's choice through to band_changed; show_band raises
  // showing_band_ while it moves the combo itself.
  band_wrap_ = std::make_unique<tenumcombo_wrap>(radio_band_combo, combo_style::drop_down_list, nullptr,
                                                 band_values_.get(), model_.options.band_index, false,
                                                 [this] {
                                                   if (!showing_band_) model_.band_changed(band_wrap_->get_index());
                                                 });
  tests_folder_edit = new QLineEdit(QString::fromStdString(gparams().test_folder), this);
  tests_folder_edit->setObjectName("tests_folder_edit");
  tests_folder_edit->setAlignment(Qt::AlignRight);
  tests_folder_edit->installEventFilter(this);
  omni_checkbox = check_box(this, "omni_checkbox", "Omni");
  outdoor_checkbox = check_box(this, "outdoor_checkbox", "Outdoor");
  skip_self_test_check = check_box(this, "skip_self_test_check", "Skip self oscill");
  metal_check = check_box(this, "metal_check", "Metal sensors");
  rx1_checkbox = check_box(this, "rx1_checkbox", "RX1");
  setup_printer_check = check_box(this, "setup_printer_check", "setup printer before print");
  setup_printer_check->setChecked(true);
  manual_beacon_name = new QLineEdit(QString::fromStdString(model_.options.manual_name), this);
  manual_beacon_name->setObjectName("manual_beacon_name");
  manual_beacon_name->installEventFilter(this);
  manual_imu_check = check_box(this, "manual_imu_check", "IMU");
  // Ticked before toggled is connected further down, so this first tick is not written into the
  // model's options.
  manual_imu_check->setChecked(true);
  manual_us_freq_check = check_box(this, "manual_us_freq_check", "US frequency");

  test_grid = new QTableWidget(kBenchRows, 2, this);
  test_grid->setObjectName("test_grid");
  test_grid->horizontalHeader()->hide();
  test_grid->verticalHeader()->hide();
  test_grid->setColumnWidth(0, kTitleWidth);
  test_grid->setColumnWidth(1, kValueWidth);
  test_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  test_grid->setSelectionMode(QAbstractItemView::NoSelection);
  test_grid->setFocusPolicy(Qt::StrongFocus);
  // setItemDelegate does not take ownership; the grid given as parent is what frees the delegate.
  test_grid->setItemDelegate(new value_cells(model_, test_grid));
  for (int r = 0; r < kBenchRows; ++r) {
    // Double height leaves room for the two halves that value_cells paints in the frequency row.
    test_grid->setRowHeight(r, r == row_frequency ? 2 * kRowHeight : kRowHeight);
    // refresh_titles uses item(r, 0) without a null check, so each row must have its title item
    // before the first refresh.
    test_grid->setItem(r, 0, new QTableWidgetItem);
    test_grid->setItem(r, 1, new QTableWidgetItem);
  }
  // The one extra row height pays for the double frequency row. Ten rows would need 9 * 20 + 40 =
  // 220, the same as 11 * 20. With both scroll bars off, a grid too small for its rows would leave
  // some out of sight.
  test_grid->setFixedSize(kTitleWidth + kValueWidth + 4, (kBenchRows + 1) * kRowHeight + 4);
  test_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  test_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse events of a table arrive at its viewport, so a filter on the table itself would miss the
  // presses.
  test_grid->viewport()->installEventFilter(this);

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
  self_calibration_button = form_button(this, "self_calibration_button", QStringLiteral("Self calibration"));
  self_oscilloscope_button = form_button(this, "self_oscilloscope_button", QStringLiteral("Self oscilloscope"));
  oscilloscope_button = form_button(this, "oscilloscope_button", QStringLiteral("Oscilloscope"));
  n_channel_oscill_button = form_button(this, "n_channel_oscill_button", QStringLiteral("N-channel oscilloscope"));
  rssi_test_button = form_button(this, "rssi_test_button", QStringLiteral("RSSI test"));
  wifi_test_button2 = form_button(this, "wifi_test_button2", QStringLiteral("Wi-Fi RSSI test"));
  rs485_test_button1 = form_button(this, "rs485_test_button1", QStringLiteral("RS485 test"));
  uart_test_button = form_button(this, "uart_test_button", QStringLiteral("UART test"));
  min_wifi_rssi_edit = new QLineEdit(this);
  min_wifi_rssi_edit->setObjectName("min_wifi_rssi_edit");
  min_wifi_rssi_edit->setFixedWidth(50);
  // -100 and 0 are the bounds given to the wrapper, and the start value comes from the model.
  // Later changes go back through min_wifi_rssi_changed.
  min_rssi_wrap_ = std::make_unique<tintedit_wrap>(min_wifi_rssi_edit, false, nullptr, s_rp_num, -100, 0,
                                                   model_.options.min_wifi_rssi,
                                                   [this] { model_.min_wifi_rssi_changed(min_rssi_wrap_->value()); });

  PopupMenu_grid = new QMenu(this);
  PopupMenu_grid->setObjectName("PopupMenu_grid");
  QAction* exec = PopupMenu_grid->addAction(QStringLiteral("Execute test"));
  exec->setObjectName("test_exec_item");
  // The menu entry carries no row of its own; it runs the one grid_pressed left in popup_row.
  connect(exec, &QAction::triggered, this, [this] { test_exec_itemClick(); });

  auto* options = new QGridLayout;
  options->addWidget(new QLabel(QStringLiteral("Factory"), this), 0, 0);
  options->addWidget(factory_edit, 0, 1);
  options->addWidget(radio_band_combo, 0, 2);
  options->addWidget(tests_folder_edit, 1, 0, 1, 3);
  options->addWidget(omni_checkbox, 2, 0);
  options->addWidget(outdoor_checkbox, 2, 1);
  options->addWidget(skip_self_test_check, 2, 2);
  options->addWidget(metal_check, 3, 0);
  options->addWidget(rx1_checkbox, 3, 1);
  options->addWidget(manual_beacon_name, 4, 0);
  options->addWidget(manual_imu_check, 4, 1);
  options->addWidget(manual_us_freq_check, 4, 2);

  auto* stages = new QVBoxLayout;
  for (QPushButton* b : {self_calibration_button, self_oscilloscope_button, oscilloscope_button,
                         n_channel_oscill_button, rssi_test_button})
    stages->addWidget(b);
  auto* wifi = new QHBoxLayout;
  wifi->addWidget(wifi_test_button2, 1);
  wifi->addWidget(min_wifi_rssi_edit);
  stages->addLayout(wifi);
  stages->addWidget(rs485_test_button1);
  stages->addWidget(uart_test_button);
  stages->addStretch(1);
  stages->addWidget(test_not_finished_label);
  stages->addWidget(setup_printer_check);
  stages->addWidget(print_label_button);

  auto* left = new QVBoxLayout;
  left->addLayout(options);
  left->addWidget(test_grid);
  auto* middle = new QHBoxLayout;
  middle->addLayout(left);
  middle->addLayout(stages);
  auto* bottom = new QHBoxLayout;
  for (QPushButton* b : {start_all_button, start_remained_button, stop_test_button}) bottom->addWidget(b);
  bottom->addStretch(1);
  bottom->addWidget(close_button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(middle);
  layout->addWidget(notify_label);
  layout->addLayout(bottom);

  connect(start_all_button, &QPushButton::clicked, this, [this] { model_.start_all(); });
  connect(start_remained_button, &QPushButton::clicked, this, [this] { model_.start_incomplete(); });
  connect(stop_test_button, &QPushButton::clicked, this, [this] { model_.stop_test(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  connect(print_label_button, &QPushButton::clicked, this, [this] { print_label_buttonClick(); });
  connect(manual_imu_check, &QCheckBox::toggled, this, [this](bool on) { model_.options.manual_imu = on; });
  connect(manual_us_freq_check, &QCheckBox::toggled, this, [this](bool on) { model_.options.manual_us_freq = on; });
  // Ties each stage button to the grid row it runs. A new stage button needs an entry here, the
  // array size raised, and its enabling rule in controls_changed.
  const std::array<std::pair<QPushButton*, int32_t>, 8> stage_buttons{
      {{self_calibration_button, row_selfcal},
       {self_oscilloscope_button, row_selftest},
       {oscilloscope_button, row_oscilloscope},
       {n_channel_oscill_button, row_nchannel},
       {rssi_test_button, row_rssi},
       {wifi_test_button2, row_wifi},
       {rs485_test_button1, row_rs485},
       {uart_test_button, row_uart}}};
  // The row is copied into the lambda under a new name: the click comes long after the loop, and a
  // structured binding cannot be captured by its plain name before C++20.
  for (const auto& [button, row] : stage_buttons)
    connect(button, &QPushButton::clicked, this, [this, r = row] { model_.run_row(r); });
  // Omni changes the wording of titles, so only those are rewritten here, while the outdoor and
  // metal boxes have the model fill the grid again.
  connect(omni_checkbox, &QCheckBox::toggled, this, [this](bool on) {
    model_.options.omni = on;
    refresh_titles();
  });
  connect(outdoor_checkbox, &QCheckBox::toggled, this, [this](bool on) {
    model_.options.outdoor = on;
    model_.fill_grid();
  });
  connect(metal_check, &QCheckBox::toggled, this, [this](bool on) {
    model_.options.metal = on;
    model_.fill_grid();
  });
  connect(skip_self_test_check, &QCheckBox::toggled, this, [this](bool on) { model_.skip_self_test_changed(on); });
  connect(rx1_checkbox, &QCheckBox::toggled, this, [this](bool on) {
    model_.options.rx1 = on;
    devices_bench_links().windows->oscilloscope_setup_again();
  });

  timer_next_stage = new QTimer(this);
  timer_next_stage->setObjectName("timer_next_stage");
  timer_next_stage->setInterval(kNextStageMs);
  // Single shot, so one start gives one step; a further stage needs another call of
  // start_next_stage_timer.
  timer_next_stage->setSingleShot(true);
  connect(timer_next_stage, &QTimer::timeout, this, [this] { timer_next_stageTimer(); });
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimer1Ms);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();

  // Registers the form for changes of the interface mode. The destructor must clear the slot, or a
  // later mode change would reach a form that is gone.
  set_mode_refresh_hook(mode_refresh_slot::test_database, this);
  refresh_for_mode();
  refresh_titles();
  controls_changed();
}

// Empties the hook slot while the form still exists, so no mode change can call into it
// afterwards.
Tdevices_db_form::~Tdevices_db_form() { set_mode_refresh_hook(mode_refresh_slot::test_database, nullptr); }

void Tdevices_db_form::show_bench() {
  // A cast to the profile's class also matches classes derived from it. The box is only ever
  // ticked here: another profile leaves the operator's choice alone. If the tick is new, the
  // toggled handler updates the model and the titles.
  if (dynamic_cast<const tvodudoduz_profile_chiness_gravik_rx_with_omni_test*>(&current_profile()))
    omni_checkbox->setChecked(true);
  // The size is fitted on the first showing only, so a size the operator gave the window survives
  // closing and showing it again.
  if (!placed_) {
    placed_ = true;
    adjustSize();
  }
  show();
  raise();
  // Idle is set before the results are opened, so each showing starts with no test running.
  model_.set_test_mode(kBenchIdle);
  const QString starting = QString::fromStdString(ml_string(s_dmt_starting_excel));
  show_notice(starting.toStdString(), kBenchGreen);
  // repaint() draws at once, where update() would wait for the event loop. The starting notice is
  // thus on screen while open() holds the thread.
  repaint();
  devices_bench_links().results->open();
  // A workbook that could not be opened leaves its notice.
  if (notify_label->text() == starting) show_notice({}, 0);
  model_.refresh_device_row(false);
  // Needed after a close, which stops this timer. On the first showing it is already running and
  // start() just begins its interval again.
  Timer1->start();
}

// Replaces both text and colour, so the latest notice wins. An empty text clears the label.
void Tdevices_db_form::show_notice(const std::string& text, color_t colour) {
  notify_label->setText(QString::fromStdString(text));
  const QColor c = to_qcolor(colour);
  notify_label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
}

// Permission to print is worked out again with each repaint of the values, since a changed row may
// be the one that finishes or spoils the test.
void Tdevices_db_form::rows_changed() {
  test_grid->viewport()->update();
  refresh_print_permission();
}

// Sets what can be pressed from the model's present state. The start buttons need an idle bench
// and a device whose kind is not 0, and stop needs a running one. The stage buttons follow their
// own row's applicability and do not look at the running state.
void Tdevices_db_form::controls_changed() {
  const tdevices_bench& m = model_;
  const bool running = m.test_mode == kBenchRunning;
  const bool known = m.device && m.kind != 0;
  start_all_button->setEnabled(!running && known);
  start_remained_button->setEnabled(!running && known);
  stop_test_button->setEnabled(running);
  factory_edit->setEnabled(!running);
  // A device with a forced band keeps the combo locked even when idle; show_band then puts the
  // combo on the model's band.
  radio_band_combo->setEnabled(!m.band_forced() && !running);
  show_band();
  const auto applicable = [&m](int32_t row) { return m.rows[size_t(row)].state != kRowNotApplicable; };
  uart_test_button->setEnabled(applicable(row_uart));
  rs485_test_button1->setEnabled(applicable(row_rs485));
  // RSSI is the one stage with a second condition: the device must also be of a modem kind.
  rssi_test_button->setEnabled(m.modem_kind() && applicable(row_rssi));
  wifi_test_button2->setEnabled(applicable(row_wifi));
  min_wifi_rssi_edit->setEnabled(applicable(row_wifi));
  self_calibration_button->setEnabled(applicable(row_selfcal));
  self_oscilloscope_button->setEnabled(applicable(row_selftest));
  oscilloscope_button->setEnabled(applicable(row_oscilloscope));
  n_channel_oscill_button->setEnabled(applicable(row_nchannel));
  const QString hint = m.kind == 3
                           ? QStringLiteral("Note: connect testing hubrex to reference hubrex via 7-pin testing cable")
                           : QStringLiteral("Note: connect testing Gravik-RX beacon to reference Gravik-RX beacon via "
                                            "7-pin testing cable");
  // A disabled button loses its hint, so cable advice is not shown for a test the device does not
  // have.
  for (QPushButton* b : {uart_test_button, rs485_test_button1}) b->setToolTip(b->isEnabled() ? hint : QString());
  refresh_print_permission();
  refresh_titles();
}

void Tdevices_db_form::settings_changed() {
  const QString factory = QString::fromStdString(model_.options.factory);
  // The text is set only when it differs, because setText moves the cursor to the end and drops
  // the selection and undo history.
  if (factory_edit->text() != factory) factory_edit->setText(factory);
  const QString name = QString::fromStdString(model_.options.manual_name);
  if (manual_beacon_name->text() != name) manual_beacon_name->setText(name);
  show_band();
}

void Tdevices_db_form::show_band() {
  // With combo and model already agreeing, nothing is touched.
  if (band_wrap_->get_index() == model_.options.band_index) return;
  // A unit whose band is fixed puts the combo on it while the grid may still hold the unit
  // shown before: a change notice from here would store the band on that unit's line.
  showing_band_ = true;
  band_wrap_->set_index(model_.options.band_index);
  showing_band_ = false;
}

// Hands the trimmed text to the folder check and acts on its verdict. A refused name is replaced
// by the folder in force, and focus stays in the edit for another try. For a changed or unchanged
// folder the focus moves to the grid, and only a change makes the results store reopen.
void Tdevices_db_form::tests_folder_entered() {
  switch (enter_tests_folder_name(tests_folder_edit->text().trimmed().toStdString())) {
    case tests_folder_entry::refused:
      model_.notify(ml_string(s_dmt_tests_folder_refused), kBenchRed);
      tests_folder_edit->setText(QString::fromStdString(gparams().test_folder));
      return;
    case tests_folder_entry::changed: devices_bench_links().results->tests_folder_changed(); break;
    case tests_folder_entry::unchanged: break;
  }
  test_grid->setFocus();
}

void Tdevices_db_form::refresh_print_permission() {
  // The device is tested first, so with none connected the model is not asked: printing is off and
  // the unfinished mark is visible.
  const bool allowed = model_.device && model_.print_allowed();
  test_not_finished_label->setVisible(!allowed);
  print_label_button->setEnabled(allowed);
}

void Tdevices_db_form::print_label_buttonClick() {
  if (!print_label_button->isEnabled()) return;
  // Printer confirmation is asked only while its box is ticked, and declining it ends the print
  // before any label is made.
  if (setup_printer_check->isChecked() && !confirm_label_printer(this)) return;
  devices_bench_links().labels->print_label(model_);
}

void bench_label_printer::print_label(const tdevices_bench& bench) {
  print_device_label(bench.label(), label_printer());
}

// Starting a timer that is already running begins its interval anew, so several requests within
// 100 ms end in one step.
void Tdevices_db_form::start_next_stage_timer() { timer_next_stage->start(); }

// QRect::right() is left + width - 1, so 1 is added to get the first free pixel. A frame at 100
// with width 500 has right() 599 and gives 600.
int32_t Tdevices_db_form::right_edge() { return frameGeometry().right() + 1; }

// The manual name, IMU and frequency controls appear in mode 2 only. The grid is refilled only
// once the form has been shown, so the call from the constructor does not fill it early.
void Tdevices_db_form::refresh_for_mode() {
  const bool admin = get_interface_mode() == 2;
  for (QWidget* w : std::initializer_list<QWidget*>{manual_beacon_name, manual_imu_check, manual_us_freq_check})
    w->setVisible(admin);
  if (model_.shown_once) model_.fill_grid();
}

void Tdevices_db_form::refresh_titles() {
  for (int r = 0; r < kBenchRows; ++r)
    test_grid->item(r, 0)->setText(QString::fromUtf8(tdevices_bench::row_title(r, model_.options.omni)));
  // The button runs the same row in both cases; only its caption follows the omni option.
  oscilloscope_button->setText(model_.options.omni ? QStringLiteral("Omni test") : QStringLiteral("Oscilloscope"));
  test_grid->viewport()->update();
}

void Tdevices_db_form::close_buttonClick() {
  if (!isVisible()) show();
  close();
}

void Tdevices_db_form::Timer1Timer() { model_.timer1(); }

void Tdevices_db_form::timer_next_stageTimer() {
  // The stop comes before the model call because the model may ask for another stage from inside
  // it. Stopping afterwards would cancel that new start.
  timer_next_stage->stop();
  model_.timer_next_stage();
}

// popup_row was checked with row_executable when the menu was opened, and is used as it was then.
void Tdevices_db_form::test_exec_itemClick() { model_.run_row(popup_row); }

int32_t Tdevices_db_form::value_cell_width() const { return test_grid->columnWidth(1); }

// x is measured from the left edge of the value column. A right press opens the menu on an
// executable row and does nothing on others. Other presses count only in the left half: with a
// column 200 wide, x = 99 reaches row_clicked and x = 100 does not.
void Tdevices_db_form::grid_pressed(int32_t row, int32_t x, bool right_button, const QPoint& global) {
  // rowAt gives -1 for a point below the last row.
  if (row < 0 || row >= kBenchRows) return;
  if (right_button) {
    if (!model_.row_executable(row)) return;
    popup_row = row;
    PopupMenu_grid->popup(global);
    return;
  }
  if (x < value_cell_width() / 2) model_.row_clicked(row);
}

void Tdevices_db_form::grid_double_clicked(int32_t row, int32_t x) {
  if (!model_.row_executable(row)) return;
  // The left half of the frequency cell belongs to single presses, which go to row_clicked. A
  // quick second press there must not start the test.
  if (row == row_frequency && x < value_cell_width() / 2) return;
  model_.run_row(row);
}

void Tdevices_db_form::showEvent(QShowEvent* event) {
  // Set before the base class handles the event. From here on refresh_for_mode may fill the grid.
  model_.shown_once = true;
  QWidget::showEvent(event);
}

// The bench is put to idle first, so no test is still marked as running when the results store
// closes. Stopping Timer1 ends the regular model calls until show_bench starts them again.
void Tdevices_db_form::closeEvent(QCloseEvent* event) {
  model_.set_test_mode(kBenchIdle);
  devices_bench_links().results->close();
  Timer1->stop();
  event->accept();
}

// Handles presses on the value column and the Enter keys of the three edits. Returning true ends
// an event here; whatever is not handled goes on to its widget.
bool Tdevices_db_form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == test_grid->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const int row = test_grid->rowAt(pos.y());
    const int column = test_grid->columnAt(pos.x());
    // Presses on the title column or beside the columns are left to the table.
    if (column != 1) return false;
    // Turns the viewport position into one within the column. With the value column starting at
    // 140, a press at 190 gives x = 50.
    const int x = pos.x() - test_grid->columnViewportPosition(1);
    if (event->type() == QEvent::MouseButtonDblClick) grid_double_clicked(row, x);
    else grid_pressed(row, x, mouse->button() == Qt::RightButton, mouse->globalPosition().toPoint());
    // Consumed even if the row had no use for it, so the table does not act on the same press.
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Key_Return is the main key and Key_Enter the one on the number pad; both commit.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == factory_edit) {
        model_.factory_entered(factory_edit->text().trimmed().toStdString());
        // Moving the focus away shows that the entry was taken, and further keys no longer change
        // the text.
        test_grid->setFocus();
        return true;
      }
      if (watched == tests_folder_edit) {
        tests_folder_entered();
        return true;
      }
      if (watched == manual_beacon_name) {
        // The manual name is stored as typed, without trimming, and before the grid is filled so
        // that the fill can use it. Focus stays in the edit, unlike after a factory entry.
        model_.options.manual_name = manual_beacon_name->text().toStdString();
        model_.fill_grid();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vz
