/*
 * Shows the sniffer log in a window that stays on top: a table of frames, a list of distance ages,
 * two counters and the log's buttons. A record goes through add_packet into log_, and grid_model_
 * then reloads from that same log, which it reads by reference. A change to the log's rows has to
 * be followed by grid_model_->changed(), as clear and on_max_rows_change do, or the table shows
 * stale contents. A one-second timer refills the ages while the window is shown.
 */
#include "diagnostics/sniffer/window/sniffer_form.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "app/widgets/shown_timer.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

// The log's rows as the grid shows them: row 0 of the log is the header.
class sniffer_grid_model : public QAbstractTableModel {
 public:
  // The model holds no rows of its own, so each query of the view reads what the log contains at
  // that moment.
  explicit sniffer_grid_model(const tsniffer_log& log, QObject* parent) : QAbstractTableModel(parent), log_(log) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    // The header row is taken off; the log keeps it even when cleared, so the count never goes
    // below 0. A valid parent has no children because the table is flat.
    return parent.isValid() ? 0 : int(log_.rows().size()) - 1;
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kSnifferColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // Model row 0 is log row 1, the newest frame.
    return QString::fromStdString(log_.rows()[size_t(index.row()) + 1][size_t(index.column())]);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kSnifferColumns)
      return {};
    return QString::fromStdString(log_.rows()[0][size_t(section)]);
  }
  // A full reset rather than row inserts, because one record can add one or two rows at the top
  // and push old ones off the bottom. Views drop their selection at a reset.
  void changed() {
    beginResetModel();
    endResetModel();
  }

 private:
  const tsniffer_log& log_;
};

namespace {

// Seconds with a fraction of milliseconds; the log uses the same clock for the rate and for the
// distance ages, so both calls must take it from here.
double wall_seconds() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

// The widgets are built first, then the max rows wrapper, the timer and the connections that work
// on them. resize_grid runs last because it needs the columns that the model brings.
Tsniffer_form::Tsniffer_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("Tsniffer_form");
  setWindowTitle("Radio sniffer");
  resize(900, 520);

  panel_ctrl = new QWidget(this);
  panel_ctrl->setObjectName("panel_ctrl");
  max_rows_label = new QLabel("Max. rows number", panel_ctrl);
  max_rows_label->setObjectName("max_rows_label");
  max_rows_edit = new QLineEdit(panel_ctrl);
  max_rows_edit->setObjectName("max_rows_edit");
  max_rows_edit->setMaximumWidth(80);
  Label1 = new QLabel("0", panel_ctrl);
  Label1->setObjectName("Label1");
  Label1->setToolTip("Frames waiting to be shown");
  Label2 = new QLabel("0", panel_ctrl);
  Label2->setObjectName("Label2");
  Label2->setToolTip("Frames per second");
  auto* top = new QHBoxLayout(panel_ctrl);
  top->addWidget(max_rows_label);
  top->addWidget(max_rows_edit);
  top->addSpacing(20);
  top->addWidget(Label1);
  top->addSpacing(20);
  top->addWidget(Label2);
  top->addStretch(1);

  grid_model_ = new sniffer_grid_model(log_, this);
  sniff_grid = new QTableView(this);
  sniff_grid->setObjectName("sniff_grid");
  sniff_grid->setModel(grid_model_);
  sniff_grid->verticalHeader()->hide();
  sniff_grid->verticalHeader()->setDefaultSectionSize(20);
  sniff_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sniff_grid->setColumnWidth(3, 150);
  sniff_grid->setColumnWidth(4, 100);
  // Lets the last column shrink to the 2 pixels that resize_grid sets as its minimum.
  sniff_grid->horizontalHeader()->setMinimumSectionSize(2);
  // The viewport is watched rather than the table, because resize_grid measures the viewport,
  // whose width also changes when a scroll bar appears.
  sniff_grid->viewport()->installEventFilter(this);
  time_listbox = new QListWidget(this);
  time_listbox->setObjectName("time_listbox");
  time_listbox->setMaximumWidth(140);
  auto* middle = new QHBoxLayout;
  middle->addWidget(sniff_grid, 1);
  middle->addWidget(time_listbox);

  auto* panel_down = new QWidget(this);
  panel_down->setObjectName("panel_down");
  update_label = new QLabel(panel_down);
  update_label->setObjectName("update_label");
  close_button = form_button(panel_down, "close_button", s_gen_close_h);
  save_button = form_button(panel_down, "save_button", s_gen_save_h);
  capture_button = form_button(panel_down, "capture_button", s_ussig_capture);
  freeze_button = form_button(panel_down, "freeze_button", s_ussig_freeze);
  save_and_close_button = form_button(panel_down, "save_and_close_button", s_gen_save_and_close);
  clear_button = form_button(panel_down, "clear_button", s_gen_clear_h);
  grid_visibility_cb = new QCheckBox("Grid visible", panel_down);
  grid_visibility_cb->setObjectName("grid_visibility_cb");
  grid_visibility_cb->setChecked(true);
  auto* bottom = new QHBoxLayout(panel_down);
  bottom->addWidget(update_label, 1);
  for (QWidget* w : {static_cast<QWidget*>(grid_visibility_cb), static_cast<QWidget*>(clear_button),
                     static_cast<QWidget*>(freeze_button), static_cast<QWidget*>(capture_button),
                     static_cast<QWidget*>(save_button), static_cast<QWidget*>(save_and_close_button),
                     static_cast<QWidget*>(close_button)})
    bottom->addWidget(w);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_ctrl);
  layout->addLayout(middle, 1);
  layout->addWidget(panel_down);

  // The box gets the log's own limits and default, so it agrees with the clamping in set_max_rows.
  max_rows_wrap_ = std::make_unique<tintedit_wrap>(max_rows_edit, false, panel_ctrl, s_rp_num, tsniffer_log::kMinRows,
                                                   tsniffer_log::kMaxRows, tsniffer_log::kDefaultRows,
                                                   [this] { on_max_rows_change(); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] {
    // A tick that comes while the window is hidden does no work.
    if (isVisible()) Timer1Timer();
  });
  run_while_shown(Timer1, this);

  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  connect(clear_button, &QPushButton::clicked, this, [this] { clear(); });
  connect(freeze_button, &QPushButton::clicked, this, [this] { freeze_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_csv(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  // This hides only the widget; records still go into the log and its rows can still be saved.
  connect(grid_visibility_cb, &QCheckBox::toggled, sniff_grid, &QWidget::setVisible);

  update_freeze_caption();
  resize_grid();
}

// Defined here because the header only declares tintedit_wrap, and unique_ptr needs the complete
// type to delete it.
Tsniffer_form::~Tsniffer_form() = default;

void Tsniffer_form::add_packet(const radio_sniffer& record) {
  const tsniffer_log::intake in = log_.add_packet(record, wall_seconds());
  // A frozen log took nothing, so the labels and the table stay as they are.
  if (!in.stored) return;
  // The rate is present only when the log refreshed it; between refreshes the label keeps the last
  // number.
  if (in.rate) Label2->setText(QString::number(*in.rate));
  Label1->setText(QString::number(in.backlog));
  grid_model_->changed();
}

void Tsniffer_form::open_window() {
  centre_once(*this, placed_);
  if (isMinimized()) showNormal();
  else show();
  raise();
  // The viewport may get its real width only when the window is shown, so the fit made in the
  // constructor is repeated.
  resize_grid();
}

// The age list and both counters stay, since the log keeps its distance reads and rate count when
// cleared.
void Tsniffer_form::clear() {
  log_.clear();
  grid_model_->changed();
}

bool Tsniffer_form::save_csv() {
  std::string error;
  const std::optional<std::string> path = log_.save_csv(sniffer_folder(), file_stamp_date(), error);
  if (!path) {
    // last_saved_ keeps the path of the last successful save.
    update_label->setText(QString::fromStdString(error));
    return false;
  }
  last_saved_ = *path;
  update_label->setText(QString::fromStdString("Saved " + *path));
  return true;
}

void Tsniffer_form::save_and_close_buttonClick() {
  // After a failed save the window stays open, so the reason in update_label can be read.
  if (save_csv()) close();
}

// Freezing stops only the intake; the rows already logged stay on screen and can be saved or
// cleared.
void Tsniffer_form::freeze_buttonClick() {
  log_.toggle_freeze();
  update_freeze_caption();
}

void Tsniffer_form::update_freeze_caption() {
  freeze_button->setText(QString::fromStdString(ml_string(log_.frozen() ? s_ussig_unfreeze : s_ussig_freeze)));
}

void Tsniffer_form::on_max_rows_change() {
  // A lower limit drops the oldest rows at once, so the model has to be reset afterwards.
  log_.set_max_rows(max_rows_wrap_->value());
  grid_model_->changed();
}

void Tsniffer_form::Timer1Timer() {
  // The list is rebuilt from nothing each time, because the ages grow even when no new distance is
  // read.
  time_listbox->clear();
  for (const std::string& line : log_.distance_ages(wall_seconds())) time_listbox->addItem(QString::fromStdString(line));
}

// The last column gets the viewport width less the other five columns and a margin of 8 pixels: a
// viewport of 890 with 550 in use leaves 332. When the others fill the viewport, it keeps 2
// pixels.
void Tsniffer_form::resize_grid() {
  int others = 0;
  for (int c = 0; c < kSnifferColumns - 1; ++c) others += sniff_grid->columnWidth(c);
  sniff_grid->setColumnWidth(kSnifferColumns - 1, std::max(2, sniff_grid->viewport()->width() - others - 8));
}

bool Tsniffer_form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sniff_grid->viewport() && event->type() == QEvent::Resize) resize_grid();
  // The event is passed on, so the viewport still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

}  // namespace vz
