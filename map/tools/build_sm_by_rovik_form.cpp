/*
 * Drives a dialog whose rows of point controls feed points_, the array that both recording and
 * calculation work on. Distances arrive through one process-wide forwarder, go to
 * add_pair_distance and are offered to all the points; the table shows the entries of the selected
 * point. The rows are built by the first open_window, not by the constructor, so code that touches
 * controls_ first checks points_made_ or runs from a row that exists. Outside data and device
 * writes go through links_, and a one-second timer refreshes the rows and clears old messages.
 */
#include "map/tools/build_sm_by_rovik_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "app/widgets/shown_timer.h"
#include "base/util/text_format.h"
#include "map/data/range_matrix.h"

namespace vz {

namespace {

constexpr double kMessageSeconds = 5;
// links_->now_days() counts in days, so durations in seconds are divided by this: 5 s is about
// 0.000058 day.
constexpr double kSecondsPerDay = 86400;
constexpr float kEditRange = 1000;  // metres either side of the origin
constexpr int kEditDecimals = 3;
constexpr int kFaceInset = 3;
const QColor kCalculatedFace(0x00, 0xFF, 0x00);

QString q(const std::string& s) { return QString::fromStdString(s); }

// The distance table's listeners stay for the whole run; the window that hears them may
// not, so the table holds this one forwarder and the forwarder the window.
class pair_forwarder final : public range_matrix_listener {
 public:
  void pair_distance(const range_pair_distance& p) override {
    // Distances that arrive while the window is hidden are dropped, so a recording left running
    // gains nothing until the window is shown again.
    if (form && form->isVisible()) form->add_pair_distance(p.tx, p.rx, p.metres);
  }
  Tbuild_sm_by_rovik_form* form = nullptr;
  // Kept apart from form: after a window is destroyed form is null but the subscription stands,
  // and the next window only has to set form again.
  bool subscribed = false;
};

pair_forwarder& forwarder() {
  static pair_forwarder f;
  return f;
}

}  // namespace

// The base class draws the ordinary button first, then the fill covers everything inside a 3-pixel
// rim, caption included, so the caption has to be drawn again. A 100 by 30 button gets a 94 by 24
// face.
void calibrate_location_button_t::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!calculated) return;
  QPainter p(this);
  const QRect face = rect().adjusted(kFaceInset, kFaceInset, -kFaceInset, -kFaceInset);
  p.fillRect(face, kCalculatedFace);
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(face, Qt::AlignCenter, text());
}

// links_ points at a shared default object from the start, so the methods use it without a null
// check. The point rows are left to make_points.
Tbuild_sm_by_rovik_form::Tbuild_sm_by_rovik_form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), links_(&shared_stand_in<auto_build_links_stand_in>()) {
  setObjectName("build_sm_by_rovik_form");
  setWindowTitle("Auto build map");
  auto* layout = new QVBoxLayout(this);

  points_panel_ = new QWidget(this);
  points_panel_->setObjectName("points_panel");
  auto* grid = new QGridLayout(points_panel_);
  grid->addWidget(new QLabel("X, m", points_panel_), 0, 1);
  grid->addWidget(new QLabel("Y, m", points_panel_), 0, 2);
  layout->addWidget(points_panel_);

  calculate_button_ = new calibrate_location_button_t("Calculate beacons locations", this);
  calculate_button_->setObjectName("calibrate_location_button");
  // Push buttons in a QDialog are auto-default, so without this Enter in a coordinate edit could
  // start a calculation.
  calculate_button_->setAutoDefault(false);
  layout->addWidget(calculate_button_);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo2");
  memo_->setReadOnly(true);
  memo_->setMaximumHeight(60);
  layout->addWidget(memo_);

  distances_label_ = new QLabel(this);
  distances_label_->setObjectName("point_distances_label");
  distances_grid_ = new QTableWidget(0, 2, this);
  distances_grid_->setObjectName("point_distances_grid");
  distances_grid_->setHorizontalHeaderLabels({"Beacon", "Distance"});
  distances_grid_->verticalHeader()->hide();
  distances_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(distances_label_);
  layout->addWidget(distances_grid_, 1);
  distances_label_->hide();
  distances_grid_->hide();

  auto* buttons = new QHBoxLayout;
  close_button_ = new QPushButton("Close", this);
  close_button_->setObjectName("close_button");
  save_close_button_ = new QPushButton("Save and close", this);
  save_close_button_->setObjectName("save_close_button");
  for (QPushButton* b : {close_button_, save_close_button_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
    // close() goes through closeEvent, which switches the height rows off again; a plain hide()
    // would leave them on.
    connect(b, &QPushButton::clicked, this, [this] { close(); });
  }
  layout->addLayout(buttons);

  popup_ = new QMenu(this);
  popup_->setObjectName("rovik_popup");

  connect(calculate_button_, &QPushButton::clicked, this, [this] { calculate_beacon_locations(); });
  timer_ = new QTimer(this);
  timer_->setObjectName("Timer1");
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { timer_tick(); });
  run_while_shown(timer_, this);
}

Tbuild_sm_by_rovik_form::~Tbuild_sm_by_rovik_form() {
  // Another window may have taken the forwarder over since, so it is cleared only if it still
  // names this one.
  if (forwarder().form == this) forwarder().form = nullptr;
}

// The object is not owned and must outlive its use here. Null brings the shared default back,
// which keeps links_ non-null.
void Tbuild_sm_by_rovik_form::set_links(auto_build_links* links) {
  links_ = links ? links : &shared_stand_in<auto_build_links_stand_in>();
}

// Must run once only, which open_window ensures through points_made_. Grid row 0 holds the
// headings and object names count from 1, so point 0 gets "p1_x_edit" in row 1.
void Tbuild_sm_by_rovik_form::make_points() {
  auto* grid = static_cast<QGridLayout*>(points_panel_->layout());
  for (int32_t i = 0; i < kAutoBuildPoints; ++i) {
    point_controls& c = controls_[size_t(i)];
    const std::string n = std::to_string(i + 1);
    c.caption = new QLabel(points_panel_);
    c.caption->setObjectName(q("p" + n + "_caption"));
    c.caption->setCursor(Qt::PointingHandCursor);
    c.x_edit = new QLineEdit(points_panel_);
    c.x_edit->setObjectName(q("p" + n + "_x_edit"));
    c.y_edit = new QLineEdit(points_panel_);
    c.y_edit->setObjectName(q("p" + n + "_y_edit"));
    c.lock = new QToolButton(points_panel_);
    c.lock->setObjectName(q("p" + n + "_lock"));
    c.lock->setAutoRaise(true);
    c.x_wrap = std::make_unique<tfloatedit_wrap>(c.x_edit, false, c.y_edit, s_nil, -kEditRange, kEditRange, 0.0f,
                                                 kEditDecimals);
    c.y_wrap = std::make_unique<tfloatedit_wrap>(c.y_edit, false, nullptr, s_nil, -kEditRange, kEditRange, 0.0f,
                                                 kEditDecimals);
    // The handlers capture the index and look the row up when called, so what is typed lands in
    // points_ at once.
    c.x_wrap->on_change = [this, i] { points_[size_t(i)].x = controls_[size_t(i)].x_wrap->value(); };
    c.y_wrap->on_change = [this, i] { points_[size_t(i)].y = controls_[size_t(i)].y_wrap->value(); };
    // A QLabel has no click signal, so presses on the caption, like focus entering the edits, are
    // caught in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(c.caption), static_cast<QWidget*>(c.x_edit),
                       static_cast<QWidget*>(c.y_edit)})
      w->installEventFilter(this);
    connect(c.lock, &QToolButton::clicked, this, [this, i] { save_click(i); });
    grid->addWidget(c.caption, i + 1, 0);
    grid->addWidget(c.x_edit, i + 1, 1);
    grid->addWidget(c.y_edit, i + 1, 2);
    grid->addWidget(c.lock, i + 1, 3);
    refresh(i);
  }
  // Set last, so that eventFilter ignores events arriving while the rows are half built.
  points_made_ = true;
}

// A press on a caption is consumed here. Focus events are only observed and passed on, since the
// edit still has to handle them itself.
bool Tbuild_sm_by_rovik_form::eventFilter(QObject* watched, QEvent* event) {
  for (int32_t i = 0; points_made_ && i < kAutoBuildPoints; ++i) {
    const point_controls& c = controls_[size_t(i)];
    if (watched == c.caption && event->type() == QEvent::MouseButtonPress) {
      choose_rovik_popup(i);
      return true;
    }
    if ((watched == c.x_edit || watched == c.y_edit) && event->type() == QEvent::FocusIn) edit_enter(i);
  }
  return QDialog::eventFilter(watched, event);
}

// The rows and the forwarder are set up on the first opening only; recorded points and coordinates
// survive closing. Later openings reset just the button colour, the title and the selection.
// default_rovik comes after make_points so that it can update the caption.
void Tbuild_sm_by_rovik_form::open_window() {
  if (!points_made_) {
    make_points();
    pair_forwarder& f = forwarder();
    if (!f.subscribed) main_range_matrix().subscribe(&f);
    f.subscribed = true;
    f.form = this;
  }
  if (isMinimized()) showNormal();
  show();
  calculate_button_->calculated = false;
  // calculated is a plain field, so changing it repaints nothing by itself.
  calculate_button_->update();
  // Point 0 alone gets a default on opening; another point gets one when its recording starts, in
  // save_click.
  default_rovik(0);
  setWindowTitle("Auto build map");
  select_point(-1);
  switch_height_rows(true);
  links_->read_beacon_params();
}

void Tbuild_sm_by_rovik_form::closeEvent(QCloseEvent* event) {
  switch_height_rows(false);
  QDialog::closeEvent(event);
}

void Tbuild_sm_by_rovik_form::switch_height_rows(bool shown) { links_->switch_height_rows(shown); }

// add_distance returning true triggers a redraw of the selected point's table, whichever point
// took the distance. With no point selected the redraw returns at once.
void Tbuild_sm_by_rovik_form::add_pair_distance(int32_t transmitter, int32_t receiver, float metres) {
  for (tauto_build_submap_point& p : points_)
    if (p.add_distance(transmitter, receiver, metres)) fill_distances_grid();
}

// The edits are read once more so that the calculation uses exactly what they hold now. Messages
// are shown before the abort test, so an aborted run still reports; as each replaces the one
// before, the last stays in view.
void Tbuild_sm_by_rovik_form::calculate_beacon_locations() {
  if (points_made_)
    for (int32_t i = 0; i < kAutoBuildPoints; ++i) {
      points_[size_t(i)].x = controls_[size_t(i)].x_wrap->value();
      points_[size_t(i)].y = controls_[size_t(i)].y_wrap->value();
    }
  // The vz:: is needed: inside the class the bare name finds this member, not the free function.
  const auto_build_calculation result = vz::calculate_beacon_locations(
      links_->awake_beacons(), points_, [this](int32_t address) { return links_->device_height(address); });
  for (const std::string& m : result.messages) show_message(m, kMessageSeconds);
  if (result.aborted) return;
  for (const auto_build_beacon& b : result.beacons)
    if (b.location)
      links_->apply_location(b.address, float(b.location->x), float(b.location->y), float(b.location->z));
  calculate_button_->calculated = true;
  calculate_button_->update();
}

// A negative index means no selection and hides the table. Choosing the point already selected
// does not rebuild it, so callers that changed its entries must call fill_distances_grid
// themselves.
void Tbuild_sm_by_rovik_form::select_point(int32_t index) {
  const int32_t previous = selected_;
  selected_ = index;
  if (index < 0) {
    distances_label_->hide();
    distances_grid_->hide();
    return;
  }
  if (index != previous) fill_distances_grid();
}

void Tbuild_sm_by_rovik_form::fill_distances_grid() {
  if (selected_ < 0 || selected_ >= kAutoBuildPoints) return;
  const tauto_build_submap_point& p = points_[size_t(selected_)];
  distances_label_->setText(q(std::string("Distances for point ") + p.letter()));
  distances_label_->show();
  distances_grid_->setRowCount(0);
  for (const auto_build_sample_entry& e : p.entries) {
    // Written as a negation so that NaN is dropped along with negative results: 2.5, -1 and NaN
    // give one row.
    if (!(e.result >= 0)) continue;
    const int row = distances_grid_->rowCount();
    distances_grid_->insertRow(row);
    distances_grid_->setItem(row, 0, new QTableWidgetItem(QString::number(e.address)));
    distances_grid_->setItem(row, 1, new QTableWidgetItem(q(float_to_text(e.result, 3, false))));
  }
  distances_grid_->show();
}

// Does nothing while the window is hidden. Otherwise it replaces the text and restarts the expiry,
// which timer_tick checks.
void Tbuild_sm_by_rovik_form::show_message(const std::string& text, double seconds) {
  if (!isVisible()) return;
  message_expiry_ = links_->now_days() + seconds / kSecondsPerDay;
  memo_->setPlainText(q(text));
}

std::string Tbuild_sm_by_rovik_form::message_text() const { return memo_->toPlainText().toStdString(); }

// Keeps a choice already made. Otherwise it takes the last of the awake ones, or leaves the point
// without one if none is awake.
void Tbuild_sm_by_rovik_form::default_rovik(int32_t index) {
  tauto_build_submap_point& p = points_[size_t(index)];
  if (p.has_rovik()) return;
  const std::vector<int32_t> roviks = links_->awake_roviks();
  if (roviks.empty()) return;
  p.rovik = roviks.back();
  if (points_made_) update_location_caption(index);
}

void Tbuild_sm_by_rovik_form::timer_tick() {
  if (!isVisible()) return;
  // Zero means no message is waiting to expire. With a one-second beat a 5 s message goes at the
  // first tick after its time is up.
  if (message_expiry_ != 0 && links_->now_days() > message_expiry_) {
    memo_->clear();
    message_expiry_ = 0;
  }
  for (int32_t i = 0; points_made_ && i < kAutoBuildPoints; ++i) refresh(i);
}

void Tbuild_sm_by_rovik_form::save_click(int32_t index) {
  tauto_build_submap_point& p = points_[size_t(index)];
  // Read before toggle_recording changes the state; a default is needed only when a recording
  // starts.
  const bool starting = p.state == tauto_build_submap_point::kIdle;
  p.toggle_recording();
  if (starting && !p.has_rovik()) default_rovik(index);
  refresh(index);
  // The entries changed under the table when this point was already the one shown.
  const bool same = selected_ == index;
  select_point(index);
  if (same) fill_distances_grid();
}

// popup() returns at once and the choice arrives later through triggered, hence the captures by
// value. With nothing awake no menu opens.
void Tbuild_sm_by_rovik_form::choose_rovik_popup(int32_t index) {
  popup_->clear();
  for (int32_t address : links_->awake_roviks()) {
    QAction* a = popup_->addAction(q("Rovik n" + std::to_string(address)));
    a->setData(address);
    connect(a, &QAction::triggered, this, [this, index, address] { rovik_menu_click(index, address); });
  }
  if (popup_->actions().isEmpty()) return;
  popup_->popup(controls_[size_t(index)].caption->mapToGlobal(QPoint(0, 0)));
}

void Tbuild_sm_by_rovik_form::rovik_menu_click(int32_t index, int32_t address) { set_rovik(index, address); }

// Replaces whatever was set, unlike default_rovik, which keeps it.
void Tbuild_sm_by_rovik_form::set_rovik(int32_t index, int32_t address) {
  points_[size_t(index)].rovik = address;
  if (points_made_) update_location_caption(index);
}

void Tbuild_sm_by_rovik_form::edit_enter(int32_t index) { select_point(index); }

void Tbuild_sm_by_rovik_form::update_location_caption(int32_t index) {
  controls_[size_t(index)].caption->setText(q(points_[size_t(index)].location_caption()));
}

void Tbuild_sm_by_rovik_form::update_save_caption(int32_t index) {
  const tauto_build_submap_point& p = points_[size_t(index)];
  point_controls& c = controls_[size_t(index)];
  c.lock->setText(q(p.save_caption()));
  // The coordinates are locked while the state is zero or above, so they cannot be edited under a
  // point in that state.
  c.x_wrap->set_read_only(p.state >= 0);
  c.y_wrap->set_read_only(p.state >= 0);
}

void Tbuild_sm_by_rovik_form::refresh(int32_t index) {
  // make_points calls this before points_made_ is set, so a row whose caption already exists is
  // let through.
  if (!points_made_ && !controls_[size_t(index)].caption) return;
  update_location_caption(index);
  update_save_caption(index);
}

}  // namespace vz
