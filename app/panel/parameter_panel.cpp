/*
 * Draws the parameter panel as a dock window and turns Qt events into presenter calls. The
 * presenter writes cell texts into a small table model, and a delegate asks it for each cell's
 * look when painting. Five editors, the row buttons and the caption check boxes are children of
 * the grid's viewport, moved over the cells they belong to. Mouse, focus and key events reach the
 * presenter through one event filter, and two timers drive its tick and refresh. The flags
 * hiding_, moving_current_ and entry_refused_ tell the panel's own changes and refused entries
 * from real operator input.
 */
#include "app/panel/parameter_panel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <limits>

#include "app/shell/modifier_keys.h"
#include "app/widgets/caption_updater.h"
#include "app/widgets/device_bar_widget.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/messages_panel.h"
#include "app/widgets/press_feedback.h"
#include "app/widgets/proxy_buttons.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/switches.h"
#include "base/util/message_dlg.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr int kTickMs = 100;
constexpr int kRefreshMs = 1000;
constexpr int kRowHeight = 18;
constexpr int kTopBarHeight = 32;
constexpr int kLowerBarHeight = 82;
constexpr int kCellPadding = 2;
constexpr int kCopyButtonWidth = 95;
constexpr int kCopyButtonHeight = kRowHeight;
// Limits the number boxes carry while no row is being edited; open_editor narrows them to the
// row's own.
constexpr double kOpenFloatBound = 1e9;
constexpr int32_t kOpenIntBound = 1000000000;
constexpr color_t kWriteFrame = 0x1EDCF7;
constexpr color_t kDefaultFace = 0xFF80FF;
constexpr int kRowControlWidth = 95;
constexpr int kRowControlHeight = 19;
constexpr int kRowControlTop = 2;  // below the row's top
// Ticks the location trigger stays green after it was sent.
constexpr int32_t kTriggerBlinkTicks = 3;
constexpr color_t kTriggerSent = 0x00FF00;
constexpr color_t kTriggerIdle = 0xC0C0C0;
const char* const kWriteCaption = "Write changes";
const char* const kWriteProxyCaption = "Write";
const char* const kWriteHint = "Write all changed settings to the device";
const char* const kCancelHint = "Cancel changes: drop the changed settings, show the device's own values again";

// Turns a row's double into an int32 without the undefined behaviour of an out-of-range cast. 3e9
// becomes 2147483647, 2.9 becomes 2, positive infinity gives the maximum, and NaN gives the
// minimum because its comparison with 0 is false.
int32_t clamp_int(double x) {
  if (!std::isfinite(x)) return x > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  return int32_t(std::clamp(x, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// A combo box that tells the presenter when its list closes.
class panel_combo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // The list is closed before the presenter hears of it, so combo_dropped() already answers false.
  // Code that must close the list unnoticed calls QComboBox::hidePopup by its qualified name and
  // so passes this override by.
  void hidePopup() override {
    QComboBox::hidePopup();
    if (presenter) presenter->combo_closed_up();
  }
  tsymb_vodudoduz_processor* presenter = nullptr;
};

}  // namespace

// The grid's texts: the presenter writes them, the delegate paints them.
class parameter_grid_model : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  // A valid parent gets 0 rows because the table is flat: cells have no children.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(texts.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(texts.size())) return {};
    return QString::fromStdString(texts[size_t(index.row())][size_t(index.column())]);
  }
  // Drops all the texts, not just the surplus ones, so the cells must be written again after a
  // change of size. A negative count gives an empty table.
  void resize(int32_t rows) {
    beginResetModel();
    texts.assign(size_t(std::max(rows, 0)), {});
    endResetModel();
  }
  std::vector<std::array<std::string, 2>> texts;
};

namespace {

// One delegate for both columns: each cell asks the presenter how its row looks.
class parameter_cell_delegate : public QStyledItemDelegate {
 public:
  // Presenter and model are held by reference and must be alive whenever a cell is painted.
  parameter_cell_delegate(tsymb_vodudoduz_processor& presenter, const parameter_grid_model& model, QObject* parent)
      : QStyledItemDelegate(parent), presenter_(presenter), model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int32_t row = index.row();
    // Where the presenter draws the cell itself, its text and colours replace the model's.
    // Otherwise the model's text is painted in black on the palette's base colour.
    const cell_look look = index.column() == 0 ? presenter_.caption_cell_look(row) : presenter_.value_cell_look(row);
    QColor background = option.palette.color(QPalette::Base);
    QColor text_colour = Qt::black;
    QString text = index.data().toString();
    if (look.drawn) {
      background = to_qcolor(color_to_rgb(look.background));
      text_colour = to_qcolor(color_to_rgb(look.font));
      text = QString::fromStdString(look.text);
    }
    painter->fillRect(option.rect, background);
    painter->setPen(text_colour);
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      text);
  }

 private:
  tsymb_vodudoduz_processor& presenter_;
  const parameter_grid_model& model_;
};

}  // namespace

// The order of the steps matters. The presenter comes first because the cell delegate and the
// combo box keep a link to it. The grid must exist before the editors and row controls, which
// become children of its viewport. create_editors() runs once the lower bar has its check boxes,
// and docking comes last because it sets the Dock button.
Tvodudoduz_symb_form::Tvodudoduz_symb_form(QMainWindow* host) : QDockWidget(host), host_(host) {
  setObjectName("vodudoduz_symb_form");
  setWindowTitle(QString::fromStdString(ml_string(s_sdbf_caption)));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
  setAllowedAreas(Qt::RightDockWidgetArea);
  presenter_ = std::make_unique<tsymb_vodudoduz_processor_main>(*this, *this);

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 2, 0);
  layout->setSpacing(0);
  auto* top = new QWidget(body);
  top->setFixedHeight(kTopBarHeight);
  build_top_bar(top);
  layout->addWidget(top);

  model_ = new parameter_grid_model(this);
  grid_ = new QTableView(body);
  grid_->setModel(model_);
  grid_->setItemDelegate(new parameter_cell_delegate(*presenter_, *model_, grid_));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setColumnWidth(0, kCaptionWidth);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // Without tracking, Qt reports mouse moves only while a button is held, and the presenter would
  // not learn which cell the pointer rests on.
  grid_->setMouseTracking(true);
  grid_->viewport()->setMouseTracking(true);
  grid_->viewport()->installEventFilter(this);
  // Serves changes of the current cell that come from the keyboard. A mouse press sets
  // moving_current_ and calls select_editor itself, so the editor is not opened twice.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
    if (!moving_current_ && now.isValid()) presenter_->select_editor(now.column(), now.row());
  });
  // Hiding an editor shifts the focus, which may scroll the grid; such a scroll is not reported as
  // the operator's.
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (!hiding_) presenter_->top_left_changed();
  });
  layout->addWidget(grid_, 1);

  auto* lower = new QWidget(body);
  lower->setObjectName("buttons_down_panel");
  lower->setFixedHeight(kLowerBarHeight);
  lower_bar_ = lower;
  build_lower_bar(lower);
  layout->addWidget(lower);
  setWidget(body);
  build_editors();
  build_row_controls();

  tick_timer_ = new QTimer(this);
  tick_timer_->setInterval(kTickMs);
  connect(tick_timer_, &QTimer::timeout, this, &Tvodudoduz_symb_form::on_tick);
  refresh_timer_ = new QTimer(this);
  refresh_timer_->setInterval(kRefreshMs);
  connect(refresh_timer_, &QTimer::timeout, this, &Tvodudoduz_symb_form::on_refresh);
  // Both start here, so ticks arrive even before a list is bound, and the presenter has to cope
  // with having none.
  tick_timer_->start();
  refresh_timer_->start();

  resize(kPanelWidth, 466);
  presenter_->create_editors();
  if (host_) {
    host_->addDockWidget(Qt::RightDockWidgetArea, this);
    dock(true);
  }
}

Tvodudoduz_symb_form::~Tvodudoduz_symb_form() {
  // The wraps and the presenter go before the widgets they watch.
  float_wrap_.reset();
  int_wrap_.reset();
  combo_wrap_.reset();
  // Unbinds while the widgets still exist. The presenter itself is destroyed after this body, as a
  // member, and Qt deletes the child widgets after that.
  presenter_->bind_robots_list(nullptr);
}

void Tvodudoduz_symb_form::bind_robots_list(trobots_list* list) {
  presenter_->bind_robots_list(list);
  // The grid still holds the rows of the earlier list, or none, until it is laid out for the new
  // one.
  presenter_->relayout();
}

QToolButton* Tvodudoduz_symb_form::speed_button(QWidget* parent, const QString& caption, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setToolTip(hint);
  QFont f = b->font();
  f.setPixelSize(11);
  b->setFont(f);
  return b;
}

void Tvodudoduz_symb_form::build_top_bar(QWidget* bar) {
  read_all_button_ = new QPushButton(bar);
  read_all_button_->setToolTip("Read all settings from device (with ctrl key - from all devices)");
  bind_caption(read_all_button_, s_sdbf_read_all);
  write_all_button_ = speed_button(bar, "", "Write settings to device (with ctrl key - to all similar devices)");
  bind_caption(write_all_button_, s_sdbf_write_all);
  write_all_button_->setEnabled(false);  // until the interface mode is above the operator's
  write_shape_ = new QFrame(bar);
  write_shape_->setGeometry(152, 6, 68, 20);
  // The frame shows its palette colour only when Qt fills its background.
  write_shape_->setAutoFillBackground(true);
  QPalette p = write_shape_->palette();
  p.setColor(QPalette::Window, to_qcolor(kWriteFrame));
  write_shape_->setPalette(p);
  write_shape_->hide();
  write_modified_button_ = speed_button(bar, kWriteCaption, "Write all changed settings");
  write_modified_button_->setEnabled(false);
  cancel_button_ = speed_button(bar, "Cancel changes", "Cancel changes of settings");
  cancel_button_->setEnabled(false);
  add_proxy_button(read_all_button_, 0, 0, "", "");
  add_proxy_button(write_all_button_, 1, 0, "", "");
  add_proxy_button(write_modified_button_, 2, 0, kWriteProxyCaption, kWriteHint);
  add_proxy_button(cancel_button_, 3, 0, "Cancel", kCancelHint);
  // Keeps the button above the coloured frame, which then shows around it as a border instead of
  // covering the caption.
  write_modified_button_->raise();
  connect(read_all_button_, &QPushButton::clicked, this, [this] { presenter_->read_all(); });
  connect(write_all_button_, &QToolButton::clicked, this, [this] { presenter_->write_all(); });
  connect(write_modified_button_, &QToolButton::clicked, this, [this] { presenter_->write_modified(); });
  connect(cancel_button_, &QToolButton::clicked, this, [this] { presenter_->cancel_changes(); });
  // Starts in the top bar because the grid is not built yet; show_copy_button() moves it over to
  // the grid's viewport at its first call.
  copy_cpu_id_button_ = new QPushButton(bar);
  copy_cpu_id_button_->resize(kCopyButtonWidth, kCopyButtonHeight);
  copy_cpu_id_button_->hide();
  bind_caption(copy_cpu_id_button_, s_sdbf_copy_to_clipboard);
  connect(copy_cpu_id_button_, &QPushButton::clicked, this, [this] { presenter_->copy_cpu_id(); });
}

void Tvodudoduz_symb_form::build_lower_bar(QWidget* bar) {
  upload_via_radio_check_ = new QCheckBox("Upload via radio", bar);
  upload_via_radio_check_->setToolTip("Upload default settings via radio after pressing default");
  upload_via_radio_check_->setGeometry(7, 7, 139, 18);
  keep_radio_check_ = new QCheckBox("Keep radio", bar);
  keep_radio_check_->setToolTip("Keep current radio settings after pressing default button");
  keep_radio_check_->setGeometry(153, 7, 86, 18);
  apply_default_check_ = new QCheckBox("Apply default after update", bar);
  apply_default_check_->setToolTip("Apply default settings after firmware update");
  apply_default_check_->setGeometry(226, 7, 139, 18);
  // toggled also fires when code changes the tick, unlike clicked, which is why the presenter
  // needs its applying_ guard for the two saved settings.
  connect(upload_via_radio_check_, &QCheckBox::toggled, this,
          [this](bool on) { presenter_->upload_via_radio_changed(on); });
  connect(apply_default_check_, &QCheckBox::toggled, this,
          [this](bool on) { presenter_->apply_default_after_update_changed(on); });
  connect(keep_radio_check_, &QCheckBox::toggled, this, [this](bool on) { presenter_->keep_radio_changed(on); });

  default_button_ = speed_button(bar, "", "Reset all device settings to default state");
  bind_caption(default_button_, s_sdbf_default);
  QPalette p = default_button_->palette();
  p.setColor(QPalette::Button, to_qcolor(kDefaultFace));
  default_button_->setPalette(p);
  reset_button_ = speed_button(bar, "", "Software reset selected device");
  bind_caption(reset_button_, s_sdbf_reset);
  sleep_button_ = speed_button(bar, "", "Send to sleep selected device (with ctrl key - all checked devices)");
  bind_caption(sleep_button_, s_sdbf_sleep);
  wakeup_button_ = speed_button(bar, "", "Wake up selected device (with ctrl key - all checked devices)");
  bind_caption(wakeup_button_, s_sdbf_wakeup);
  time_sync_button_ = speed_button(bar, "", "Send system time to seleced device (for use in NMEA)");
  bind_caption(time_sync_button_, s_sdbf_time_sync_button);
  dock_button_ = speed_button(bar, "Dock", "Dock / undock this panel");
  dock_button_->setCheckable(true);
  dock_button_->setChecked(true);
  ctrl_button_ = speed_button(bar, "Ctrl", "'Ctrl' key emulation");
  ctrl_button_->setCheckable(true);
  tutorial_button_ = speed_button(bar, "Deep sleep", "");
  tutorial_button_->setEnabled(false);
  zero_imu_button_ = new QPushButton("Zero IMU", bar);
  add_proxy_button(default_button_, 0, 1, "Default", "");
  add_proxy_button(reset_button_, 1, 1, "", "");
  add_proxy_button(sleep_button_, 2, 1, "", "");
  add_proxy_button(wakeup_button_, 3, 1, "", "");
  add_proxy_button(time_sync_button_, 4, 1, "", "");
  add_proxy_button(dock_button_, 0, 2, "Dock", "");
  add_proxy_button(ctrl_button_, 1, 2, "", "");
  add_proxy_button(tutorial_button_, 2, 2, "Deep sleep", "");
  // The proxy is kept because arrange_lower_button_rows() moves it, and not the push button, along
  // with the row.
  zero_imu_proxy_ = add_proxy_button(zero_imu_button_, 3, 2, "", "");
  connect(default_button_, &QToolButton::clicked, this, [this] { presenter_->default_click(); });
  connect(reset_button_, &QToolButton::clicked, this, [this] { presenter_->reset_device(); });
  connect(sleep_button_, &QToolButton::clicked, this, [this] { presenter_->sleep_device(); });
  connect(wakeup_button_, &QToolButton::clicked, this, [this] { presenter_->wake_device(); });
  connect(time_sync_button_, &QToolButton::clicked, this, [this] { presenter_->time_sync(); });
  connect(zero_imu_button_, &QPushButton::clicked, this, [this] { presenter_->zero_imu(); });
  // A click has already flipped the button, so its new state is the wanted one. dock() may set the
  // state again without coming back here, because setChecked does not emit clicked.
  connect(dock_button_, &QToolButton::clicked, this, [this] { dock(dock_button_->isChecked()); });
  press_feedback_hook(bar);
}

void Tvodudoduz_symb_form::build_editors() {
  // All five boxes are children of the viewport, so cell rectangles can be used as their geometry
  // directly.
  QWidget* cells = grid_->viewport();
  float_edit_ = new QLineEdit(cells);
  int_edit_ = new QLineEdit(cells);
  text_edit_ = new QLineEdit(cells);
  masked_edit_ = new QLineEdit(cells);
  auto* combo = new panel_combo(cells);
  combo->presenter = presenter_.get();
  combo->setMaxVisibleItems(16);
  combo_edit_ = combo;
  // Both number wraps report every entry, even one equal to the value before. An entry
  // that is no number or outside the row's range is explained by the wrap and leaves the
  // row as the device has it: the bound the wrap itself falls back to is never written.
  const auto number_entered = [this] {
    if (hiding_) return;  // the box lost the focus because it is being hidden
    // The event filter judged the entry just before the wrap called here. A refused one is
    // cancelled and the flag cleared, so that it cannot spoil the next entry; any other is
    // committed.
    if (entry_refused_) {
      entry_refused_ = false;
      presenter_->cancel_editing();
    } else {
      presenter_->commit_editing();
    }
  };
  float_wrap_ = std::make_unique<tfloatedit_wrap>(float_edit_, false, nullptr, s_nil, 0.f, 1e9f, 0.f, 1,
                                                  number_entered);
  float_wrap_->always_notify = true;
  int_wrap_ = std::make_unique<tintedit_wrap>(int_edit_, false, nullptr, s_nil, 0, 100000000, 0, number_entered);
  int_wrap_->always_notify = true;
  // A minus typed into a row without negative values is refused with the range, not dropped
  // to turn the entry into a positive number the operator never typed.
  float_wrap_->keeps_sign = int_wrap_->keeps_sign = true;
  // A choice from the list completes the edit, so it is committed and the editor is then closed.
  combo_wrap_ = std::make_unique<tenumcombo_wrap>(combo_edit_, combo_style::drop_down_list, nullptr, nullptr, -1,
                                                  false, [this] {
                                                    presenter_->commit_editing();
                                                    presenter_->cancel_editing();
                                                  });
  // The filter is installed after the wraps are built. Qt runs the filter installed last first, so
  // entry_refused_ is settled before a wrap or the box itself handles the same event.
  for (QWidget* e : {static_cast<QWidget*>(float_edit_), static_cast<QWidget*>(int_edit_),
                     static_cast<QWidget*>(text_edit_), static_cast<QWidget*>(masked_edit_),
                     static_cast<QWidget*>(combo_edit_)}) {
    e->setFocusPolicy(Qt::StrongFocus);
    e->installEventFilter(this);
    e->hide();
  }
  hide_editors();
}

void Tvodudoduz_symb_form::on_tick() {
  presenter_->tick();
  press_feedback_tick();
  // The count starts at 3 when a trigger is sent. The next two ticks leave 2 and 1, still green;
  // the third leaves 0 and paints the idle colour, up to 300 ms after the click.
  if (location_trigger_blink_ > 0) {
    --location_trigger_blink_;
    paint_location_trigger();
  }
}

// The controls start hidden and have no position of their own; the presenter places them through
// place_row_control() on the rows they serve.
void Tvodudoduz_symb_form::build_row_controls() {
  QWidget* cells = grid_->viewport();
  boost_button_ = new QPushButton("Activate", cells);
  boost_button_->resize(kRowControlWidth, kRowControlHeight);
  boost_button_->hide();
  connect(boost_button_, &QPushButton::clicked, this, [this] { presenter_->activate_update_rate_boost(); });
  wifi_write_button_ = new QPushButton("Write Wi-Fi/UDP", cells);
  wifi_write_button_->resize(kRowControlWidth, kRowControlHeight);
  wifi_write_button_->hide();
  connect(wifi_write_button_, &QPushButton::clicked, this, [this] { presenter_->write_network_settings(); });
  // The frame is what gets placed and hidden. The button lies inside it with a one-pixel margin
  // and follows along.
  location_trigger_panel_ = new QFrame(cells);
  location_trigger_panel_->resize(kRowControlWidth, kRowControlHeight);
  location_trigger_panel_->hide();
  location_trigger_button_ = new QToolButton(location_trigger_panel_);
  location_trigger_button_->setText("Update");
  location_trigger_button_->setAutoRaise(true);
  location_trigger_button_->setGeometry(1, 1, kRowControlWidth - 2, kRowControlHeight - 2);
  location_trigger_button_->setAutoFillBackground(true);
  location_trigger_button_->raise();
  connect(location_trigger_button_, &QToolButton::clicked, this, [this] { presenter_->location_update_trigger(); });
  paint_location_trigger();
}

void Tvodudoduz_symb_form::paint_location_trigger() {
  QPalette p = location_trigger_button_->palette();
  // Both palette roles get the colour, so it shows whichever of them is used to fill the button.
  p.setColor(QPalette::Button, to_qcolor(location_trigger_blink_ > 0 ? kTriggerSent : kTriggerIdle));
  p.setColor(QPalette::Window, p.color(QPalette::Button));
  location_trigger_button_->setPalette(p);
  location_trigger_button_->update();
}

void Tvodudoduz_symb_form::location_trigger_sent() {
  location_trigger_blink_ = kTriggerBlinkTicks;
  paint_location_trigger();
}

// A control on a row: its right edge on the caption column's right edge, 2 pixels below
// the row's top; hidden for no row and for a row scrolled out of the visible cells.
void Tvodudoduz_symb_form::place_row_control(row_control control, int32_t grid_row) {
  QWidget* w = nullptr;
  switch (control) {
    case row_control::boost_activate: w = boost_button_; break;
    case row_control::location_trigger: w = location_trigger_panel_; break;
    case row_control::wifi_write: w = wifi_write_button_; break;
  }
  if (!w) return;
  // Also catches a row number left over from a longer tree, which would have no position in the
  // grid.
  if (grid_row < 0 || grid_row >= model_->rowCount()) {
    w->hide();
    return;
  }
  const int left = grid_->columnViewportPosition(0) + grid_->columnWidth(0) - w->width();
  const int row_top = grid_->rowViewportPosition(grid_row);
  const int top = row_top + kRowControlTop;
  // The control must fit whole. It is 19 pixels high and starts 2 below the row's top, so it ends
  // 21 below it: in a viewport of 360 pixels a row at 324 keeps its control (345), while one at
  // 342 loses it (363).
  if (row_top < 0 || top + w->height() > grid_->viewport()->height()) {
    w->hide();
    return;
  }
  if (w->pos() != QPoint(left, top)) w->move(left, top);
  w->show();
  // Raised above the other children of the viewport, such as a caption check box that spans the
  // same cell.
  w->raise();
}

void Tvodudoduz_symb_form::on_refresh() {
  // The presenter goes first, since it may lay the tree out anew and move the rows that the check
  // boxes are then aligned with.
  presenter_->refresh();
  sync_caption_boxes();
}

void Tvodudoduz_symb_form::enable_write_all(bool above_user) { write_all_button_->setEnabled(above_user); }

// Marks the buttons while Ctrl is held, whether by the key or by the panel's Ctrl button, since
// the host's listener passes on the combined state.
void Tvodudoduz_symb_form::ctrl_changed(bool held) {
  for (QToolButton* b : {write_all_button_, reset_button_, sleep_button_, wakeup_button_}) {
    QFont f = b->font();
    set_font_emphasis(f, held);
    b->setFont(f);
    b->update();
  }
}

// Only the constructor starts these timers, so after this call the panel no longer ticks or
// refreshes.
void Tvodudoduz_symb_form::stop_timers() {
  tick_timer_->stop();
  refresh_timer_->stop();
}

namespace {

// The modem's button on the map window's device bar, on the screen; none without a bar.
std::optional<QPoint> modem_button_on_screen(QWidget* map_window) {
  // Takes the first device bar found among the window's children. The point is returned in screen
  // coordinates because the bar and this panel have no common parent to measure from.
  for (QWidget* w : map_window->findChildren<QWidget*>())
    if (auto* bar = dynamic_cast<device_bar_widget*>(w)) return bar->mapToGlobal(device_bar_widget::kModemButtonAt);
  return std::nullopt;
}

void move_to_top(QWidget* w, int top) {
  // Leaves x alone and skips a widget already in place, so repeated calls cause no moves.
  if (w && w->y() != top) w->move(w->x(), top);
}

}  // namespace

// Lines the lower bar's rows up with the map window's modem button while docked, or puts them at
// their own places otherwise. The main buttons go to base, the Dock row one pitch below it and the
// check boxes one pitch above.
void Tvodudoduz_symb_form::arrange_lower_button_rows(QWidget* map_window) {
  if (!map_window || !isVisible()) return;
  constexpr int kPitch = proxy_button_y(1) - proxy_button_y(0);
  constexpr int kOwnBase = proxy_button_y(1);
  int base = kOwnBase;
  if (!docked()) {
    if (lower_bar_->height() != kLowerBarHeight) lower_bar_->setFixedHeight(kLowerBarHeight);
  } else if (const std::optional<QPoint> modem = modem_button_on_screen(map_window)) {
    base = lower_bar_->mapFromGlobal(*modem).y();
    // Refuses a base that would push the check boxes above the bar or the Dock row below it. If
    // the pitch were 25 and a button 22 high, an 82-pixel bar would accept a base from 25 to 35.
    if (base < kPitch || lower_bar_->height() < base + kPitch + kProxyHeight) base = kOwnBase;
  }
  for (QWidget* w : {static_cast<QWidget*>(default_button_), static_cast<QWidget*>(reset_button_),
                     static_cast<QWidget*>(sleep_button_), static_cast<QWidget*>(wakeup_button_),
                     static_cast<QWidget*>(time_sync_button_)})
    move_to_top(w, base);
  for (QWidget* w : {static_cast<QWidget*>(dock_button_), static_cast<QWidget*>(ctrl_button_),
                     static_cast<QWidget*>(tutorial_button_), static_cast<QWidget*>(zero_imu_proxy_)})
    move_to_top(w, base + kPitch);
  for (QWidget* w : {upload_via_radio_check_, keep_radio_check_, apply_default_check_}) move_to_top(w, base - kPitch);
  if (!docked()) return;
  // The map's right-end panel ends where the Default button's cell would follow its own
  // cells: its point 146 lies 7 pixels left of the button.
  constexpr int kPanelPoint = 146, kCellGap = 7;
  QWidget* right_down = map_window->findChild<QWidget*>("gdb_panel_rightdown");
  if (!right_down) return;
  const int d = default_button_->mapToGlobal(QPoint(0, 0)).x() - right_down->mapToGlobal(QPoint(kPanelPoint, 0)).x();
  // The excess over the 7-pixel gap is taken off the width. With a distance of 12 a 300-pixel
  // panel becomes 295; if its right edge stays put, point 146 moves 5 to the right and the
  // distance is 7.
  const int width = right_down->width() - (d - kCellGap);
  // An exact gap ends the adjustment, so calling again changes nothing. A width under 146 is
  // refused because the reference point itself would lie outside the panel.
  if (d == kCellGap || width < kPanelPoint) return;
  right_down->setFixedWidth(width);
}

void Tvodudoduz_symb_form::dock(bool docked) {
  // Keeps the button in step when dock() is called from code; for a click it changes nothing.
  dock_button_->setChecked(docked);
  if (!host_) return;
  if (docked) {
    setFloating(false);
    // The dock area would take the panel's small size hint and leave the value column a
    // sliver: it gets the panel's own width, or the one the operator gave it last.
    const int32_t kept = gparams().param_panel_width;
    host_->resizeDocks({this}, {kept > kCaptionWidth ? kept : kPanelWidth}, Qt::Horizontal);
    return;
  }
  const QRect client = host_->geometry();
  setFloating(true);
  setWindowTitle(QString::fromStdString(ml_string(s_sdbf_caption)));
  // Puts the floating panel along the main window's right edge at its full height. QRect::right()
  // is the last pixel inside, hence the + 1: a window from 0 to 999 and a panel 300 wide give a
  // left edge of 700.
  setGeometry(client.right() - width() + 1, client.top(), width(), client.height());
}

// ---- Events ----

void Tvodudoduz_symb_form::resizeEvent(QResizeEvent* event) {
  QDockWidget::resizeEvent(event);
  // Widths of a floating or hidden panel are not remembered, so dock() gets back the width last
  // used while docked.
  if (host_ && docked() && isVisible()) gparams().param_panel_width = width();
}

// Tells whether a number box holds a whole number text within the open row's range, which
// open_editor() put into the wrap. The box must be the float or the integer one.
bool Tvodudoduz_symb_form::entry_acceptable(QWidget* box) const {
  const std::string text = static_cast<QLineEdit*>(box)->text().trimmed().toStdString();
  if (box == float_edit_) {
    float x = 0;
    return read_decimal_text(text, x) && x >= float_wrap_->min() && x <= float_wrap_->max();
  }
  // std::from_chars does not take a leading plus, so it is skipped by hand. The whole text must be
  // used up: "+12" passes, while "12a", a lone "+", an empty box and 3000000000, which overflows,
  // are refused.
  const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  int32_t n = 0;
  const auto r = std::from_chars(first, text.data() + text.size(), n);
  return first != text.data() + text.size() && r.ec == std::errc() && r.ptr == text.data() + text.size() &&
         n >= int_wrap_->min() && n <= int_wrap_->max();
}

// The first part handles the grid's viewport, the second the editor boxes. Returning true keeps
// the event from the widget; false lets it go on as usual.
bool Tvodudoduz_symb_form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        pointer_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        presenter_->grid_mouse_move(grid_->columnAt(pointer_.x()), grid_->rowAt(pointer_.y()));
        return false;
      }
      case QEvent::Leave:
        // A negative x makes row_under_pointer() answer -1 until the pointer comes back.
        pointer_ = {-1, -1};
        presenter_->grid_mouse_move(-1, -1);
        return false;
      case QEvent::Resize:  // rows came into or went out of the visible cells
        sync_caption_boxes();
        return false;
      case QEvent::MouseButtonPress: {
        pointer_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        // An open editor gives its entry up before another cell takes the focus.
        if (open_kind_ != editor_kind::none) grid_->setFocus(Qt::MouseFocusReason);
        // Moving the focus normally commits the entry and closes the editor through the focus
        // handling; this covers an editor still open after that.
        if (open_kind_ != editor_kind::none) presenter_->commit_editing();
        // Looked up after the commit, because a committed value can lead to a new layout in which
        // another row lies under the pointer.
        const QModelIndex index = grid_->indexAt(pointer_);
        if (index.isValid()) {
          moving_current_ = true;
          grid_->setCurrentIndex(index);
          moving_current_ = false;
          grid_->setFocus(Qt::MouseFocusReason);
          presenter_->select_editor(index.column(), index.row());
        }
        // The view does not see the press, so its own handling cannot change the current cell a
        // second time.
        return true;
      }
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Points outside the cells give -1 for the column or row.
        presenter_->grid_click(grid_->columnAt(at.x()), grid_->rowAt(at.y()));
        return true;
      }
      default:
        return false;
    }
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // Hidden boxes are ignored, so events that arrive after an editor was closed have no effect.
  if (!widget || widget->isHidden()) return false;
  if (event->type() == QEvent::FocusIn) {
    presenter_->set_editing(true);
    return false;
  }
  const bool text_box = widget == text_edit_ || widget == masked_edit_;
  if (event->type() == QEvent::FocusOut && text_box) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Text boxes have no wrap, so leaving one commits it here. Switching to another window or
    // opening a popup, such as the box's context menu, keeps the entry open, and so does a focus
    // loss caused by hide_editors().
    if (!hiding_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      presenter_->commit_editing();
    }
    return false;
  }
  const bool number_box = widget == int_edit_ || widget == float_edit_;
  // Only the verdict is recorded. The event goes on to the box, and the wrap's report then runs
  // number_entered, which reads it.
  if (event->type() == QEvent::FocusOut && number_box) entry_refused_ = !entry_acceptable(widget);
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (enter && number_box) entry_refused_ = !entry_acceptable(widget);
  // In text boxes Enter commits and is used up; other keys, arrows included, go to the box for
  // normal editing.
  if (text_box) {
    if (!enter) return false;
    presenter_->commit_editing();
    return true;
  }
  // The presenter's answer decides whether the box still gets the key.
  if (key == Qt::Key_Up) return presenter_->editor_key_down(editor_key::up);
  if (key == Qt::Key_Down) return presenter_->editor_key_down(editor_key::down);
  if (enter) return presenter_->editor_key_down(editor_key::enter);
  return false;
}

void Tvodudoduz_symb_form::closeEvent(QCloseEvent* event) {
  presenter_->hide_editors();
  QDockWidget::closeEvent(event);  // closing is never refused
  // Closing by the title bar bypasses the program's panel switch, so the switch is told here.
  set_parameter_panel_visible(false);
}

// ---- parameter_grid_view ----

void Tvodudoduz_symb_form::set_row_count(int32_t rows) {
  // An unchanged count keeps the texts. A changed one clears them all, and the reset is guarded so
  // that no editor opens for a current cell that moved with it.
  if (rows == int32_t(model_->texts.size())) return;
  moving_current_ = true;
  model_->resize(rows);
  moving_current_ = false;
  sync_caption_boxes();
}

int32_t Tvodudoduz_symb_form::row_count() const { return int32_t(model_->texts.size()); }

void Tvodudoduz_symb_form::set_cell_text(int32_t column, int32_t row, const std::string& text) {
  if (row < 0 || row >= row_count() || column < 0 || column > 1) return;
  std::string& cell = model_->texts[size_t(row)][size_t(column)];
  if (cell == text) return;
  cell = text;
  // The text goes straight into the model without a dataChanged signal, so the cell is repainted
  // by hand, and only when its text is new.
  grid_->viewport()->update(grid_->visualRect(model_->index(row, column)));
}

std::string Tvodudoduz_symb_form::cell_text(int32_t column, int32_t row) const {
  if (row < 0 || row >= row_count() || column < 0 || column > 1) return {};
  return model_->texts[size_t(row)][size_t(column)];
}

int32_t Tvodudoduz_symb_form::row_under_pointer() const {
  if (pointer_.x() < 0 || grid_->columnAt(pointer_.x()) < 0) return -1;
  return grid_->rowAt(pointer_.y());
}

// An empty grid has no row at 0 and rowAt gives -1, which is reported as row 0.
int32_t Tvodudoduz_symb_form::top_row() const { return std::max(grid_->rowAt(0), 0); }

void Tvodudoduz_symb_form::set_top_row(int32_t row) {
  if (row < 0 || row >= row_count()) return;
  grid_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
}

void Tvodudoduz_symb_form::repaint_cells() {
  grid_->viewport()->update();
  // The check boxes are separate widgets, so repainting the cells does not move them.
  sync_caption_boxes();
}

void Tvodudoduz_symb_form::set_hint(const std::string& text, bool text_cursor) {
  grid_->viewport()->setToolTip(QString::fromStdString(text));
  grid_->viewport()->setCursor(text_cursor ? Qt::IBeamCursor : Qt::ArrowCursor);
}

// Opens the box of the wanted kind over the value cell, filled from the setup. For kind none it
// returns with nothing changed.
void Tvodudoduz_symb_form::open_editor(const editor_setup& setup, int32_t row) {
  QWidget* editor = nullptr;
  switch (setup.kind) {
    case editor_kind::integer:
      int_wrap_->caption_id = setup.prompt_id;
      // The range goes in before the value, so the value meets this row's limits and not those
      // left from before.
      int_wrap_->set_range(clamp_int(setup.min), clamp_int(setup.max));
      int_wrap_->set_value(clamp_int(setup.value));
      editor = int_edit_;
      break;
    case editor_kind::floating:
      float_wrap_->caption_id = setup.prompt_id;
      float_wrap_->set_range(float(setup.min), float(setup.max));
      float_wrap_->set_decimals(setup.decimals);
      float_wrap_->set_value(setup.value);
      editor = float_edit_;
      break;
    case editor_kind::text:
      text_edit_->setText(QString::fromStdString(setup.text));
      editor = text_edit_;
      break;
    case editor_kind::masked_text:
      masked_edit_->setEchoMode(setup.password ? QLineEdit::Password : QLineEdit::Normal);
      masked_edit_->setText(QString::fromStdString(setup.text));
      editor = masked_edit_;
      break;
    case editor_kind::combo: {
      // The captions are kept in a member because the wrap is handed a pointer to them.
      combo_values_.set_captions(setup.items);
      combo_wrap_->set_values(&combo_values_);
      // Setting the start position must not look like a choice by the operator, which would commit
      // and close the editor at once.
      const QSignalBlocker quiet(combo_edit_);
      combo_edit_->setCurrentIndex(setup.selection);
      editor = combo_edit_;
      break;
    }
    case editor_kind::none:
      return;
  }
  // Set before the focus moves: the focus event runs the presenter straight away, and by then the
  // open editor must be known.
  open_kind_ = setup.kind;
  editor->setGeometry(grid_->visualRect(model_->index(row, 1)));
  editor->show();
  editor->raise();
  editor->setFocus(Qt::OtherFocusReason);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
}

// Closes whichever editor is open without committing it. hiding_ stays set throughout, so focus
// and scroll events set off by the hiding are not taken for input.
void Tvodudoduz_symb_form::hide_editors() {
  open_kind_ = editor_kind::none;
  hiding_ = true;
  // The qualified call passes panel_combo's override by, so the presenter is not told of a list
  // closed by the operator.
  if (combo_edit_ && combo_edit_->view()->isVisible()) combo_edit_->QComboBox::hidePopup();
  // Read before the boxes are hidden, because hiding a focused widget can already move the focus
  // elsewhere.
  QWidget* focus = QApplication::focusWidget();
  bool had_focus = false;
  for (QWidget* e : {static_cast<QWidget*>(float_edit_), static_cast<QWidget*>(int_edit_),
                     static_cast<QWidget*>(text_edit_), static_cast<QWidget*>(masked_edit_),
                     static_cast<QWidget*>(combo_edit_)}) {
    if (!e) continue;
    // The focus may also sit in a child of the box, so descendants count as well.
    had_focus = had_focus || (focus && (focus == e || e->isAncestorOf(focus)));
    e->hide();
    e->resize(1, e->height());
  }
  if (float_wrap_) float_wrap_->set_range(float(-kOpenFloatBound), float(kOpenFloatBound));
  if (int_wrap_) int_wrap_->set_range(-kOpenIntBound, kOpenIntBound);
  // A hidden box keeps the keyboard focus when nothing else in the window takes it: the
  // keys typed next would go into it unseen and come back as an entry refused at the next
  // click. The grid takes the focus; the box's exit commits nothing and says nothing.
  if (had_focus && focus->hasFocus()) {
    const bool float_quiet = float_wrap_->quiet, int_quiet = int_wrap_->quiet;
    float_wrap_->quiet = int_wrap_->quiet = true;
    grid_->setFocus(Qt::OtherFocusReason);
    if (focus->hasFocus()) focus->clearFocus();
    // The earlier values are put back instead of false, so a wrap that was already quiet stays so.
    float_wrap_->quiet = float_quiet;
    int_wrap_->quiet = int_quiet;
  }
  hiding_ = false;
}

// Gives null for a combo box as well as for no editor; editor_text() then answers with an empty
// string.
QLineEdit* Tvodudoduz_symb_form::open_editor_widget() const {
  switch (open_kind_) {
    case editor_kind::integer: return int_edit_;
    case editor_kind::floating: return float_edit_;
    case editor_kind::text: return text_edit_;
    case editor_kind::masked_text: return masked_edit_;
    default: return nullptr;
  }
}

std::string Tvodudoduz_symb_form::editor_text() const {
  QLineEdit* e = open_editor_widget();
  return e ? e->text().toStdString() : std::string();
}

int32_t Tvodudoduz_symb_form::combo_position() const { return combo_edit_->currentIndex(); }

void Tvodudoduz_symb_form::show_combo_selection(int32_t position) {
  // Shows a position set by the presenter without its counting as a choice.
  const QSignalBlocker quiet(combo_edit_);
  combo_edit_->setCurrentIndex(position);
}

void Tvodudoduz_symb_form::show_editor_number(double value) {
  // Does nothing while a text box, a combo box or no editor is open. For an integer row the value
  // is cut to a whole number within int32 first.
  if (open_kind_ == editor_kind::integer) int_wrap_->set_value(clamp_int(value));
  if (open_kind_ == editor_kind::floating) float_wrap_->set_value(value);
}

bool Tvodudoduz_symb_form::text_editor_visible() const { return text_edit_->isVisible(); }

void Tvodudoduz_symb_form::set_combo_dropped(bool down) {
  if (down && combo_edit_->isVisible()) {
    combo_edit_->showPopup();
  } else if (!down && combo_edit_->view()->isVisible()) {
    // Closed through the base class so that combo_closed_up() is not called for the presenter's
    // own request.
    combo_edit_->QComboBox::hidePopup();
  }
}

bool Tvodudoduz_symb_form::combo_dropped() const { return combo_edit_->view()->isVisible(); }

// Each row has one check box, made at the first call and reused later with the new state. The
// row's address serves as the key.
void Tvodudoduz_symb_form::show_check_box(tvodudoduz_parameter& row, const row_check_box& box) {
  caption_box& entry = caption_boxes_[&row];
  entry.state = box;
  if (!entry.widget) {
    entry.widget = new QCheckBox(grid_->viewport());
    entry.widget->hide();
    const tvodudoduz_parameter* key = &row;
    // clicked fires for the operator alone, so the setChecked in place_caption_box() cannot loop
    // back. The lambda keeps the address merely as a key to look up.
    connect(entry.widget, &QCheckBox::clicked, this, [this, key] { caption_box_clicked(key); });
  }
  place_caption_box(&row, entry);
}

QCheckBox* Tvodudoduz_symb_form::caption_check_box(const tvodudoduz_parameter& row) const {
  const auto at = caption_boxes_.find(&row);
  return at == caption_boxes_.end() ? nullptr : at->second.widget;
}

// The row the shown tree has at a grid row, when it is the expected one. The pointer is
// only compared, never followed, until the tree has vouched for it.
tvodudoduz_parameter* Tvodudoduz_symb_form::live_row_at(int32_t grid_row, const tvodudoduz_parameter* expected) const {
  tsymb_vodudoduz_devices_list* list = presenter_->devices_list();
  trobot_vodudoduz_parameters_basedev* d = list ? list->shown_device() : nullptr;
  if (!d || !d->root || grid_row < 0 || grid_row >= row_count()) return nullptr;
  tvodudoduz_parameter* found = d->root->find_row(grid_row);
  // The pointer handed back comes from the shown tree itself, which is what lets callers follow it
  // and change the row.
  return found == expected ? found : nullptr;
}

// Over the caption cell of its row, the row's caption as its text.
void Tvodudoduz_symb_form::place_caption_box(const tvodudoduz_parameter* row, caption_box& box) {
  const row_check_box& st = box.state;
  // A box whose row has left the tree is hidden but stays in the map, ready for the same row to be
  // shown again.
  if (!st.visible || !live_row_at(st.top_row, row)) {
    box.widget->hide();
    return;
  }
  const int top = grid_->rowViewportPosition(st.top_row);
  // Unlike the row controls, a box may be cut off at the bottom: any row whose top is visible
  // keeps it.
  if (top < 0 || top >= grid_->viewport()->height()) {
    box.widget->hide();
    return;
  }
  box.widget->setGeometry(grid_->columnViewportPosition(0) + kCellPadding, top, grid_->columnWidth(0) - kCellPadding,
                          grid_->rowHeight(st.top_row));
  const QString text = QString::fromStdString(st.text);
  if (box.widget->text() != text) box.widget->setText(text);
  // Puts the box back to the row's recorded state, even if a click has flipped the widget
  // meanwhile.
  if (box.widget->isChecked() != st.checked) box.widget->setChecked(st.checked);
  box.widget->show();
}

void Tvodudoduz_symb_form::sync_caption_boxes() {
  for (auto& [row, box] : caption_boxes_) place_caption_box(row, box);
}

void Tvodudoduz_symb_form::caption_box_clicked(const tvodudoduz_parameter* key) {
  const auto at = caption_boxes_.find(key);
  if (at == caption_boxes_.end()) return;
  // The tree may have been replaced since the box was placed, so the row is looked up again. A
  // vanished row gives null, both casts fail and the box is hidden.
  tvodudoduz_parameter* row = live_row_at(at->second.state.top_row, key);
  if (auto* number = dynamic_cast<tvodudoduz_parameter_int_with_checkbox*>(row)) {
    number->operator_click_check_box();
  } else if (auto* group = dynamic_cast<tvodudoduz_parameters_group_with_checkbox*>(row)) {
    group->operator_click_check_box();
  } else {
    at->second.widget->hide();  // the row is gone from the shown tree
    return;
  }
  // A changed tick can alter which rows the tree shows and their places, so the grid is laid out
  // again.
  presenter_->relayout();
}

void Tvodudoduz_symb_form::set_zero_imu_button(bool enabled) {
  if (zero_imu_button_) zero_imu_button_->setEnabled(enabled);
}

void Tvodudoduz_symb_form::set_write_buttons(bool enabled) {
  write_modified_button_->setEnabled(enabled);
  QFont f = write_modified_button_->font();
  f.setBold(enabled);
  write_modified_button_->setFont(f);
  // Restores the caption, in case the buttons are disabled just while it is blanked; otherwise the
  // button would stay without text.
  if (!enabled) set_write_caption_blank(false);
  write_shape_->setVisible(enabled);
  cancel_button_->setEnabled(enabled);
}

void Tvodudoduz_symb_form::set_write_caption_blank(bool blank) {
  // Every refresh says so while nothing waits: the button is redrawn only when its caption
  // really changes.
  if (write_caption_blank_ == blank) return;
  write_caption_blank_ = blank;
  write_modified_button_->setText(blank ? "" : kWriteCaption);
  // Called again for the same place, column 2 of row 0, so that the proxy's caption changes
  // together with the button's.
  add_proxy_button(write_modified_button_, 2, 0, blank ? " " : kWriteProxyCaption, kWriteHint);
}

// The copy button sits on the first row (the CPU id's), at the right edge of its caption.
void Tvodudoduz_symb_form::show_copy_button(bool visible) {
  // Moved into the viewport once. setParent hides a widget, so its position and visibility are set
  // afterwards.
  if (copy_cpu_id_button_->parentWidget() != grid_->viewport()) copy_cpu_id_button_->setParent(grid_->viewport());
  copy_cpu_id_button_->move(grid_->columnWidth(0) - kCopyButtonWidth, 0);
  copy_cpu_id_button_->setVisible(visible);
}

// The panel's own button is asked directly too, so emulation works even when it is not registered
// as a Ctrl source.
bool Tvodudoduz_symb_form::ctrl_held() const { return ctrl_pressed() || ctrl_button_->isChecked(); }

void Tvodudoduz_symb_form::release_ctrl_emulation() { ctrl_button_->setChecked(false); }

void Tvodudoduz_symb_form::information_box(const std::string& text) {
  message_dlg(text, dlg_information, btn_ok);
}

// ---- main_panel_view ----

void Tvodudoduz_symb_form::copy_to_clipboard(const std::string& text) {
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

void Tvodudoduz_symb_form::set_upload_via_radio(bool checked, bool enabled) {
  // A tick that really changes reaches upload_via_radio_changed(). During create_editors() the
  // guard stops it; from refresh() the handler would store the value the setting already has.
  upload_via_radio_check_->setChecked(checked);
  upload_via_radio_check_->setEnabled(enabled);
}

void Tvodudoduz_symb_form::set_apply_default_after_update(bool checked) { apply_default_check_->setChecked(checked); }

bool Tvodudoduz_symb_form::upload_via_radio_ticked() const { return upload_via_radio_check_->isChecked(); }

}  // namespace vz
