#include "map/window/map_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <functional>

#include "app/shell/main_window_links.h"
#include "app/shell/modifier_keys.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/messages_panel.h"
#include "app/widgets/proxy_buttons.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/build_profile.h"
#include "base/state/busy_predicates.h"
#include "base/state/global_state.h"
#include "base/strings/enum_values.h"
#include "base/strings/string_table.h"
#include "base/util/colors.h"
#include "base/util/mono_clock.h"
#include "base/util/program_folder.h"
#include "base/util/switches.h"
#include "live/curves/curve_settings.h"
#include "live/curves/track_curves.h"
#include "live/trackers/device_health.h"
#include "live/trackers/fix_buffers.h"
#include "map/assistant/window/abm_progress_tree_view.h"
#include "map/data/beacon_drag.h"
#include "map/data/floors_model.h"
#include "map/data/limiting_zone_model.h"
#include "map/editors/map_editors.h"
#include "map/engine/view_plane_ops.h"
#include "map/engine/view_settings.h"
#include "map/view/map_buttons.h"
#include "tessaro.h"
#include "tessaro_line.h"

namespace vz {

namespace {

QColor colour_word(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

// The edit controls whose focus keeps the shortcuts quiet: typing must reach them.
bool editing_text(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return !e->isReadOnly();
  return false;
}

// The keys held, followed through the application's key events whichever control has
// the keyboard. A key pressed since the last poll counts as down for that poll even when
// it is already up again, and a press or release asks the watching windows for a poll at
// once: a quick tap between two timer polls is not lost.
class tracked_keys : public QObject, public key_state_source {
 public:
  tracked_keys() { qApp->installEventFilter(this); }
  bool key_down(int key) override { return down_.count(key) > 0 || pressed_.count(key) > 0; }
  bool ctrl() override { return vz::ctrl_pressed() || key_down(Qt::Key_Control); }
  bool shift() override { return vz::shift_pressed() || key_down(Qt::Key_Shift); }
  bool alt() override { return vz::alt_pressed() || key_down(Qt::Key_Alt); }
  bool foreground() override { return QApplication::activeWindow() != nullptr; }
  void polled() override { pressed_.clear(); }
  // Runs `poll` of the receiver after key presses and releases, queued (never inside
  // another control's key handling), for as long as the receiver lives.
  void watch(QObject* receiver, std::function<void()> poll) {
    std::erase_if(watchers_, [](const watcher& w) { return w.receiver.isNull(); });
    watchers_.push_back({receiver, std::move(poll)});
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // A key event passes the filter once for each control it is offered to on its way
    // up: the sets take it once, and one poll answers them all.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (!k->isAutoRepeat()) {
        if (e->type() == QEvent::KeyPress) {
          down_.insert(k->key());
          pressed_.insert(k->key());
        } else {
          down_.erase(k->key());
        }
        request_poll();
      }
    } else if (e->type() == QEvent::ApplicationDeactivate) {
      down_.clear();
      pressed_.clear();
    }
    return QObject::eventFilter(o, e);
  }

 private:
  void request_poll() {
    if (poll_pending_) return;
    poll_pending_ = true;
    QMetaObject::invokeMethod(this, [this] {
      poll_pending_ = false;
      std::erase_if(watchers_, [](const watcher& w) { return w.receiver.isNull(); });
      const std::vector<watcher> now = watchers_;  // a poll may add a window
      for (const watcher& w : now)
        if (!w.receiver.isNull()) w.poll();
    }, Qt::QueuedConnection);
  }

  struct watcher {
    QPointer<QObject> receiver;
    std::function<void()> poll;
  };
  std::set<int> down_, pressed_;
  std::vector<watcher> watchers_;
  bool poll_pending_ = false;
};

tracked_keys& tracked_application_keys() {
  static tracked_keys keys;
  return keys;
}

// The bar under the messages lists: dragging it sets their height.
class top_splitter : public QWidget {
 public:
  top_splitter(Tvodudoduz_graph_form& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("Splitter_top");
    setFixedHeight(5);
    setCursor(Qt::SizeVerCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { dragging_ = e->button() == Qt::LeftButton; }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragging_) form_.splitter_drag(mapTo(&form_, e->position().toPoint()).y());
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (!dragging_) return;
    dragging_ = false;
    form_.splitter_moved();
  }

 private:
  Tvodudoduz_graph_form& form_;
  bool dragging_ = false;
};

QTimer* make_timer(QObject* owner, int ms) {
  auto* t = new QTimer(owner);
  t->setInterval(ms);
  return t;
}

}  // namespace

// ---- map image ----

tmap_image::tmap_image(Tvodudoduz_graph_form& form, QWidget* parent) : QWidget(parent), form_(form) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
}

void tmap_image::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  form_.paint_map(p, e->rect());
}

void tmap_image::mousePressEvent(QMouseEvent* e) {
  moved_since_press_ = false;
  const QPoint pt = e->position().toPoint();
  form_.map_mouse_down(pt.x(), pt.y(), e->button(), e->modifiers());
}

void tmap_image::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() != Qt::NoButton) moved_since_press_ = true;
  const QPoint pt = e->position().toPoint();
  form_.map_mouse_move(pt.x(), pt.y(), e->buttons());
}

void tmap_image::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  form_.map_mouse_up(pt.x(), pt.y());
  // A click is a press and release without movement between them.
  if (!moved_since_press_ && e->button() == Qt::LeftButton) form_.map_click(e->modifiers());
}

void tmap_image::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  form_.map_double_click(pt.x(), pt.y(), e->modifiers());
}

void tmap_image::wheelEvent(QWheelEvent* e) {
  const QPoint pt = e->position().toPoint();
  form_.map_wheel(pt.x(), pt.y(), e->angleDelta().y(), e->modifiers());
}

void tmap_image::leaveEvent(QEvent*) { form_.cancel_map_hint(); }

void tmap_image::resizeEvent(QResizeEvent*) { form_.map_resized_to(width(), height()); }

// ---- the window ----

Tvodudoduz_graph_form::Tvodudoduz_graph_form(trobot_map_view& view, const map_window_links& links, QWidget* parent)
    : QWidget(parent), view_(view), links_(links), keys_(&application_keys()) {
  tracked_application_keys().watch(this, [this] {
    if (keys_ == &application_keys()) poll_keyboard_shortcuts();
  });
  setObjectName("graph_form");
  // The dock site paints its idle picture; the window covers it wholly.
  setAutoFillBackground(true);
  global_params& g = gparams();
  messages_left_ = std::make_unique<tmessages_list>("");
  messages_right_ = std::make_unique<tmessages_list>("");
  messages_left_->set_partner(messages_right_.get());
  messages_right_->set_partner(messages_left_.get());
  for (auto& slot : status_slots_) slot = std::make_unique<tmessages_list_item>(-1, 0, false);
  view_plane_slot_ = std::make_unique<tmessages_list_item>(-2, 0, false);
  // The toolbar's player and recorder cells.
  player_cells_ = std::make_unique<map_player_cells>(*this, *links_.player, *links_.recorder, *links_.live);
  links_.player_cells = player_cells_.get();
  recorder_slot_ = std::make_unique<tmessages_list_item>(-3, 0, false);
  // The bottom button rows and the top buttons.
  rows_overlay_ = std::make_unique<map_rows_overlay>(*links_.rows, *links_.panels, demo_);

  slides_.left.set_shown(g.hide_panel_left);
  slides_.right.set_shown(g.hide_panel_right);
  slides_.bottom.set_shown(g.hide_panel_bottom);
  slides_.top.set_shown(g.hide_panel_top);
  refresh_rate_ = std::clamp(int(g.map_refresh_rate), 1, 100);
  dots_timeout_ = std::clamp(int(g.dots_timeout), 1, 999);
  tables_.distance_mode = g.mode_distances <= 25 || g.mode_distances == kDistanceHideMobile ||
                                  g.mode_distances == kDistanceCollapsed
                              ? g.mode_distances
                              : 0;
  map_background_ = color_to_dib(color_t(g.background_color)) & 0xFFFFFF;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // The two messages lists above the map.
  alarm_panel_ = new QWidget(this);
  alarm_panel_->setObjectName("alarm_panel");
  full_size_[size_t(side_panel::top)] = std::max(int(g.messages_panel_height), 0);
  auto* alarm_layout = new QHBoxLayout(alarm_panel_);
  alarm_layout->setContentsMargins(0, 0, 0, 0);
  alarm_layout->setSpacing(1);
  alarm_memo_left_ = new messages_panel(alarm_panel_);
  alarm_memo_right_ = new messages_panel(alarm_panel_);
  alarm_layout->addWidget(alarm_memo_left_, 1);
  alarm_layout->addWidget(alarm_memo_right_, 1);
  outer->addWidget(alarm_panel_);
  create_admin_panel(outer);
  splitter_top_ = new top_splitter(*this, this);
  outer->addWidget(splitter_top_);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  reserved_panel_ = new QWidget(this);
  reserved_panel_->setObjectName("reserved_panel");
  auto* left_layout = new QVBoxLayout(reserved_panel_);
  left_layout->setContentsMargins(4, 4, 4, 4);
  auto* clear_button = new QPushButton(QString::fromStdString(ml_string(s_gdbf_clear_map)), reserved_panel_);
  freeze_button_ = new QPushButton(QString::fromStdString(ml_string(s_gdbf_freeze_screen)), reserved_panel_);
  auto* logo = new QPushButton(QStringLiteral("vodudoduz"), reserved_panel_);
  logo->setFlat(true);
  left_layout->addWidget(clear_button);
  left_layout->addWidget(freeze_button_);
  create_map_file_buttons(reserved_panel_, left_layout);
  create_floor_panel(reserved_panel_, left_layout);
  create_device_counters(reserved_panel_, left_layout);
  create_command_widgets(reserved_panel_, left_layout);
  create_value_edits(reserved_panel_, left_layout);
  // The robot path view: which sensor paths of a robot the map draws.
  robot_path_view_panel_ = new QWidget(reserved_panel_);
  robot_path_view_panel_->setObjectName("robot_path_view_panel");
  auto* path_layout = new QHBoxLayout(robot_path_view_panel_);
  path_layout->setContentsMargins(0, 0, 0, 0);
  us_path_allow_button_ = new QPushButton(QStringLiteral("US"), robot_path_view_panel_);
  us_path_allow_button_->setObjectName("us_path_allow_button");
  odometry_path_allow_button_ = new QPushButton(QStringLiteral("ODO"), robot_path_view_panel_);
  odometry_path_allow_button_->setObjectName("odometry_path_allow_button");
  for (QPushButton* b : {us_path_allow_button_, odometry_path_allow_button_}) {
    b->setCheckable(true);
    b->setChecked(true);
    path_layout->addWidget(b);
  }
  robot_path_view_panel_->hide();
  left_layout->addWidget(robot_path_view_panel_);
  left_layout->addStretch(1);
  left_layout->addWidget(logo);
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_map(false); });
  connect(freeze_button_, &QPushButton::clicked, this, [this] { toggle_screen_freeze(false); });
  connect(logo, &QPushButton::clicked, this, [this] { logo_click(); });
  // The panel's buttons and floor boxes are taller than a small screen: the panel scrolls
  // there, so the window (and the main window around it) still fits the screen.
  reserved_scroll_ = new QScrollArea(this);
  reserved_scroll_->setObjectName("reserved_scroll");
  reserved_scroll_->setFrameShape(QFrame::NoFrame);
  reserved_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reserved_scroll_->setWidgetResizable(true);
  reserved_scroll_->setWidget(reserved_panel_);
  middle->addWidget(reserved_scroll_);

  map_panel_ = new QWidget(this);
  map_panel_->setObjectName("map_panel");
  map_image_ = new tmap_image(*this, map_panel_);
  map_image_->setObjectName("map_image");
  progress_tree_ = new abm_progress_tree_view(map_image_);
  nocon_label_ = new QLabel(map_panel_);
  nocon_label_->setStyleSheet("color: red; font-weight: bold; font-family: Arial;");
  nocon_label_->setAlignment(Qt::AlignCenter);
  nocon_label_->hide();
  middle->addWidget(map_panel_, 1);
  outer->addLayout(middle, 1);

  device_select_panel_ = new QWidget(this);
  device_select_panel_->setObjectName("device_select_panel");
  auto* bottom = new QHBoxLayout(device_select_panel_);
  bottom->setContentsMargins(7, 7, 0, 7);
  auto* reserved = new QPushButton(QStringLiteral("Reserved"), device_select_panel_);
  reserved->setObjectName("device_bar_placeholder");
  reserved->setEnabled(false);
  reserved->setFixedSize(66, 18);
  bottom->addWidget(reserved, 0, Qt::AlignTop | Qt::AlignLeft);
  bottom->addStretch(1);
  // The map file buttons end the bar on its grid of cells; the docked parameter panel's
  // lower rows continue that grid to the right (the panel sizes this one to fit).
  auto* right_down = new QWidget(device_select_panel_);
  right_down->setObjectName("gdb_panel_rightdown");
  right_down->setFixedWidth(proxy_button_x(2));
  struct file_cell {
    const char* name;
    int column, row;
  };
  for (const file_cell& c : {file_cell{"save_map_button", 0, 0}, file_cell{"load_map_button", 1, 0},
                             file_cell{"erase_map_button", 0, 1}}) {
    auto* b = findChild<QPushButton*>(c.name);
    if (!b) continue;
    const bool hidden = b->isHidden();
    b->setParent(right_down);
    QFont f = b->font();
    f.setPixelSize(11);
    b->setFont(f);
    // The bar's own margin stands for the first row's top.
    b->setGeometry(proxy_button_x(c.column), proxy_button_y(c.row) - proxy_button_y(0), kProxyWidth, kProxyHeight);
    b->setVisible(!hidden);
  }
  create_load_map_option(right_down);
  bottom->addWidget(right_down);
  outer->addWidget(device_select_panel_);

  for (side_panel p : {side_panel::left, side_panel::bottom, side_panel::top}) apply_slide(p);

  back_buffer_ = std::make_unique<tbmp_buf>(5200, 2200);
  view_.set_panel(this);
  repaint_requested = true;

  timer_main_ = make_timer(this, 100);
  timer_30ms_ = make_timer(this, 30);
  timer_100ms_ = make_timer(this, 100);
  timer_500ms_ = make_timer(this, 500);
  timer_3s_ = make_timer(this, 3000);
  frame_timer_ = make_timer(this, 0);
  frame_timer_->setSingleShot(true);
  frame_timer_->setTimerType(Qt::PreciseTimer);
  connect(frame_timer_, &QTimer::timeout, this, [this] { frame_timer_tick(); });
  connect(timer_main_, &QTimer::timeout, this, [this] { timer_main_tick(); });
  connect(timer_30ms_, &QTimer::timeout, this, [this] { timer_30ms_tick(); });
  connect(timer_100ms_, &QTimer::timeout, this, [this] { timer_100ms_tick(); });
  connect(timer_500ms_, &QTimer::timeout, this, [this] { timer_500ms_tick(); });
  connect(timer_3s_, &QTimer::timeout, this, [this] { timer_3s_tick(); });
  map_refresh_set();
}

Tvodudoduz_graph_form::~Tvodudoduz_graph_form() {
  // The cell editor loses the focus as it goes, which would commit into a window that is
  // no longer whole: it goes first, with nothing to commit.
  cell_edit_kind_ = 0;
  delete cell_edit_;
  cell_edit_ = nullptr;
  // The view outlives the window: it must not keep pointing at it.
  if (view_.panel() == this) view_.set_panel(nullptr);
  if (view_.links().window == this) view_.links().window = &shared_stand_in<map_view_window_stand_in>();
}

void Tvodudoduz_graph_form::create_map_file_buttons(QWidget* parent, QVBoxLayout* layout) {
  auto* save = new QPushButton(QString::fromStdString(ml_string(s_gdbf_save_map)), parent);
  auto* load = new QPushButton(QString::fromStdString(ml_string(s_gdbf_load_map)), parent);
  save->setObjectName("save_map_button");
  load->setObjectName("load_map_button");
  layout->addWidget(save);
  layout->addWidget(load);
  auto* axes = new QPushButton(QStringLiteral("X"), parent);
  axes->setObjectName("axis_setup_button");
  axes->setToolTip(QStringLiteral("Place beacons along X axis"));
  axes->setCheckable(true);
  layout->addWidget(axes);
  connect(axes, &QPushButton::toggled, this, [this](bool down) {
    axis_setup_.set_button_down(down);
    repaint_requested = true;
  });
  connect(save, &QPushButton::clicked, this, [this] { links_.map_files->save_map(); });
  connect(load, &QPushButton::clicked, this, [this] {
    stream_capture_off();
    links_.map_files->load_map(load_map_option());
  });
}

namespace {

// Each item's text sits in the middle of its line, as the box's narrow cell shows it.
class centred_items : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
  }
};

}  // namespace

// The load mode sits in the last free cell under "Load map"; a new window starts on "New".
void Tvodudoduz_graph_form::create_load_map_option(QWidget* cell_panel) {
  static const tenumsvals modes({"New", "Merge"});
  auto* combo = new QComboBox(cell_panel);
  combo->setObjectName("load_map_option_combo");
  combo->setToolTip(QStringLiteral("Load map mode - click to switch: New (replace the map) / Merge (add to it)"));
  combo->setItemDelegate(new centred_items(combo));
  QFont f = combo->font();
  f.setPixelSize(11);
  combo->setFont(f);
  combo->setGeometry(proxy_button_x(1), proxy_button_y(1) - proxy_button_y(0), kProxyWidth, kProxyHeight);
  load_map_option_wrap_ = std::make_unique<tenumcombo_wrap>(combo, combo_style::drop_down_list, nullptr, &modes, 0,
                                                            false, nullptr);
}

int32_t Tvodudoduz_graph_form::load_map_option() const {
  return load_map_option_wrap_ ? std::max(0, load_map_option_wrap_->get_index()) : 0;
}

void Tvodudoduz_graph_form::finish_creation() {
  fit_map_image();
  if (first_show_pending_) {
    first_show_pending_ = false;
    view_.create_map_items();
    set_map_background(map_background_);
  }
  // The 30 ms timer runs only while a click waits for its selection.
  for (QTimer* t : {timer_main_, timer_100ms_, timer_500ms_, timer_3s_}) t->start();
  warn_second_instance();
}

// ---- timers ----

void Tvodudoduz_graph_form::map_refresh_set() {
  timer_main_->setInterval(map_refresh_interval_ms(refresh_rate_));
  pacer_.set_interval_ms(timer_main_->interval());
}

void Tvodudoduz_graph_form::request_data_repaint() {
  ++data_frames_asked_;
  repaint_requested = true;
  if (!frame_timer_->isActive()) frame_timer_->start(pacer_.wait_ms(mono_now()));
}

void Tvodudoduz_graph_form::frame_timer_tick() {
  frame_timer_->stop();  // stepped by a test rather than fired
  // What the main tick would find first: no map to paint, or the map's size is not settled.
  if (main_timer_busy_ || map_resized_ || !view_.links().floors->exists() || map_image_->isHidden()) return;
  paint_when_due(false);
}

void Tvodudoduz_graph_form::paint_when_due(bool clock_beat) {
  if (view_.rendering) return;
  if (!repaint_requested) return;
  const double now = mono_now();
  if (const int wait = pacer_.wait_ms(now); wait > 0) {
    if (!frame_timer_->isActive()) frame_timer_->start(wait);
    return;
  }
  repaint_requested = false;
  const screen_freeze::repaint r = freeze_.on_repaint_request();
  if (!r.notice.empty()) show_notice2(r.notice, "", 1, kColourRed, 12);
  if (r.invalidate) {
    map_image_->update();
    last_tick_invalidated_ = true;
    pacer_.painted(now, !clock_beat);
  }
}

int Tvodudoduz_graph_form::main_interval_ms() const { return timer_main_->interval(); }

void Tvodudoduz_graph_form::apply_slide(side_panel p) {
  const int size = panel_size(p);
  switch (p) {
    case side_panel::left: reserved_scroll_->setFixedWidth(size); break;
    case side_panel::bottom: device_select_panel_->setFixedHeight(size); break;
    case side_panel::top:
      alarm_panel_->setFixedHeight(size + alarm_reserve_);
      if (splitter_top_) splitter_top_->setVisible(size != 0);
      break;
    case side_panel::right: break;  // the parameter panel is the device windows' own
  }
}

void Tvodudoduz_graph_form::set_alarm_reserve(int pixels) {
  if (pixels == alarm_reserve_) return;
  alarm_reserve_ = pixels;
  apply_slide(side_panel::top);
}

int Tvodudoduz_graph_form::panel_size(side_panel p) const {
  const tshowhide_panel& s = const_cast<Tvodudoduz_graph_form*>(this)->slides_[p];
  return s.visible_size(full_size_[size_t(p)]);
}

void Tvodudoduz_graph_form::set_panel_hidden(side_panel p, bool hidden) {
  if (!slides_[p].set_shown(hidden)) return;
  global_params& g = gparams();
  g.hide_panel_left = slides_.left.hidden();
  g.hide_panel_right = slides_.right.hidden();
  g.hide_panel_bottom = slides_.bottom.hidden();
  g.hide_panel_top = slides_.top.hidden();
  write_settings_file();
}

bool Tvodudoduz_graph_form::full_map_switch() {
  // A modem driving robots keeps the map wide: only the messages lists may show.
  const bool locked = links_.devices->side_panels_locked();
  const bool show = locked || full_map_shows_all(slides_);
  for (side_panel p : {side_panel::left, side_panel::right, side_panel::bottom, side_panel::top})
    set_panel_hidden(p, locked ? p != side_panel::top : !show);
  return show;
}

void Tvodudoduz_graph_form::timer_main_tick() {
  last_tick_invalidated_ = false;
  if (pictures_pending_ && view_.items_created) {
    pictures_pending_ = false;
    view_.refresh_item_pictures();
  }
  for (side_panel p : {side_panel::left, side_panel::right, side_panel::bottom, side_panel::top}) {
    if (!slides_[p].step()) continue;
    apply_slide(p);
    request_map_resize();
  }
  if (main_timer_busy_) return;
  poll_keyboard_shortcuts();
  robot_manual_motor_control();
  main_timer_busy_ = true;
  struct clear_busy {
    bool& flag;
    ~clear_busy() { flag = false; }
  } guard{main_timer_busy_};

  check_device_state();
  place_progress_tree();
  if (!view_.links().floors->exists()) return;
  if (map_image_->isHidden() || map_restore_request_) {
    // A unit that runs no full firmware keeps its label in the map's place.
    if (device_state_label(links_.devices->reference())) return;
    map_image_->show();
    nocon_label_->hide();
    map_restore_request_ = false;
    request_map_resize();
  }
  if (map_resized_) {
    map_resized_ = false;
    fit_map_image();
    repaint_requested = true;
  }
  paint_when_due(true);
}

void Tvodudoduz_graph_form::timer_30ms_tick() {
  if (click_.due(mono_now())) delayed_click_select();
  if (!click_.pending()) timer_30ms_->stop();
}

void Tvodudoduz_graph_form::timer_100ms_tick() {
  check_value_edit(false);
  links_.edits->tick_100ms();
  beacon_drag_tick();
  if (undo_requested_) {
    undo_requested_ = false;
    links_.edits->history_undo();
    repaint_requested = true;
  }
  if (wake_transition_ != 0) repaint_requested = true;  // the wake button blinks
  // A clock that reads the same as painted (no modem time, a held player) is not redrawn.
  if (clock_shown_ && !clock_box_.isEmpty() && map_shown()) {
    uint32_t colour = 0;
    const std::string text = clock_now_text(colour);
    if (text != painted_clock_text_ || colour != painted_clock_colour_) map_image_->update(clock_box_);
  }
  rows_blink_ = (rows_blink_ + 1) % 30;  // the selected submap's notice fades in and out
  if (auto text = hint_.tick(mono_now())) {
    if (!hint_window_) {
      hint_window_ = new QLabel(this, Qt::ToolTip);
      hint_window_->setMargin(3);
    }
    if (hint_window_->isHidden() || hint_window_->text() != QString::fromStdString(*text)) {
      hint_window_->setText(QString::fromStdString(*text));
      hint_window_->adjustSize();
      const QPoint c = QCursor::pos();
      hint_window_->move(c.x(), c.y() - hint_window_->height());
      hint_window_->show();
    }
  }
  floorplan_drag_step();
  links_.floors->tick_100ms();
  refresh_page_controls();
}

void Tvodudoduz_graph_form::watch_main_unit_uptime() {
  const std::optional<double> uptime = links_.devices->device0_uptime_s();
  if (!uptime) return;
  if (*uptime > 2 && (!main_unit_uptime_ || *uptime < *main_unit_uptime_)) reset_tracking().on_main_unit_restart();
  main_unit_uptime_ = *uptime;
}

void Tvodudoduz_graph_form::timer_500ms_tick() {
  preview_background_colour();
  distance_grad_file_check();
  links_.floors->tick_500ms();
  refresh_floor_panel();
  links_.edits->settle_path_snapshot(false);
  links_.edits->tick_500ms();
  zones_list().upload_due();
  watch_main_unit_uptime();
  odd_tick_ = !odd_tick_;
  report_device_press();
  player_cells_->refresh();
  if (links_.modem && search_.running()) {
    const robot_search_message m = search_.tick(mono_now(), *links_.modem);
    if (!m.text.empty())
      info_messages_list().put_message(command_slots_[size_t(command_message::robot_search)].get(), m.text, m.seconds,
                                       0xFF0000);
  }
  if (bench_stage_countdown_ > 0 && --bench_stage_countdown_ == 0) links_.benches->wifi_countdown_over();
  if (notice_.count_down()) repaint_requested = true;
  if (diag_countdown_ > 0) --diag_countdown_;
  if (scaling_.tick()) ask_scaling_distance();
  if (stream_resume_ > 0 && mono_now() >= stream_resume_) {
    stream_resume_ = 0;
    if (!stream_capture_button_->isChecked()) {
      stream_capture_button_->setChecked(true);
      stream_capture_button_click();
    }
  }
  keep_modem_port_open();
  refresh_robot_focus();
  // A value typed into the parameter panel is not written while a submap is dragged.
  if (submap_dragging_) links_.panel->hold_commit_countdown(kDragCommitHoldTicks);
  restore_view_once();
  if (odd_tick_) {
    // A view changed a second ago goes into the settings.
    view_.view_save.save_view_if_due(view_.transform(), this);
    download_accumulated_log();
    once_a_second_checks();
    repaint_requested = true;
    messages_left_->rebuild();
    messages_right_->rebuild();
    messages_left_->render(*alarm_memo_left_, kMaxPanelLines);
    messages_right_->render(*alarm_memo_right_, kMaxPanelLines);
    return;
  }
  // Every second one of the other ticks: the robots' sleeping list, when device 0 is an
  // active modem.
  sleeping_divider_ = !sleeping_divider_;
  if (sleeping_divider_) return;
  if (dynamic_cast<const tvodudoduz_profile_kubrel2*>(&current_profile()) && links_.devices->modem_active())
    links_.devices->write_robots_sleeping(robots_sleeping_bits(links_.devices->robots()));
}

void Tvodudoduz_graph_form::download_accumulated_log() {
  if (!current_profile().accumulated_log_download || !gparams().csv_auto_download_accumulated_log) return;
  const std::optional<int32_t> address = links_.devices->device0_rovik_ready();
  if (!address || !accumulated_logs_.take(*address)) return;
  // The file comes over the port the stream would hold.
  if (stream_capture_on()) {
    stream_capture_button_->setChecked(false);
    stream_capture_button_click();
  }
  links_.commands->start_file_read(*address, map_device_commands::kAccumulatedLogFile);
}

void Tvodudoduz_graph_form::restore_view_once() {
  // The stored view needs the map image at its real size, which it has once start-up is
  // over; a collapsed image would put the stored centre in the wrong place.
  if (!view_restore_pending_ || !app_running()) return;
  if (map_image_->width() <= 50 || map_image_->height() <= 50) return;
  if (!view_restored_once_) preset_saved_view_centre(map_image_->width(), map_image_->height());
  apply_saved_map_view(view_.transform(), this);
  view_restore_pending_ = false;
  view_restored_once_ = true;
  repaint_requested = true;
}

void Tvodudoduz_graph_form::once_a_second_checks() {
  const global_params& g = gparams();
  const auto slot = [this](command_message m) { return command_slots_[size_t(m)].get(); };
  // The frequency belongs to the beacon's hardware: a typed one is probably a mistake.
  if (current_profile().usound_frequency_hints && links_.devices->selected_frequency_modified())
    post_command_message(
        false, command_message::frequency_warning,
        "Warning! Ultrasonic frequency is an attribute of beacon hardware. Keep it equal to value "
        "shown on the sticker.",
        3, kColourOrange);
  if (links_.shell->ping_result_pending()) links_.shell->post_ping_result();
  rows_overlay_->second_tick();
  if (exe_folder().size() > kMaxProgramPath)
    messages_left_->post_message(
        slot(command_message::long_path),
        "Path to vodudoduz is too long - some functions cannot work. Copy the vodudoduz to "
        "shorter path.",
        3, kColourRed);
  // A motion button whose release was lost (the pointer let go outside it) is released.
  if (!left_mouse_down())
    for (QPushButton* b : {rb_forward_, rb_backward_, rb_left_, rb_right_})
      if (b->isDown()) {
        b->setDown(false);
        motion_button_up(b);
      }
  if (const std::string prompt = scaling_.prompt(); !prompt.empty()) {
    messages_left_->post_message(slot(command_message::scaling), prompt, 3, kColourOrange);
    repaint_requested = true;
  }
  std::string rate;
  if (g.update_rate_mismatch_message) {
    const location_rate_facts r = links_.status->location_rates();
    if (r.present) rate = location_rate_text(r.index, r.actual_hz, g.update_rate_mismatch_tolerance_pct);
  }
  if (rate.empty())
    messages_right_->clear_message(slot(command_message::rate_check));
  else
    messages_right_->post_message(slot(command_message::rate_check), rate, 3, kColourBrown);
  // The right list's popup offers to switch the detection off from this line.
  if (std::string detecting; links_.shell->beacons_autodetect_notice(detecting))
    messages_right_->post_message(slot(command_message::beacons_autodetect), detecting, 3, kColourBlue);
  else
    messages_right_->clear_message(slot(command_message::beacons_autodetect));
  const std::optional<double> d = links_.status->clock_difference_ms();
  const std::string clocks = d ? clock_mismatch_text(*d, g.clock_axes_alarm_ms) : "";
  if (clocks.empty())
    messages_right_->clear_message(slot(command_message::clock_check));
  else
    messages_right_->post_message(slot(command_message::clock_check), clocks, 3, kColourBrown);
}

void Tvodudoduz_graph_form::timer_3s_tick() {
  warn_second_instance();
  refresh_floors_panel_visibility();
  const int32_t total = get_modbus_rq_total();
  const int32_t failed = get_modbus_rq_failed();
  links_.shell->show_request_counters(request_counters_text(total, failed));
  set_modbus_rq_total(0);
  set_modbus_rq_failed(0);
  const std::string load = line_load_text(get_modbus_late_answers());
  auto* line_slot = command_slots_[size_t(command_message::line_load)].get();
  if (load.empty()) {
    messages_right_->clear_message(line_slot);
    if (line_overloaded_) log_event("LINE LOAD", "answers come in time again");
  } else {
    messages_right_->post_message(line_slot, load, 6, kColourBrown);
    if (!line_overloaded_) log_event("LINE LOAD", load);
  }
  line_overloaded_ = !load.empty();
}

void Tvodudoduz_graph_form::check_device_state() {
  const reference_device ref = links_.devices->reference();
  const std::optional<std::string> label = device_state_label(ref);
  if (!label) {
    device_label_.clear();
    // The link to the unit was lost (a floor plan on the map keeps the map as it is): the
    // main timer shows the map again once, when the loss begins.
    const bool benches_hidden = !links_.benches->bench_shown(false) && !links_.benches->bench_shown(true);
    const bool lost = reference_link_lost(ref, floors_list().has_floorplan(), benches_hidden, busy_any());
    if (lost && !link_lost_before_) map_restore_request_ = true;
    link_lost_before_ = lost;
    return;
  }
  device_label_ = *label;
  nocon_label_->setText(QString::fromStdString(*label));
  nocon_label_->setGeometry(map_panel_->rect());
  nocon_label_->show();
  map_image_->hide();
}

bool Tvodudoduz_graph_form::map_shown() const { return !map_image_->isHidden(); }

// ---- window operations ----

void Tvodudoduz_graph_form::request_map_resize() {
  map_resized_ = true;
  back_buffer_->resize(std::max(map_image_->width(), 1), std::max(map_image_->height(), 1));
}

void Tvodudoduz_graph_form::fit_map_image() {
  const int w = map_panel_->width() - 2, h = map_panel_->height() - 2;
  if (w < 0 || h < 0) return;
  map_image_->setGeometry(0, 0, w, h);
}

void Tvodudoduz_graph_form::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  request_map_resize();
}

void Tvodudoduz_graph_form::map_resized_to(int width, int height) {
  if (auto shift = resize_offset_shift(last_w_, last_h_, width, height)) {
    taffine_transform_screen& t = view_.transform();
    t.set_offset_x(t.offset().x + shift->dx);
    t.set_offset_y(t.offset().y + shift->dy);
    repaint_requested = true;
  }
  last_w_ = width;
  last_h_ = height;
  clock_shown_ = true;  // every new placement of the cells shows the clock again
  request_map_resize();
}

void Tvodudoduz_graph_form::toggle_screen_freeze(bool zoomable) {
  if (!freeze_.toggle(zoomable)) notice_.clear();
  freeze_button_->setText(
      QString::fromStdString(ml_string(freeze_.frozen() ? s_gdbf_unfreeze_screen : s_gdbf_freeze_screen)));
}

void Tvodudoduz_graph_form::clear_tracks_and_marks() {
  view_.clear_device_tracks();
  view_.clear_device_dot_rings();
  view_.clear_device_marks();
  links_.devices->clear_device_tracks();
  repaint_requested = true;
}

void Tvodudoduz_graph_form::set_device_counters(const std::string& awake, const std::string& active) {
  devices_active_num_label_->setText(QString::fromStdString(awake));
  devices_total_num_label_->setText(QString::fromStdString(active));
}

std::string Tvodudoduz_graph_form::awake_devices_text() const {
  return devices_active_num_label_->text().toStdString();
}

std::string Tvodudoduz_graph_form::active_devices_text() const {
  return devices_total_num_label_->text().toStdString();
}

void Tvodudoduz_graph_form::create_device_counters(QWidget* parent, QVBoxLayout* layout) {
  auto* panel = new QWidget(parent);
  panel->setObjectName("modem_b_panel");
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  devices_active_num_label_ = new QLabel(QStringLiteral("255/255"), panel);
  devices_active_num_label_->setObjectName("devices_active_num_label");
  devices_active_num_label_->setToolTip(QStringLiteral("Number of not sleeping beacons (mobile/stationary)"));
  devices_total_num_label_ = new QLabel(panel);
  devices_total_num_label_->setObjectName("devices_total_num_label");
  row->addWidget(devices_active_num_label_);
  row->addWidget(devices_total_num_label_);
  layout->addWidget(panel);
}

void Tvodudoduz_graph_form::clear_map(bool silent) {
  clear_tracks_and_marks();
  // The operator's clear starts the curves afresh too; the checks' idle clear keeps them.
  if (view_.editors && view_.editors->labels) view_.editors->labels->clear();
  fix_buffers().clear_all();
  track_curve_clear_all();
  us_curves_reset_all();
  if (!silent) {
    const std::time_t t = std::time(nullptr);
    char when[16];
    std::strftime(when, sizeof when, "%H:%M:%S", std::localtime(&t));
    show_notice2(std::string("Map cleared at ") + when, "", 2, kColourGreen, 12);
  }
  repaint_requested = true;
}

void Tvodudoduz_graph_form::show_notice2(const std::string& line1, const std::string& line2, int seconds,
                                         uint32_t colour, int size) {
  notice_.show(line1, line2, seconds, colour, size);
}

void Tvodudoduz_graph_form::map_refresh_change(int rate) {
  refresh_rate_ = std::clamp(rate, 1, 100);
  if (auto& w = value_wraps_[refresh_rate_box]) w->set_value(refresh_rate_);
  gparams().map_refresh_rate = uint8_t(refresh_rate_);
  write_settings_file();
  map_refresh_set();
}

void Tvodudoduz_graph_form::dots_timeout_change(int seconds) {
  dots_timeout_ = std::clamp(seconds, 1, 999);
  if (auto& w = value_wraps_[dots_timeout_box]) w->set_value(dots_timeout_);
  gparams().dots_timeout = dots_timeout_;
  write_settings_file();
}

void Tvodudoduz_graph_form::render_message_lists() {
  messages_left_->render(*alarm_memo_left_, kMaxPanelLines - 1);
  messages_right_->render(*alarm_memo_right_, kMaxPanelLines - 1);
}

tmessages_list& Tvodudoduz_graph_form::info_messages_list() {
  return gparams().messages_info_right ? *messages_right_ : *messages_left_;
}

messages_panel* Tvodudoduz_graph_form::info_messages_box() const {
  return gparams().messages_info_right ? alarm_memo_right_ : alarm_memo_left_;
}

void Tvodudoduz_graph_form::post_status(int slot, const std::string& text, double seconds, uint32_t colour) {
  const size_t at = slot > 0 && size_t(slot) < status_slots_.size() ? size_t(slot) : 0;
  info_messages_list().put_message(status_slots_[at].get(), text, seconds, colour);
  messages_left_->render(*alarm_memo_left_, kMaxPanelLines);
  messages_right_->render(*alarm_memo_right_, kMaxPanelLines);
}

void Tvodudoduz_graph_form::logo_click() { links_.shell->open_product_site(); }

void Tvodudoduz_graph_form::set_map_background(pixel_t background) {
  map_background_ = background;
  repaint_requested = true;
}

// ---- the splitter under the messages lists ----

void Tvodudoduz_graph_form::splitter_drag(int y) {
  // The lists' height follows the pointer (y in the window), never below nothing nor so far
  // down that the map would vanish.
  const int top = alarm_panel_->geometry().top();
  const int limit = std::max(0, height() - top - 60);
  // A flash band's row under the lists is not part of their height.
  full_size_[size_t(side_panel::top)] = std::clamp(y - top - 2 - alarm_reserve_, 0, limit);
  apply_slide(side_panel::top);
  request_map_resize();
}

void Tvodudoduz_graph_form::splitter_moved() {
  gparams().messages_panel_height = full_size_[size_t(side_panel::top)];
  write_settings_file();
}

// ---- keyboard shortcuts ----

void Tvodudoduz_graph_form::poll_keyboard_shortcuts() {
  if (!keys_) return;
  if (!links_.devices->exists() || editing_text(QApplication::focusWidget())) {
    keys_->polled();  // a tap typed into an edit box is spent: it must not act later
    return;
  }
  map_submaps& submaps = *view_.links().submaps;
  const shortcut_context c{.foreground = keys_->foreground(),
                           .player_mode = links_.player_cells->player_mode(),
                           .submap_selected = submaps.exists() && submaps.selected() >= 0,
                           .now = mono_now()};
  const std::vector<shortcut> acts = shortcuts_.poll(*keys_, c);
  keys_->polled();
  // Taps counted once are up now: a second look lets the once-per-press shortcuts see
  // them released, so the next tap is a new press. Keys still held act no more for it.
  if (keys_ == &application_keys()) (void)shortcuts_.poll(*keys_, c);
  for (shortcut s : acts) run_shortcut(s);
}

key_state_source& application_keys() { return tracked_application_keys(); }

void Tvodudoduz_graph_form::run_shortcut(shortcut s) {
  map_player_controls& player = player_cells_->player();
  const double now_ms = mono_now() * 1000;
  switch (s) {
    // The transport buttons: 1 previous fix, 2 previous frame, 5 next frame, 6 next fix.
    case shortcut::player_previous_fix: player.action(1, now_ms); break;
    case shortcut::player_previous_frame: player.action(2, now_ms); break;
    case shortcut::player_next_frame: player.action(5, now_ms); break;
    case shortcut::player_next_fix: player.action(6, now_ms); break;
    case shortcut::toggle_player: player.toggle(view_.transform()); break;
    case shortcut::escape:
      cancel_cell_editor();
      if (player.player_mode()) player.leave(view_.transform());
      if (links_.edits->map_changed()) links_.edits->history_revert();
      if (scaling_.state() >= 0) {
        scaling_.escape();
        messages_left_->clear_message(command_slots_[size_t(command_message::scaling)].get());
      }
      break;
    case shortcut::radio_statistics: open_window_of("radio_stat_item"); break;
    case shortcut::continue_movement: send_robot_movement(robot_movement::resume, 0, 0); break;
    case shortcut::clear_map: clear_map(false); break;
    // The robot window's stop button stops the robot it shows (its own checks and state).
    case shortcut::stop_robot: stop_robot_through_window(); break;
    case shortcut::pause_movement: send_robot_movement(robot_movement::pause); break;
    case shortcut::dots_timeout_enter: dots_timeout_enter(); break;
    case shortcut::screenshot: save_map_screenshot(); break;
    // The history's undo runs on the next 100 ms tick, outside the key poll.
    case shortcut::undo:
      links_.edits->settle_path_snapshot(true);
      // An oscilloscope zoomed by the operator steps its own zoom back first.
      if (!links_.shortcut_windows->oscilloscope_zoom_step(true)) undo_requested_ = true;
      break;
    case shortcut::redo:
      if (!links_.shortcut_windows->oscilloscope_zoom_step(false)) links_.edits->history_redo();
      break;
    case shortcut::oscilloscope_freeze: links_.shortcut_windows->oscilloscope_freeze(); break;
    case shortcut::selftest_window: links_.shortcut_windows->open_selftest_window(); break;
    case shortcut::test_bench: {
      const std::optional<test_unit> selected = links_.devices->selected_unit();
      const bool robot = selected && selected->robot;
      if (!links_.benches->bench_shown(robot)) links_.benches->open_multitest();
      break;
    }
    case shortcut::test_modem: test_unit_of_kind(test_unit_kind::modem); break;
    case shortcut::test_robot: test_unit_of_kind(test_unit_kind::robot); break;
    case shortcut::test_lumetor: test_unit_of_kind(test_unit_kind::lumetor); break;
    case shortcut::test_gravik_lumetor: test_unit_of_kind(test_unit_kind::gravik_lumetor); break;
    case shortcut::test_gravik_rx: test_unit_of_kind(test_unit_kind::gravik_rx); break;
    case shortcut::reactivate_cluster: links_.shortcut_windows->reactivate_current_cluster(); break;
    case shortcut::battery_test_window: links_.shortcut_windows->open_battery_test(); break;
    case shortcut::accel_calibration_pause: links_.shortcut_windows->toggle_accel_calibration_pause(); break;
    case shortcut::rotate_submap_back: links_.edits->rotate_current_submap(-1); break;
    case shortcut::rotate_submap_on: links_.edits->rotate_current_submap(1); break;
    case shortcut::full_map_switch: full_map_switch(); break;
    // A Ctrl shortcut acted: the parameter panels' Ctrl buttons go up.
    case shortcut::release_ctrl_emulation: switches_links().panels->release_ctrl_emulation(); break;
  }
  repaint_requested = true;
}

void Tvodudoduz_graph_form::test_unit_of_kind(test_unit_kind kind) {
  const std::optional<test_unit> unit =
      choose_test_unit(kind, links_.devices->selected_unit(), links_.devices->test_units());
  if (!unit) {
    post_command_message(false, command_message::test_unit, test_unit_missing_text(kind), 5, kColourBrown);
    return;
  }
  links_.devices->select_unit(*unit);
  links_.benches->open_multitest();
}

// ---- in-cell editor ----

namespace {

class cell_edit_keys : public QObject {
 public:
  explicit cell_edit_keys(Tvodudoduz_graph_form& form) : QObject(&form), form_(form) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        form_.commit_cell_editor();
        return true;
      }
      if (key == Qt::Key_Escape) {
        form_.cancel_cell_editor();
        return true;
      }
    } else if (e->type() == QEvent::FocusOut) {
      form_.commit_cell_editor();
    }
    return QObject::eventFilter(o, e);
  }

 private:
  Tvodudoduz_graph_form& form_;
};

}  // namespace

void Tvodudoduz_graph_form::open_cell_editor(int kind, int x, int y) {
  if (!cell_edit_) {
    cell_edit_ = new QLineEdit(map_image_);
    cell_edit_->installEventFilter(new cell_edit_keys(*this));
  }
  cell_edit_kind_ = kind;
  cell_edit_->setGeometry(x, y, 66, 20);
  cell_edit_->setText(QString::number(kind == 1 ? dots_timeout_ : refresh_rate_));
  cell_edit_->show();
  cell_edit_->setFocus();
  cell_edit_->selectAll();
}

void Tvodudoduz_graph_form::commit_cell_editor() {
  if (!cell_edit_ || cell_edit_kind_ == 0) return;
  const int kind = cell_edit_kind_;
  cell_edit_kind_ = 0;
  const int value = parse_cell_value(cell_edit_->text().toStdString());
  cell_edit_->hide();
  if (kind == 2 && value >= 1 && value <= 100) map_refresh_change(value);
  if (kind == 1 && value >= 1 && value <= 999) dots_timeout_change(value);
  repaint_requested = true;
}

void Tvodudoduz_graph_form::cancel_cell_editor() {
  if (!cell_edit_ || cell_edit_kind_ == 0) return;
  cell_edit_kind_ = 0;
  cell_edit_->hide();
}

// ---- mouse ----

void Tvodudoduz_graph_form::map_mouse_down(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  repaint_requested = true;
  point_popup_ = {};
  click_consumed_ = false;
  last_press_x_ = x;
  last_press_y_ = y;
  ctrl_at_press_ = (mods & Qt::ControlModifier) != 0;
  click_taken_ = false;
  alarm_panel_->setFocus();
  dragged_floorplan_ = right_clicked_floorplan_ = 0;
  // The two-point scaling takes the presses on the floor plan for its points, and nothing
  // else reaches the map meanwhile.
  if (scaling_.state() >= 0) {
    scaling_press(x, y, button);
    return;
  }
  // Tables lying on top of the cells take the press first, then the channel panel, the
  // toolbar cells and the tables under the cells; what none of them used goes to the map's
  // items, else it pans.
  bool taken = false, corner = false;
  const bool tables_were_on_top = tables_on_top_;
  if (tables_were_on_top) taken = table_press(x, y, button, mods, corner) || corner;
  if (!taken) taken = rows_overlay_->press(x, y);  // the top buttons
  if (!taken) {
    taken = links_.rows->bar_press(x, y, button == Qt::RightButton ? 1 : 0);  // the bottom rows
    if (const auto menu = links_.rows->take_submap_menu()) {
      open_submap_menu(*menu, x, y);
      click_taken_ = click_consumed_ = true;
      return;
    }
  }
  if (!taken) taken = sensor_panel_press(x, y, mods);
  if (!taken) taken = toolbar_press(x, y, button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0);
  if (!taken && !tables_were_on_top) taken = table_press(x, y, button, mods, corner);
  bool item_took = false;
  if (!taken) {
    tables_on_top_ = false;
    const int b = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : 3;
    item_took = view_.mouse_down(x, y, b);
    const bool picked_up = view_.editors && view_.editors->anything_picked_up();
    // The robot demonstration's two buttons act and the press goes on.
    if (demo_.start_button_hit(x, y)) start_robot_demo_button_click();
    if (demo_.stop_button_hit(x, y)) stop_robot_demo_button_click();
    // Player, recorder and curve cells: Ctrl + a press on a recorded track dot opens the player.
    if (!item_took && !picked_up && button == Qt::LeftButton &&
        player_cells_->pick_track_dot(x, y, (mods & Qt::ControlModifier) != 0)) {
      click_taken_ = click_consumed_ = true;
      return;
    }
    if (!item_took && !picked_up && button == Qt::LeftButton && !start_submap_drag(x, y, mods)) {
      panning_ = true;
      map_image_->setCursor(Qt::PointingHandCursor);
      press_x_ = x;
      press_y_ = y;
      press_offset_x_ = view_.transform().offset().x;
      press_offset_y_ = view_.transform().offset().y;
      pan_applied_x_ = pan_applied_y_ = 0;
    }
    taken = item_took ? view_.pressed : floorplan_press(x, y, button);
  }
  if (taken) click_taken_ = click_consumed_ = true;
  // A beacon press still waiting for its hold is a click: the click selects the beacon.
  if (item_took && beacon_drag().pressed >= 0) click_consumed_ = false;
  if (button == Qt::RightButton && tables_.distance_shown && links_.tables->current_submap() &&
      in_distance_corner(x, y, tables_.compact)) {
    // The corner cell of the distance table chooses its page.
    build_distance_page_popup()->popup(map_point_to_screen(x, y));
    return;
  }
  if (button == Qt::RightButton) {
    popup_at_ = map_image_->mapToGlobal(QPoint(x, y));
    QMenu* menu = build_point_popup();
    if (!menu && !taken) menu = build_map_popup();
    if (menu) {
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(map_image_->mapToGlobal(QPoint(x, y)));
    }
  }
}

void Tvodudoduz_graph_form::map_mouse_move(int x, int y, Qt::MouseButtons buttons) {
  click_consumed_ = true;
  mouse_seen_ = true;
  mouse_x_ = x, mouse_y_ = y;
  // While the side of the Y axis is being chosen, the axis hint follows the mouse.
  if (axis_setup_.state() == kAxisSetupSide && view_.editors && view_.editors->axis_setup) {
    view_.editors->axis_setup->pointer_x = x;
    view_.editors->axis_setup->pointer_y = y;
    repaint_requested = true;
  }
  if (!(buttons & Qt::LeftButton)) {
    panning_ = false;
    map_image_->unsetCursor();
  }
  // A selected floor plan's handles take the move while the cursor is over one or one is held.
  if (floorplan_handles_move(x, y, buttons)) {
    repaint_requested = true;
    return;
  }
  if (view_.editors) view_.editors->mouse_move(x, y);
  toolbar_hover(x, y);
  player_cells_->hover(x, y, toolbar());  // the transport buttons and recorder cells
  view_.hover(x, y, 0);
  drag_mouse_move(x, y, buttons);
  map_point_hints(x, y);
  if (panning_) {
    repaint_requested = true;
    move_x_ = x;
    move_y_ = y;
    // A floor plan picked up moves under a still view (the 100 ms tick moves it).
    if (view_plane_is_xy(view_.transform()) && floorplan_movable()) {
      floorplan_moved_ = true;
    } else {
      taffine_transform_screen& t = view_.transform();
      t.set_offset_x(press_offset_x_ + press_x_ - x);
      t.set_offset_y(press_offset_y_ + y - press_y_);
    }
  }
}

bool Tvodudoduz_graph_form::mouse_position(int& x, int& y) const {
  if (!mouse_seen_) return false;
  x = mouse_x_, y = mouse_y_;
  return true;
}

void Tvodudoduz_graph_form::map_mouse_up(int x, int y) {
  panning_ = false;
  map_image_->unsetCursor();
  if (view_.editors) view_.editors->mouse_up(x, y);
  drag_mouse_up(x, y);
  floorplan_mouse_up();
}

void Tvodudoduz_graph_form::map_click(Qt::KeyboardModifiers mods) {
  if (click_consumed_) {
    click_consumed_ = false;
    return;
  }
  if (mods & Qt::ShiftModifier) return;
  click_.click(mono_now());
  if (!timer_30ms_->isActive()) timer_30ms_->start();
  click_taken_ = false;
}

void Tvodudoduz_graph_form::delayed_click_select() {
  if (!links_.devices->exists() || beacon_drag().is_dragging()) return;
  const bool beacon_pressed = beacon_drag().pressed >= 0;
  links_.devices->select_pressed_device();
  beacon_drag().stop();  // the press was a click
  // A click on a glued floor plan selects it (a press could not pick it up).
  if (!beacon_pressed) floorplan_click_select(last_press_x_, last_press_y_);
}

void Tvodudoduz_graph_form::map_double_click(int x, int y, Qt::KeyboardModifiers mods) {
  click_.cancel();
  if (links_.rows->bar_double_click(x, y)) {  // a submap tab: sleep or wake
    click_taken_ = false;
    repaint_requested = true;
    return;
  }
  if (click_taken_) {
    click_taken_ = false;
    return;
  }
  repaint_requested = true;
  if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) return;
  beacon_drag().stop();
  const bool used = view_.double_click(x, y);
  if (toggle_pressed_device()) return;
  if (!used) full_map_switch();
}

void Tvodudoduz_graph_form::map_wheel(int x, int y, int delta, Qt::KeyboardModifiers mods) {
  if (main_timer_busy_) return;
  if (links_.rows->bar_wheel(x, y, delta)) {  // the submap tabs page
    repaint_requested = true;
    return;
  }
  // Ctrl turns the current submap instead of zooming (unless the map may not be edited).
  map_submaps& submaps = *view_.links().submaps;
  const bool current_submap = submaps.exists() && (submaps.selected() >= 0 || submaps.count() == 1);
  if (current_submap && (mods & Qt::ControlModifier)) {
    // A submap being dragged is put down where it is and picked up again at the wheel.
    if (submap_dragging_) {
      commit_submap_drag();
      start_submap_drag(x, y, mods);
    }
    if (!map_edit_locked(view_) && !beacon_drag().is_dragging())
      links_.edits->rotate_current_submap(submap_wheel_turn(delta, (mods & Qt::ShiftModifier) != 0));
    switches_links().panels->release_ctrl_emulation();
    repaint_requested = true;
    return;
  }
  main_timer_busy_ = true;
  view_.wheel(x, y, delta);
  main_timer_busy_ = false;
  repaint_requested = true;
}

// ---- paint ----

void Tvodudoduz_graph_form::place_progress_tree() {
  const bool was_visible = progress_tree_visible();
  progress_tree_->place(map_image_->height());
  // The map area narrows by the tree's panel and widens again without it.
  if (was_visible != progress_tree_visible()) repaint_requested = true;
}

bool Tvodudoduz_graph_form::progress_tree_visible() const { return progress_tree_ && !progress_tree_->isHidden(); }
int Tvodudoduz_graph_form::progress_tree_left() const { return progress_tree_ ? progress_tree_->x() : 0; }
int Tvodudoduz_graph_form::progress_tree_width() const { return progress_tree_ ? progress_tree_->width() : 0; }

void Tvodudoduz_graph_form::paint_map(QPainter& p) { paint_map(p, map_image_->rect()); }

void Tvodudoduz_graph_form::paint_map(QPainter& p, const QRect& area) {
  if (paint_busy_) return;
  if (submap_commit_due_) commit_submap_drag();
  paint_busy_ = true;
  const int w = map_image_->width(), h = map_image_->height();
  const bool same_size = w == back_buffer_->width() && h == back_buffer_->height();
  // The clock's own repaint: the picture under it is still in the back buffer.
  if (same_size && !clock_box_.isEmpty() && clock_box_.contains(area)) {
    p.drawImage(area.topLeft(), back_buffer_->image(), area);
    paint_clock_line(p);
    paint_busy_ = false;
    return;
  }
  if (!(freeze_.reuse_picture() && same_size)) {
    back_buffer_->resize(std::max(w, 1), std::max(h, 1));
    // The map's pixels are clipped to the visible panel; without a clip nothing is plotted.
    back_buffer_->set_clip(w, h);
    if (!(keep_picture && same_size))
      back_buffer_->fill_deferred(map_background_color(map_background_, view_plane_tint_) | 0xFF000000);
    // The fade counts the hits of one frame.
    back_buffer_->clear_fade_if_on();
    view_.render_map_view(*back_buffer_, 0);
  }
  p.drawImage(0, 0, back_buffer_->image(), 0, 0, w, h);
  ++map_paints_;
  if (!tables_on_top_) paint_tables(p);
  paint_channel_panel(p);
  paint_selected_alarm(p);
  paint_readouts(p);
  paint_lidar_list(p);
  paint_toolbar_cells(p);
  if (tables_on_top_) paint_tables(p);
  rows_overlay_->paint(p, w, h, map_background_rgb(), 0, rows_blink_);
  paint_notice(p);
  paint_diag_values(p);
  paint_scaling_marks(p);
  paint_rate_and_track_record(p);
  paint_clock_line(p);
  scaling_.painted();  // both scaling points are on the screen now
  paint_busy_ = false;
}

void Tvodudoduz_graph_form::paint_notice(QPainter& p) {
  if (!notice_.showing()) return;
  p.save();
  QFont f = p.font();
  f.setPointSize(notice_.font_size);
  f.setBold(true);
  p.setFont(f);
  const QFontMetrics m(f);
  const int w = map_image_->width(), h = map_image_->height();
  const QString l1 = QString::fromStdString("  " + notice_.line1 + "  ");
  const QString l2 = QString::fromStdString("  " + notice_.line2 + "  ");
  const int th = m.height();
  int y = h - 6 - (notice_.line2.empty() ? th : 2 * th);
  const QColor bg(QRgb(map_background_color(map_background_, view_plane_tint_) & 0xFFFFFF));
  for (const QString& line : {l1, l2}) {
    if (&line == &l2 && notice_.line2.empty()) break;
    const int tw = m.horizontalAdvance(line);
    const int x = (w - tw) / 2;
    p.fillRect(x, y, tw, th, bg);
    p.setPen(colour_word(notice_.colour));
    p.drawText(x, y + m.ascent(), line);
    y += th;
  }
  p.restore();
}

// ---- map_panel ----

int Tvodudoduz_graph_form::client_width() const { return map_image_->width(); }
int Tvodudoduz_graph_form::client_height() const { return map_image_->height(); }

// ---- map_window_link ----

bool Tvodudoduz_graph_form::shift_pressed() { return vz::shift_pressed(); }
bool Tvodudoduz_graph_form::ctrl_pressed() { return vz::ctrl_pressed(); }
bool Tvodudoduz_graph_form::left_button_down() { return left_mouse_down(); }

color_t Tvodudoduz_graph_form::background_colour() {
  return color_to_dib_rgb(map_background_color(map_background_, view_plane_tint_) & 0xFFFFFF);
}

void Tvodudoduz_graph_form::set_view_plane_tint(color_t tint) {
  view_plane_tint_ = tint ? color_to_dib(tint) : 0;
  set_map_background(map_background_);
}

void Tvodudoduz_graph_form::view_plane_notice(const std::string& text) {
  if (text.empty())
    messages_right_->clear_message(view_plane_slot_.get());
  else
    messages_right_->put_message(view_plane_slot_.get(), text, 30, 0);
}

void Tvodudoduz_graph_form::show_notice(const std::string& text, int seconds, color_t colour, int size) {
  show_notice2(text, "", seconds, colour, size);
}

void Tvodudoduz_graph_form::show_map_hint(bool show, const std::string& text, int hint_id) {
  hint_.show(show, text, hint_id, mono_now());
  if (!show && !hint_.visible() && hint_window_) hint_window_->hide();
}

void Tvodudoduz_graph_form::cancel_map_hint() {
  hint_.cancel();
  if (hint_window_) hint_window_->hide();
}

void Tvodudoduz_graph_form::set_device_bar(QWidget* bar) {
  auto* row = static_cast<QHBoxLayout*>(device_select_panel_->layout());
  if (auto* placeholder = device_select_panel_->findChild<QPushButton*>("device_bar_placeholder")) {
    row->removeWidget(placeholder);
    delete placeholder;
  }
  bar->setParent(device_select_panel_);
  row->insertWidget(0, bar, 1);
  // The bar makes its page switch with itself: found once, placed against on every tick.
  device_bar_pager_ = bar->findChild<QWidget*>("butons_page");
  if (!submaps_page_) make_page_controls();  // the rows ask where they end from their first paint
}

// ---- Player, recorder and curve cells ----

void Tvodudoduz_graph_form::post_recorder_message(const std::string& text, double seconds, uint32_t colour) {
  messages_right_->post_message(recorder_slot_.get(), text, seconds, colour);
}

namespace {

// A played log's dots are blue (every mobile beacon's marker colour while the player runs):
// those are the pixels the fade shades.
constexpr color_t kPlaybackFadeColour = 0xFF0000;

}  // namespace

void Tvodudoduz_graph_form::set_playback_fade(bool on, int percent) {
  if (!on) {
    back_buffer_->fade_off();
    return;
  }
  back_buffer_->fade_on(percent, kPlaybackFadeColour, map_background_rgb());
}

uint32_t Tvodudoduz_graph_form::map_background_rgb() const {
  return map_background_color(map_background_, view_plane_tint_) & 0xFFFFFF;
}

// ---- The administrator's strip ----

void Tvodudoduz_graph_form::create_admin_panel(QVBoxLayout* outer) {
  admin_mode_panel_ = new QWidget(this);
  admin_mode_panel_->setObjectName("admin_mode_panel");
  admin_mode_panel_->setFixedHeight(23);
  auto* row = new QHBoxLayout(admin_mode_panel_);
  row->setContentsMargins(4, 0, 4, 0);
  const auto box = [&](const char* name, const char* caption) {
    auto* b = new QCheckBox(QString::fromUtf8(caption), admin_mode_panel_);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
  };
  z_check_ = box("z_check", "Z");
  xyz3_check_ = box("xyz3_check", "XYZ3");
  log_errs_checkbox_ = box("log_errs_checkbox", "Log errors");
  radio_regs_checkbox_ = box("radio_regs_checkbox", "Radio regs");
  robot_demo_panels_ = box("robot_demo_panels", "Robot demo panels");
  const auto label = [&](const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), admin_mode_panel_);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: red"));
    l->hide();
    row->addWidget(l);
    return l;
  };
  accel_fail_label_ = label("accel_fail_label", "Accelerometer fail");
  gyro_fail_label_ = label("gyro_fail_label", "Gyroscope fail");
  row->addStretch(1);
  for (QCheckBox* b : {z_check_, xyz3_check_})
    connect(b, &QCheckBox::toggled, this, [this] { repaint_requested = true; });
  connect(log_errs_checkbox_, &QCheckBox::toggled, this, [this] { update_traffic_log(); });
  connect(radio_regs_checkbox_, &QCheckBox::toggled, this,
          [this](bool on) { links_.admin->show_radio_registers(on); });
  admin_mode_panel_->hide();
  outer->addWidget(admin_mode_panel_);
}

void Tvodudoduz_graph_form::show_admin_controls(int interface_mode) {
  const bool admin = interface_mode == 2;
  admin_mode_panel_->setVisible(admin);
  if (!admin) set_imu_fail_labels(false, false);
}

bool Tvodudoduz_graph_form::rovik_height_checked() const { return z_check_->isChecked(); }
bool Tvodudoduz_graph_form::three_points_checked() const { return xyz3_check_->isChecked(); }
bool Tvodudoduz_graph_form::robot_demo_panels_checked() const { return robot_demo_panels_->isChecked(); }
bool Tvodudoduz_graph_form::log_errors_checked() const { return log_errs_checkbox_->isChecked(); }

void Tvodudoduz_graph_form::set_imu_fail_labels(bool accelerometer, bool gyroscope) {
  const bool admin = admin_mode_panel_->isVisible();
  accel_fail_label_->setVisible(admin && accelerometer);
  gyro_fail_label_->setVisible(admin && gyroscope);
}

void Tvodudoduz_graph_form::update_traffic_log() { links_.admin->traffic_log_box_changed(); }

void Tvodudoduz_graph_form::set_robot_path_view(bool visible) {
  if (robot_path_view_ == int(visible)) return;
  robot_path_view_ = int(visible);
  robot_path_view_panel_->setVisible(visible);
  us_path_allow_button_->setVisible(visible);
  odometry_path_allow_button_->setVisible(visible);
  if (!visible && controlled_robot_ >= 0) set_controlled_robot(-1);
}

bool Tvodudoduz_graph_form::us_path_allowed() const { return us_path_allow_button_->isChecked(); }
bool Tvodudoduz_graph_form::odometry_path_allowed() const { return odometry_path_allow_button_->isChecked(); }

}  // namespace vz
