/*
 * Runs the accelerometer calibration window around one calibration object, cal_, which holds the
 * rows and the results. Readings and button handlers change cal_, and show_grid() then copies its
 * text cells into the table widget; nothing flows back from the widget. Commands for the device go
 * through devices_, unless a hook is set to take the calibration result instead. The fill mode
 * decides whether pausing is possible, and a paused window drops readings before cal_ sees them.
 */
#include "diagnostics/accelcal/window/accel_cal_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

namespace {

constexpr int kClientWidth = 431, kClientHeight = 458, kRightPanelWidth = 128;
constexpr int kPlaceDx = 8, kPlaceDy = 119;  // from the main window's top left corner

}  // namespace

// The address is padded to at least two digits and grows beyond that: 7 gives
// "imu_accelerometer_n07_2024_03_07__1412.acc", 123 gives "n123". The 48 bytes are enough for any
// int, as the prefix, 11 characters of number, the underscore and the terminator take 32.
std::string accel_cal_file_name(int32_t address, const std::string& stamp) {
  char head[48];
  std::snprintf(head, sizeof head, "imu_accelerometer_n%02d_", int(address));
  return head + stamp + ".acc";
}

// Builds the controls, lays them out, connects them and only then runs the handlers once. That
// order matters because set_pause() and table_fill_modeClick() use the pause button, the save line
// button and the manual radio, which must exist by then.
Taccel_cal_form::Taccel_cal_form(accel_cal_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window), devices_(devices) {
  setObjectName("Taccel_cal_form");
  bind_caption(this, s_mf_menu_accel_cal);
  resize(kClientWidth, kClientHeight);

  calibrat_grid = new QTableWidget(this);
  calibrat_grid->setObjectName("calibrat_grid");
  calibrat_grid->setColumnCount(accel_cal_grid::kColumns);
  calibrat_grid->horizontalHeader()->hide();
  calibrat_grid->verticalHeader()->hide();
  // The cells only mirror cal_, so typing in them is turned off; an edit would be lost at the next
  // show_grid().
  calibrat_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int c = 0; c < accel_cal_grid::kColumns; ++c) calibrat_grid->setColumnWidth(c, 64);

  reset_button = form_button(this, "reset_button", s_accf_reset);
  calibrate_button = form_button(this, "calibrate_button", s_accf_calibrate);
  save_button = form_button(this, "save_button", s_accf_save);
  load_button = form_button(this, "load_button", s_accf_load);
  clear_tab_button = form_button(this, "clear_tab_button", s_accf_clear_tab);
  manual_save_line_button = form_button(this, "manual_save_line_button", QStringLiteral("save line"));
  pause_button = form_button(this, "pause_button", QStringLiteral("pause"));
  table_fill_mode = new QGroupBox(this);
  table_fill_mode->setObjectName("table_fill_mode");
  manual_fill_radio = new QRadioButton(QStringLiteral("manual fill"), table_fill_mode);
  auto_fill_radio = new QRadioButton(QStringLiteral("auto fill"), table_fill_mode);
  auto_fill_radio->setChecked(true);
  auto* fill_layout = new QVBoxLayout(table_fill_mode);
  fill_layout->addWidget(manual_fill_radio);
  fill_layout->addWidget(auto_fill_radio);
  taverage_label = new QLabel(this);
  taverage_label->setObjectName("taverage_label");
  bind_caption(taverage_label, s_accf_aver);
  taverage_label->setWordWrap(true);
  taverage_edit = new QLineEdit(this);
  taverage_edit->setObjectName("taverage_edit");
  // The box accepts counts from 1 to 250 and starts at 20; the callback leads to
  // averaging_changed(), which has the device's IMU block written.
  average_wrap_ = std::make_unique<tintedit_wrap>(taverage_edit, false, nullptr, s_rp_num, kAveragingMin,
                                                  kAveragingMax, kAveragingDefault, [this] { averaging_changed(); });
  close_button = form_button(this, "close_button", s_gen_close_h);

  auto* right = new QWidget(this);
  right->setObjectName("right_panel");
  right->setFixedWidth(kRightPanelWidth);
  auto* side = new QVBoxLayout(right);
  // The order of this list is the order of the controls from top to bottom.
  for (QWidget* w : std::initializer_list<QWidget*>{reset_button, calibrate_button, save_button, load_button,
                                                    clear_tab_button, manual_save_line_button, pause_button,
                                                    table_fill_mode, taverage_label, taverage_edit})
    side->addWidget(w);
  side->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(calibrat_grid, 1);
  top->addWidget(right);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(close_button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  connect(reset_button, &QPushButton::clicked, this, [this] { reset_buttonClick(); });
  connect(calibrate_button, &QPushButton::clicked, this, [this] { calibrate_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(load_button, &QPushButton::clicked, this, [this] { load_buttonClick(); });
  connect(clear_tab_button, &QPushButton::clicked, this, [this] { clear_tab_buttonClick(); });
  connect(manual_save_line_button, &QPushButton::clicked, this, [this] { manual_save_line_buttonClick(); });
  connect(pause_button, &QPushButton::clicked, this, [this] { set_pause(!paused_); });
  // One connection covers both radios: they share a parent and exclude each other, so checking
  // auto fill unchecks manual fill and toggles it too.
  connect(manual_fill_radio, &QRadioButton::toggled, this, [this] { table_fill_modeClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });

  show_grid();
  set_pause(false);
  // Auto fill was checked before the signals were connected, so the handler is called by hand to
  // bring cal_ and the two buttons into line with it.
  table_fill_modeClick();
}

// Defined here and not in the header, where tintedit_wrap is only declared: unique_ptr needs the
// complete type to delete it.
Taccel_cal_form::~Taccel_cal_form() = default;

void Taccel_cal_form::open() {
  const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  if (!main) {
    // Without a main window there is no corner to measure from, so the window is centred, with
    // placed_ handed over to remember it.
    centre_once(*this, placed_);
  } else if (!placed_ || main->screen() != placed_screen_) {
    // Reopening on the same screen skips this block, so a position the user chose is kept. With
    // the main window at (100, 50) the window goes to (108, 169). The screen pointer is only
    // compared, never followed.
    placed_ = true;
    placed_screen_ = main->screen();
    move(main->x() + kPlaceDx, main->y() + kPlaceDy);
  }
  if (isMinimized()) showNormal();
  else show();
  raise();
  calibrat_grid->setFocus();
}

int32_t Taccel_cal_form::averaging() const { return average_wrap_->value(); }

void Taccel_cal_form::show_averaging(int32_t count) { average_wrap_->set_value(count); }

void Taccel_cal_form::add_sample(float x, float y, float z, uint8_t marker) {
  // A reading that arrives during a pause is lost, not queued: cal_ never gets it, and resuming
  // continues with the next one.
  if (paused_) return;
  cal_.add_sample(x, y, z, marker);
  show_grid();
}

void Taccel_cal_form::set_pause(bool on) {
  // A request to pause is turned into "off" while the button is disabled, so callers need not
  // check the fill mode first.
  if (!pause_button->isEnabled()) on = false;
  paused_ = on;
  pause_button->setText(on ? QStringLiteral("PAUSE ON") : QStringLiteral("pause"));
  pause_button->setStyleSheet(on ? QStringLiteral("color: #FF0000") : QStringLiteral("color: #000000"));
}

void Taccel_cal_form::toggle_pause_key() {
  if (isVisible()) set_pause(!paused_);
}

// Copies the radio's state into cal_ and enables just one of the two buttons: save line in manual
// fill, pause in auto fill.
void Taccel_cal_form::table_fill_modeClick() {
  const bool manual = manual_fill_radio->isChecked();
  cal_.manual_fill = manual;
  manual_save_line_button->setEnabled(manual);
  pause_button->setEnabled(!manual);
  // Must follow the setEnabled() above, since set_pause() reads that state. A pause left on from
  // auto fill would otherwise keep dropping readings with no enabled button to end it.
  if (!pause_button->isEnabled()) set_pause(false);
}

void Taccel_cal_form::manual_save_line_buttonClick() {
  cal_.save_line();
  // Set after save_line(), so the 1 stands whatever that call leaves in the field.
  cal_.line_pending = 1;
  show_grid();
}

// Also the second half of reset_buttonClick(). The calibration is emptied first, then its text
// cells are rebuilt, then the widget copies them; in another order the old rows would stay on
// screen.
void Taccel_cal_form::clear_tab_buttonClick() {
  cal_.reset();
  cal_.refresh_table();
  show_grid();
}

void Taccel_cal_form::reset_buttonClick() {
  // An address of -1 means no selection. Without a device list or a selected device the click does
  // nothing at all, and the rows stay too.
  if (!devices_.list_exists() || devices_.selected_address() < 0) return;
  devices_.reset_calibration();
  clear_tab_buttonClick();
}

void Taccel_cal_form::calibrate_buttonClick() {
  // The hook comes before the device checks, so a calibration can be handed over with no device
  // selected, and the device is then not written. The pointer is not owned: the handler must stay
  // alive until clear_calibrate_hook() or a replacement.
  if (hook_) {
    hook_->accel_calibration_result(cal_);
    return;
  }
  if (!devices_.list_exists() || devices_.selected_address() < 0) return;
  devices_.write_calibration(cal_.zero(), cal_.k());
}

void Taccel_cal_form::averaging_changed() {
  if (!devices_.list_exists() || devices_.selected_address() < 0) return;
  // No count is passed: the block write carries the one that averaging() reads from the box.
  devices_.write_averaging();
}

// Saving needs a device list but no selection: with address -1 the suggested name uses 0, giving
// "n00". The extension is settled before the check for an existing file, so the question is about
// the file that will really be written.
void Taccel_cal_form::save_buttonClick() {
  if (!devices_.list_exists()) return;
  const int32_t address = devices_.selected_address();
  const std::string folder = devices_.imu_folder();
  std::string name = choose_save_file(folder, accel_cal_file_name(address < 0 ? 0 : address, devices_.file_stamp()));
  if (name.empty()) return;
  // Only the file's own name counts: a folder with a dot in it still gets the extension.
  const std::filesystem::path chosen(name);
  // "run1" becomes "run1.acc", while "run1.txt" and "run1.v2" are kept as typed.
  if (chosen.filename().string().find('.') == std::string::npos) name += ".acc";
  std::error_code ec;
  // The error_code form does not throw; if the check itself fails it answers false, and saving
  // goes on without a question.
  if (std::filesystem::exists(name, ec) &&
      message_dlg(ml_string(s_msg_file_already_exist_overwrite), dlg_confirmation, btn_yes | btn_no) != res_yes)
    return;
  cal_.save_file(name);
}

// Needs neither a device list nor a selection, as only cal_ and the table change.
void Taccel_cal_form::load_buttonClick() {
  const std::string name = choose_load_file(devices_.imu_folder());
  if (name.empty()) return;
  std::error_code ec;
  // False for a missing path, a folder or a failed check, so all three end in the same message and
  // cal_ keeps its rows.
  if (!std::filesystem::is_regular_file(name, ec)) {
    message_dlg(ml_string(s_msg_file_not_found) + name, dlg_error, btn_ok);
    return;
  }
  cal_.load_file(name);
  show_grid();
}

std::string Taccel_cal_form::choose_save_file(const std::string& folder, const std::string& name) {
  // The folder must end with its separator, because the name is simply appended. The dialog's own
  // overwrite question is off because it would judge the name before ".acc" is added;
  // save_buttonClick() asks instead.
  return save_file_name(this, QString(), QString::fromStdString(folder + name),
                        QStringLiteral("*.acc (*.acc)"), nullptr, QFileDialog::DontConfirmOverwrite)
      .toStdString();
}

std::string Taccel_cal_form::choose_load_file(const std::string& folder) {
  return open_file_name(this, QString(), QString::fromStdString(folder), QStringLiteral("*.acc (*.acc)"))
      .toStdString();
}

// Rewrites the whole table from cal_. It must be called after each change to cal_, since the
// widget is not told of changes by itself.
void Taccel_cal_form::show_grid() {
  const auto& cells = cal_.grid().cells;
  // Comes first so that every cell set below has a row; when the count shrinks, the table deletes
  // the items of the removed rows.
  calibrat_grid->setRowCount(int(cells.size()));
  const QColor fixed = palette().color(QPalette::Button);
  for (int r = 0; r < int(cells.size()); ++r) {
    for (int c = 0; c < accel_cal_grid::kColumns; ++c) {
      QTableWidgetItem* item = calibrat_grid->item(r, c);
      // Items are created once and reused on later calls; setItem() gives the table ownership of
      // them.
      if (!item) {
        item = new QTableWidgetItem;
        calibrat_grid->setItem(r, c, item);
      }
      item->setText(QString::fromStdString(cells[size_t(r)][size_t(c)]));
      // The summary rows and the first column get the button colour as headings. A cell's position
      // decides this, so a reused item never needs its background put back.
      if (r < accel_cal_grid::kFixedRows || c == 0) item->setBackground(fixed);
    }
  }
}

}  // namespace vz
