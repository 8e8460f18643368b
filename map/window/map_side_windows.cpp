/*
 * Builds the Qt windows beside the map and joins their controls to the rules classes and the
 * device interface. Device data comes in through map_side_devices, while the obstacles window
 * edits a set handed to it by pointer, which may still be null. The popup, the obstacles window
 * and the beacon search each run a timer that keeps their display current. Lists are rebuilt whole
 * from their model after a change, so the selected row and the ticks have to be carried across the
 * rebuild.
 */
#include "map/window/map_side_windows.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

#include "app/widgets/shown_timer.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/strings/string_table.h"

namespace vz {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString ml(tmystrings_index id) { return q(ml_string(id)); }

// Takes column before row, the reverse of QTableWidget's own order. An empty cell has no item yet,
// so one is made on first use and then owned by the grid.
void set_cell(QTableWidget* grid, int column, int row, const std::string& text) {
  auto* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  item->setText(q(text));
}

}  // namespace

// ---- Robot short info ----

Trobot_shortinf_form::Trobot_shortinf_form(map_side_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), devices_(devices) {
  setObjectName("robot_shortinf_form");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(1, 126, 117));
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new QTableWidget(3, 2, this);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setShowGrid(false);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setStyleSheet("QTableWidget { background-color: rgb(203, 217, 196); }");
  // The two widths add up to the 272 pixels that show_for gives the window, so they change
  // together.
  grid_->setColumnWidth(0, 167);
  grid_->setColumnWidth(1, 105);
  grid_->setMouseTracking(true);
  layout->addWidget(grid_);
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

void Trobot_shortinf_form::show_for(const QPoint& screen_point, int32_t address) {
  move(screen_point + QPoint(0, 20));
  std::string rssi_caption, rssi, address_caption, address_text;
  // A device that is not found is stored as -1, which makes refresh do nothing.
  address_ = devices_.robot_info(address, rssi_caption, rssi, address_caption, address_text) ? address : -1;
  if (address_ >= 0) {
    grid_->setRowCount(2);
    set_cell(grid_, 0, 0, rssi_caption);
    set_cell(grid_, 0, 1, ml_string(s_dbparam_radio_address));
  }
  int height = 0;
  // Rows 30 pixels high give 2 * 31 = 62; the third row the grid is built with is not counted.
  for (int r = 0; r < std::min(grid_->rowCount(), 2); ++r) height += grid_->rowHeight(r) + 1;
  resize(167 + 105, height);
  show();
  // A count of zero keeps the popup open until the pointer has left it, and drops a countdown
  // remaining from an earlier showing.
  countdown_.start();
  timer_->start();
  // Has to follow show(), because refresh returns early while the window is hidden.
  refresh();
}

void Trobot_shortinf_form::refresh() {
  if (!isVisible() || address_ < 0) return;
  std::string rssi_caption, rssi, address_caption, address_text;
  // When the device is gone, the last values stay in the cells.
  if (!devices_.robot_info(address_, rssi_caption, rssi, address_caption, address_text)) return;
  set_cell(grid_, 1, 0, rssi);
  set_cell(grid_, 1, 1, address_text);
}

void Trobot_shortinf_form::tick() {
  refresh();
  if (countdown_.tick()) {
    // The timer rests while the popup is hidden; show_for starts it again.
    timer_->stop();
    hide();
  }
}

// Coming back before the fifth tick cancels the close, and the next leave counts from 5 again.
void Trobot_shortinf_form::enterEvent(QEnterEvent*) { countdown_.pointer_entered(); }
void Trobot_shortinf_form::leaveEvent(QEvent*) { countdown_.pointer_left(); }

// ---- Obstacles ----

Tobstacles_form::Tobstacles_form(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("obstacles_form");
  setWindowTitle(ml(s_obf_caption));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  at_rovik_ = new QPushButton(ml(s_obf_obstacle_at_rovik), this);
  auto* remove = new QPushButton(ml(s_obf_remove_obstacle), this);
  auto* remove_all = new QPushButton(ml(s_obf_remove_all_obstacles), this);
  auto* size_row = new QHBoxLayout;
  size_row->addWidget(new QLabel(ml(s_obf_obstacle_size), this));
  size_ = new QSpinBox(this);
  size_->setRange(1, 10000);
  size_->setValue(20);
  size_row->addWidget(size_);
  auto* close = new QPushButton(ml(s_gen_close_h), this);
  layout->addWidget(list_);
  layout->addWidget(at_rovik_);
  layout->addWidget(remove);
  layout->addWidget(remove_all);
  layout->addLayout(size_row);
  layout->addWidget(close);
  connect(at_rovik_, &QPushButton::clicked, this, [this] { obstacle_at_rovik(); });
  connect(remove, &QPushButton::clicked, this, [this] { remove_obstacle(); });
  connect(remove_all, &QPushButton::clicked, this, [this] { remove_all_obstacles(); });
  // Hides only, so the window and its list live on for the next open.
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  connect(size_, &QSpinBox::valueChanged, this, [this](int v) { size_changed(v); });
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  run_while_shown(timer_, this);
}

void Tobstacles_form::open(const QPoint& main_window_top_left) {
  // The place beside the main window is set on the first open only; later the user's own position
  // stands.
  if (!placed_) {
    move(main_window_top_left + QPoint(8, 119));
    placed_ = true;
  }
  refresh();
  tick();  // its timer sleeps while the window is hidden
  show();
}

// Each mobile beacon drawn overwrites the position, so after a frame it is that of the last one.
// begin_frame clears the flag but not the coordinates.
void Tobstacles_form::note_rovik_drawn(double x, double y) {
  rovik_x_ = float(x);
  rovik_y_ = float(y);
  rovik_drawn_ = true;
}

// Samples the flag once a second instead of switching the button at each draw, so the button can
// lag behind the map by about that long.
void Tobstacles_form::tick() { at_rovik_->setEnabled(rovik_drawn_); }

void Tobstacles_form::obstacle_at_rovik() {
  if (!obstacles_) return;
  // The spin box counts centimetres: 20 becomes a radius of 0.2 m.
  obstacles_->add_obstacle(rovik_x_, rovik_y_, obstacle_radius(size_->value()));
  refresh();
}

void Tobstacles_form::remove_obstacle() {
  if (!obstacles_) return;
  // The index is -1 when no row is current, and it is passed on as it is.
  obstacles_->remove_obstacle(selected_index());
  refresh();
}

void Tobstacles_form::remove_all_obstacles() {
  if (!obstacles_) return;
  obstacles_->remove_all_obstacles();
  refresh();
}

void Tobstacles_form::refresh() {
  // Read before clear(), which drops the current row.
  const int selected = selected_index();
  list_->clear();
  if (!obstacles_) return;
  for (int i = 0; i < obstacles_->count(); ++i) {
    const tdrawitem_obstacle_round* o = obstacles_->obstacle(i);
    const tvector_3d p = o->get_position();
    list_->addItem(q(obstacle_line(p.x, p.y, o->radius)));
  }
  // Rows follow the obstacle indexes, so the same index is chosen again. Removing the last of
  // three leaves selected at 2 with 2 rows, and then no row is chosen.
  if (selected >= 0 && selected < list_->count()) list_->setCurrentRow(selected);
}

int Tobstacles_form::selected_index() { return list_->currentRow(); }

// The refresh keeps the row selected, so further steps of the spin box act on the same obstacle.
void Tobstacles_form::size_changed(int size_cm) {
  if (!obstacles_) return;
  obstacles_->set_obstacle_radius(selected_index(), obstacle_radius(size_cm));
  refresh();
}

// ---- Rovik buttons ----

namespace {

// What a title bar takes beside the title: the window's icon and its buttons.
constexpr int kTitleBarButtons = 140;

}  // namespace

Trovik_buttons_form::Trovik_buttons_form(map_side_devices& devices, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), devices_(devices) {
  setObjectName("rovik_buttons_form");
  setWindowTitle(ml(s_hbut_caption));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(ml(s_hbut_but1), this));
  combo_ = new QComboBox(this);
  combo_->addItem(ml(s_hbut_act_none));
  combo_->addItem(ml(s_hbut_act_clear_map));
  // A stored value other than clear map shows as none. This comes before the connect below, so
  // building the dialog does not save the settings.
  combo_->setCurrentIndex(gparams().rovik_but1 == kRovikButtonClearMap ? 1 : 0);
  row->addWidget(combo_);
  layout->addLayout(row);
  auto* close = new QPushButton(ml(s_gen_close_h), this);
  layout->addWidget(close);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Wide enough for its title and the button's choices whole.
  const int title = fontMetrics().horizontalAdvance(windowTitle());
  setMinimumWidth(std::max(title + kTitleBarButtons, minimumSizeHint().width()));
  connect(combo_, &QComboBox::currentIndexChanged, this, [](int index) {
    gparams().rovik_but1 = uint8_t(index == 1 ? kRovikButtonClearMap : kRovikButtonNone);
    save_global_params();
  });
}

void Trovik_buttons_form::on_button1(bool newly_pressed) {
  // The report stands first in the condition so that edge_ sees each one, whatever the chosen
  // action. Behind the setting test it would miss reports while the action is none, and judge the
  // next press by an old state.
  if (edge_.report(newly_pressed) && gparams().rovik_but1 == kRovikButtonClearMap) devices_.clear_map();
}

// ---- Forced beacon search ----

Tpreliminary_search_beacons_form::Tpreliminary_search_beacons_form(map_side_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), devices_(devices) {
  setObjectName("preliminary_search_beacons_form");
  setWindowTitle("Forced beacon search");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Found beacons", this));
  list_ = new QListWidget(this);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  auto* wake = new QPushButton("Wake selected", this);
  auto* save = new QPushButton(ml(s_gen_save_h), this);
  auto* save_close = new QPushButton(ml(s_gen_save_and_close), this);
  auto* close = new QPushButton(ml(s_gen_close_h), this);
  save->setEnabled(false);
  save_close->setEnabled(false);
  for (QPushButton* b : {wake, save, save_close, close}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(wake, &QPushButton::clicked, this, [this] { wake_selected(); });
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  // redraw adds the rows in the order of found_, so a row number is also the index there.
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    found_.set_selected(size_t(list_->row(item)), item->checkState() == Qt::Checked);
  });
  timer_ = new QTimer(this);
  timer_->setInterval(2000);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  run_while_shown(timer_, this);
}

void Tpreliminary_search_beacons_form::open(const QPoint& main_window_top_left) {
  if (!placed_) {
    move(main_window_top_left + QPoint(200, 20));
    placed_ = true;
  }
  // Each opening starts from an empty list and sends a search at once instead of waiting for the
  // first 2 s tick.
  found_.clear();
  redraw();
  show();
  devices_.send_beacon_search();
}

bool Tpreliminary_search_beacons_form::add_beacon(int32_t address, int32_t rssi, bool connected) {
  const bool added = found_.add(address, rssi, connected);
  redraw();
  return added;
}

void Tpreliminary_search_beacons_form::redraw() {
  // Without the block, setFlags on an item already in the list would emit itemChanged before its
  // check state is set. The handler would read it as unchecked and clear the beacon's tick in
  // found_.
  const QSignalBlocker block(list_);
  list_->clear();
  for (const found_beacon& b : found_.beacons()) {
    auto* item = new QListWidgetItem(q(beacon_search_list::line(b)), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(b.selected ? Qt::Checked : Qt::Unchecked);
  }
}

void Tpreliminary_search_beacons_form::tick() {
  // During a wake-up the whole tick is skipped, so neither a search goes out nor does the list
  // change here.
  if (!isVisible() || !devices_.devices_exist() || devices_.wake_in_progress()) return;
  devices_.send_beacon_search();
  // This adds or updates but removes nothing, so a beacon that falls silent stays listed with its
  // last RSSI until the next open.
  for (const found_beacon& b : devices_.connected_beacons()) found_.add(b.address, b.rssi, true);
  redraw();
}

void Tpreliminary_search_beacons_form::wake_selected() {
  std::vector<found_beacon> listed = found_.beacons();
  // Works on a copy, cut to the rows on screen. Unticked beacons stay in it with selected false,
  // so wake_beacons gets both kinds.
  listed.resize(std::min<size_t>(listed.size(), size_t(list_->count())));
  devices_.wake_beacons(listed);
}

// ---- Hard hand-over ----

Trovik_hard_handover_form::Trovik_hard_handover_form(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("rovik_hard_handover_form");
  setWindowTitle("Hard handover");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new QTableWidget(1, 19, this);
  // The section size still sets the column width though the header is hidden: 19 columns of 25
  // pixels make 475.
  grid_->horizontalHeader()->setDefaultSectionSize(25);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  layout->addWidget(grid_);
}

}  // namespace vz
