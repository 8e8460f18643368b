/*
 * Builds the robot control window and keeps it current. Status reports, telemetry samples and
 * motor logs come in through the feed methods, which fill labels, graph and list, while three
 * timers show queued logs, redraw messages, save the position and notice silence. Other pieces put
 * widgets into named containers through add_piece and are then driven by the same timers and by
 * opening and binding. The freeze button's checked state, run_state_ and telemetry_time_ are
 * shared by most of these paths, and everything runs on widgets, so calls belong on the GUI
 * thread.
 */
#include "robots/control/window/robot_odo_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "app/widgets/messages_panel.h"
#include "app/widgets/shown_timer.h"
#include "app/widgets/window_picture.h"
#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "base/strings/string_ids.h"
#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/robot_window_rules.h"
#include "robots/payload/user_payload.h"

namespace vz {

namespace {

// Serves both telemetry_fresh and the timeout in timer3_tick, so a status stops being fresh at the
// age where the labels are about to be reset.
constexpr double kStatusTimeout = 3;
constexpr double kCommandGuard = 3;
constexpr double kPositionSaveDelay = 0.5;
constexpr int kStatusPanelWidth = 165;
// A saved coordinate or size at or above this value counts as not saved, and the default stays.
constexpr int kNotSet = 100000;
constexpr tcolor kLime = 0x00FF00;
constexpr tcolor kYellow = 0x00FFFF;
constexpr int kEventsLines = 13;
constexpr int kRenderedEvents = 99;

// Series colours (0x00BBGGRR); the power series keeps the chart's default (black).
constexpr std::array<tcolor, kGraphFieldCount> kSeriesColours = {
    0xFF00FF, 12976326, 0xFF0000, 11592197, 0x000000, 0x008000, 8388863,
    0x008080, 33023,    50372,    8388672,  14221420, 385541};

struct graph_check_text {
  const char* name;
  const char* caption;
  const char* scale_name;
  const char* shift_name;
  const char* shape_name;  // the coloured shape beside the check box
};
// The rows follow graph_group's order, because build_graph_panel uses the group number as the
// index for the texts, the settings and the widgets alike.
constexpr std::array<graph_check_text, kGraphGroupCount> kGraphChecks = {{
    {"y_odo_path_check", "Odo P, x10cm", "odo_path_scale_edit", "odo_path_shift_edit", "odo_path_sh"},
    {"y_odo_speed_left_check", "Odo vL, cm/s", "odo_speed_left_scale_edit", "odo_speed_left_shift_edit",
     "odo_speed_left_sh"},
    {"y_odo_speed_right_check", "Odo vR, cm/s", "odo_speed_right_scale_edit", "odo_speed_right_shift_edit",
     "odo_speed_right_sh"},
    {"y_power_check", "Power, W", "power_scale_edit", "power_shift_edit", "odo_power_sh"},
    {"wanted_speed_check", "Want v, cm/s", "wanted_speed_scale_edit", "wanted_speed_shift_edit", "wanted_speed_sh"},
    {"speed_delta_check", "Delta v, cm/s", "speed_delta_scale_edit", "speed_delata_shift_edit", "speed_delata_sh"},
    {"motors_voltage_left_check", "Power left, %", "power_left_scale_edit", "power_left_shift_edit",
     "motors_voltage_left_sh"},
    {"motors_voltage_right_check", "Power right, %", "power_right_scale_edit", "power_right_shift_edit",
     "motors_voltage_right_sh"},
    {"imu_accel_check", "IMU accel", "imu_accel_scale_edit", "imu_accel_shift_edit", "imu_accel_sh"},
    {"brake_check", "Brake", "brake_scale_edit", "brake_shift_edit", "brake_sh"},
    {"dev_angle_check", "Dev.yaw,deg", "dev_yaw_scale_edit", "dev_yaw_shift_edit", "dev_angle_sh"},
    {"yaw_pid_output_check", "Yaw PID out", "pid_yaw_scale_edit", "pid_yaw_shift_edit", "angle_pid_sh"},
}};
// The colour shown beside each check box: its first series'.
constexpr std::array<graph_field, kGraphGroupCount> kGroupFirstField = {
    gf_left_path, gf_left_speed,  gf_right_speed, gf_power, gf_wanted_speed, gf_speed_delta,
    gf_left_power, gf_right_power, gf_imu_accel,  gf_brake, gf_deviation_yaw, gf_yaw_pid};

// Rounds to the given number of decimals: 0.4567 with 3 gives "0.457". Text longer than 63
// characters would be cut by the buffer.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

QString colour_css(tcolor c) { return to_qcolor(c).name(); }

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <class T>
T* named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QWidget* panel(QWidget* parent, const char* name) { return named(new QWidget(parent), name); }

QCheckBox* check(QWidget* parent, const char* name, const char* caption, bool on) {
  auto* c = named(new QCheckBox(caption, parent), name);
  c->setChecked(on);
  return c;
}

// The events log's lines: a selected line on light grey, every line's text in its
// message's colour from the line's top-left corner.
class events_line_painter : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The painter is shared by all the rows, so its pen and font are put back at the end. The base
    // class is not called, and nothing but the background and the text is drawn.
    painter->save();
    if (index.row() < kMaxPanelLines && (option.state & QStyle::State_Selected))
      painter->fillRect(option.rect, to_qcolor(0xD0D0D0));
    painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }
};

}  // namespace

// ---- The graph view ----

robot_graph_view::robot_graph_view(const robot_telemetry_graph& graph, QWidget* parent)
    : QWidget(parent), graph_(graph) {
  setObjectName("odo_graph");
  setMinimumSize(300, 200);
  // Qt fills the widget with the palette's white before each paint, so paintEvent draws without
  // erasing first.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void robot_graph_view::redraw() {
  // The series are copied here and not in paintEvent. New samples, scales and shifts therefore
  // show only after a redraw, while the axis ranges are read from the graph at every paint and
  // need no more than update().
  series_ = graph_.series();
  update();
}

void robot_graph_view::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double x0 = graph_.x_min(), x1 = graph_.x_max();
  const double y0 = graph_.y_min, y1 = graph_.y_max;
  // The margins keep room for the two range numbers on the left.
  const QRectF area = QRectF(rect()).adjusted(30, 8, -8, -24);
  if (x1 <= x0 || area.width() <= 0 || area.height() <= 0) return;
  // fix_vertical_range can leave minimum and maximum equal; a height of 1 then avoids a division
  // by zero.
  const double dy = y1 > y0 ? y1 - y0 : 1;
  auto to_screen = [&](double x, double y) {
    // Screen y grows downwards, so values are measured up from the bottom edge. With the default
    // ranges, x from -3 to 15 and y from -50 to 50, the point (0, 0) lies a sixth of the way
    // across and at half height.
    return QPointF(area.left() + (x - x0) / (x1 - x0) * area.width(), area.bottom() - (y - y0) / dy * area.height());
  };
  painter.setPen(QPen(Qt::gray, 1));
  painter.drawRect(area);
  if (y0 < 0 && y1 > 0) painter.drawLine(to_screen(x0, 0), to_screen(x1, 0));
  if (x0 < 0) painter.drawLine(to_screen(0, y0), to_screen(0, y1));
  painter.drawText(QPointF(2, area.top() + 10), QString::number(y1));
  painter.drawText(QPointF(2, area.bottom()), QString::number(y0));
  // Clipping starts only after the range numbers are drawn, since they lie outside the area and
  // would be cut off. From here on it keeps values beyond the range from running over them.
  painter.setClipRect(area);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int f = 0; f < kGraphFieldCount; ++f) {
    const auto& s = series_[size_t(f)];
    // A line needs two points; this also skips series that are still empty.
    if (s.size() < 2) continue;
    // Points are joined in index order, so the newest point is also joined to the older sweep's
    // remainder ahead of it. Later series are painted over earlier ones.
    QPainterPath path(to_screen(s[0].x, s[0].y));
    for (size_t i = 1; i < s.size(); ++i) path.lineTo(to_screen(s[i].x, s[i].y));
    painter.setPen(QPen(to_qcolor(kSeriesColours[size_t(f)]), 2));
    painter.drawPath(path);
  }
}

// ---- The window ----

Trobot_odo_form::Trobot_odo_form(QWidget* parent, bool run_timers)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      events_(" - "),
      reboot_slot_(0, 0, false),
      tracking_slot_(1, 1, false) {
  setObjectName("Trobot_odo_form");
  setWindowTitle("Robot control window");
  // Has to come first: the timers' handlers and the calls at the end of this constructor use the
  // widgets and number wrappers made here.
  build_controls();
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  Timer2 = new QTimer(this);
  Timer2->setInterval(500);
  Timer3 = new QTimer(this);
  Timer3->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &Trobot_odo_form::timer1_tick);
  connect(Timer2, &QTimer::timeout, this, &Trobot_odo_form::timer2_tick);
  connect(Timer3, &QTimer::timeout, this, &Trobot_odo_form::timer3_tick);
  // The first timer only refreshes what the window shows.
  if (run_timers) {
    // Without run_timers the timers exist and are connected but do not start, so the ticks happen
    // only when something calls them. Timer2 and Timer3 run while the window is hidden too,
    // because timeouts, position saving and the pieces depend on them.
    run_while_shown(Timer1, this);
    Timer2->start();
    Timer3->start();
  }
  show_status_unknown();
  apply_run_face();
  set_panels_enabled(true);
  graph_.clear();
  apply_vertical_range();
  request_events_layout();
}

Trobot_odo_form::~Trobot_odo_form() {
  // The events list may still hold the window's own slots; it goes with them.
  events_.remove(&reboot_slot_);
  events_.remove(&tracking_slot_);
}

// The graph, right and status panels are built before the middle row is put together, since that
// row and the button connections at the end use their pointers. The containers meant for other
// pieces get an empty layout here.
void Trobot_odo_form::build_controls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);

  alarm_memo_left = named(new messages_panel(this), "alarm_memo_left");
  QFont alarm_font("Arial");
  alarm_memo_left->setFont(alarm_font);
  alarm_memo_left->setItemDelegate(new events_line_painter(alarm_memo_left));
  // Room for 13 lines plus 6 pixels, taken from the font set just before; changing the font later
  // would not change the height.
  alarm_memo_left->setFixedHeight(alarm_memo_left->fontMetrics().height() * kEventsLines + 6);
  layout->addWidget(alarm_memo_left);

  // The captions over the program area and the motor log list follow the list's place,
  // so they are placed by hand (see lay_out_events_area).
  panel_top = panel(this, "panel_top");
  panel_top->setFixedHeight(20);
  label_caption_left = named(new QLabel("Robot waypoints path", panel_top), "label_caption_left");
  label_caption_left->move(4, 2);
  label_caption_status = named(new QLabel("Robot events log", panel_top), "label_caption_status");
  progress_label = named(new QLabel(panel_top), "progress_label");
  progress_label->setMinimumWidth(200);
  udp_connected_label = named(new QLabel("  UDP connected  ", panel_top), "udp_connected_label");
  udp_connected_label->setAutoFillBackground(true);
  udp_connected_label->hide();
  layout->addWidget(panel_top);

  // The panels between the captions and the bottom buttons scroll: with every piece in
  // place they stand taller than a 768-pixel screen.
  auto* middle_area = panel(this, "middle_area");
  auto* middle = new QHBoxLayout(middle_area);
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(2);
  build_graph_panel();
  build_right_panel();
  build_status_panel();
  Panel4 = panel(this, "Panel4");
  auto* p4 = new QHBoxLayout(Panel4);
  p4->setContentsMargins(0, 0, 0, 0);
  Splitter1 = named(new QSplitter(Qt::Horizontal, Panel4), "Splitter1");
  program_area = panel(Splitter1, "program_area");
  // add_piece puts widgets into the container's layout without checking for one, so each container
  // needs its layout from the start.
  new QVBoxLayout(program_area);
  program_area->layout()->setContentsMargins(0, 0, 0, 0);
  // The program's lines stay readable however the graph is sized.
  program_area->setMinimumWidth(fontMetrics().horizontalAdvance("M 10.00 -10.00 1.00 5") + 24);
  status_listbox = named(new QListWidget(Splitter1), "status_listbox");
  status_listbox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The order matters: the program comes first and the list second, which makes handle(1) the grip
  // between them that set_expanded shows and hides.
  Splitter1->addWidget(program_area);
  Splitter1->addWidget(status_listbox);
  Splitter1->setChildrenCollapsible(true);
  p4->addWidget(Splitter1);
  // Lets eventFilter see the panel's resizes, after which the captions above the list have to be
  // placed again.
  Panel4->installEventFilter(this);
  connect(Splitter1, &QSplitter::splitterMoved, this, [this] { request_events_layout(); });
  // The graph takes what the other panels leave: nothing in the reduced layout.
  main_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  main_panel->setMinimumWidth(0);
  middle->addWidget(main_panel, 1);
  middle->addWidget(right_panel);
  middle->addWidget(Panel6);
  middle->addWidget(Panel4, 2);
  auto* scroll = named(new QScrollArea(this), "middle_scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(middle_area);
  layout->addWidget(scroll, 1);

  bottom_panel = panel(this, "bottom_panel");
  auto* bottom = new QHBoxLayout(bottom_panel);
  bottom->setContentsMargins(0, 0, 0, 0);
  short_full_size_button = form_button(bottom_panel, "short_full_size_button", "Expand");
  save_button = form_button(bottom_panel, "save_button", "Save");
  save_and_close_button = form_button(bottom_panel, "save_and_close_button", "Save and close");
  close_button = form_button(bottom_panel, "close_button", "Close");
  bind_caption(save_button, s_gen_save_h);
  bind_caption(save_and_close_button, s_gen_save_and_close);
  bind_caption(close_button, s_gen_close_h);
  update_label = named(new QLabel("0", bottom_panel), "update_label");
  update_label->setAutoFillBackground(true);
  update_label->setMinimumWidth(40);
  freeze_button = form_button(bottom_panel, "freeze_button", "Freeze");
  // The checked state is the freeze flag itself. While it is down, samples are dropped before the
  // labels and the graph, and motor logs are not shown.
  freeze_button->setCheckable(true);
  clear_button = form_button(bottom_panel, "clear_button", "Clear");
  bind_caption(clear_button, s_gen_clear_h);
  mode_button = form_button(bottom_panel, "mode_button", "Mode 1");
  mode_button->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{short_full_size_button, save_button, save_and_close_button,
                                                     close_button, update_label, freeze_button, clear_button,
                                                     mode_button})
    bottom->addWidget(w);
  bottom->addStretch(1);
  layout->addWidget(bottom_panel);

  connect(short_full_size_button, &QPushButton::clicked, this, [this] { set_expanded(!expanded_); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_picture(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] {
    save_picture();
    close();
  });
  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  // Connected to toggled and not to clicked, so the caption also follows a change made by code.
  connect(freeze_button, &QPushButton::toggled, this,
          [this](bool down) { freeze_button->setText(down ? "Unfreeze" : "Freeze"); });
  connect(clear_button, &QPushButton::clicked, this, [this] {
    clear_events();
    clear_graph();
  });
  connect(mode_button, &QPushButton::clicked, this, [this] { set_mode(!mode2_); });
  // The links are fetched at the click and not stored, so a handler plugged in after the window
  // was built is the one that is called.
  connect(run_pause_continue_button, &QPushButton::clicked, this,
          [] { robot_control_links().run_buttons->run_pause_continue_clicked(); });
  connect(stop_button, &QPushButton::clicked, this, [] { robot_control_links().run_buttons->stop_clicked(); });
}

void Trobot_odo_form::build_graph_panel() {
  main_panel = panel(this, "main_panel");
  auto* v = new QVBoxLayout(main_panel);
  v->setContentsMargins(0, 0, 0, 0);
  odo_graph = new robot_graph_view(graph_, main_panel);
  v->addWidget(odo_graph, 1);
  auto* grid = new QGridLayout;
  grid->setSpacing(1);
  for (int g = 0; g < kGraphGroupCount; ++g) {
    const graph_check_text& t = kGraphChecks[size_t(g)];
    QCheckBox* c = check(main_panel, t.name, t.caption, true);
    const QString colour = colour_css(kSeriesColours[size_t(kGroupFirstField[size_t(g)])]);
    c->setStyleSheet("color: " + colour);
    // No redraw follows, since the box affects only the samples stored from now on.
    connect(c, &QCheckBox::toggled, this, [this, g](bool on) { graph_.shown[size_t(g)] = on; });
    graph_checks[size_t(g)] = c;
    auto* shape = named(new QLabel(main_panel), t.shape_name);
    shape->setFixedSize(14, 14);
    shape->setStyleSheet("background-color: " + colour);
    // A label has no click signal, so eventFilter turns a mouse release on the shape into a toggle
    // of its check box.
    shape->installEventFilter(this);
    graph_shapes[size_t(g)] = shape;
    scale_edits[size_t(g)] = named(new QLineEdit(main_panel), t.scale_name);
    shift_edits[size_t(g)] = named(new QLineEdit(main_panel), t.shift_name);
    // The wrapper does not exist yet when its callback is made, so the callback finds it through
    // the member array. It must therefore not run before the new wrapper has been stored there.
    scale_wraps_[size_t(g)] = std::make_unique<tfloatedit_wrap>(scale_edits[size_t(g)], false, nullptr, s_rp_num, 0.1f,
                                                                100.0f, 1.0f, 1, [this, g] {
                                                                  graph_.scale[size_t(g)] = scale_wraps_[size_t(g)]->value();
                                                                  redraw_graph();
                                                                });
    shift_wraps_[size_t(g)] =
        std::make_unique<tintedit_wrap>(shift_edits[size_t(g)], false, nullptr, s_rp_num, -1000, 1000, 0, [this, g] {
          graph_.shift[size_t(g)] = shift_wraps_[size_t(g)]->value();
          redraw_graph();
        });
    // Two groups share a row with four columns each: group 5 goes to row 2, columns 4 to 7.
    grid->addWidget(shape, g / 2, (g % 2) * 4);
    grid->addWidget(c, g / 2, (g % 2) * 4 + 1);
    grid->addWidget(scale_edits[size_t(g)], g / 2, (g % 2) * 4 + 2);
    grid->addWidget(shift_edits[size_t(g)], g / 2, (g % 2) * 4 + 3);
  }
  v->addLayout(grid);
  auto* ranges = new QHBoxLayout;
  graph_time_edit = named(new QLineEdit(main_panel), "graph_time_edit");
  grpah_left_field_edit = named(new QLineEdit(main_panel), "grpah_left_field_edit");
  graph_ymin_edit = named(new QLineEdit(main_panel), "graph_ymin_edit");
  graph_ymax_edit = named(new QLineEdit(main_panel), "graph_ymax_edit");
  // The left field is a share of the graph time, and only clear works it out. A new time therefore
  // has to clear the graph as well: 30 s at 20 % gives a field of 6 s.
  graph_time_wrap_ = std::make_unique<tintedit_wrap>(graph_time_edit, false, nullptr, s_rp_num, 5, 1000, 15, [this] {
    graph_.graph_time = graph_time_wrap_->value();
    clear_graph();
  });
  // The same holds for the percentage: the stored points are cut and shifted anew by clear_graph.
  left_field_wrap_ =
      std::make_unique<tintedit_wrap>(grpah_left_field_edit, false, nullptr, s_rp_num, 0, 100, 20, [this] {
        graph_.left_field_percent = left_field_wrap_->value();
        clear_graph();
      });
  ymin_wrap_ = std::make_unique<tintedit_wrap>(graph_ymin_edit, false, nullptr, s_rp_num, -1000, 100000, -50,
                                               [this] { apply_vertical_range(); });
  ymax_wrap_ = std::make_unique<tintedit_wrap>(graph_ymax_edit, false, nullptr, s_rp_num, -1000, 100000, 50,
                                               [this] { apply_vertical_range(); });
  // The wheel over these two edits is handled in eventFilter, with steps that grow with the value.
  graph_ymin_edit->installEventFilter(this);
  graph_ymax_edit->installEventFilter(this);
  ranges->addWidget(named(new QLabel("Sec", main_panel), "panel_sec"));
  ranges->addWidget(graph_time_edit);
  ranges->addWidget(new QLabel("Graph left field, %", main_panel));
  ranges->addWidget(grpah_left_field_edit);
  ranges->addWidget(graph_ymin_edit);
  ranges->addWidget(graph_ymax_edit);
  // The range edits stay hidden until set_mode turns mode 2 on; their values apply all the same.
  graph_ymin_edit->hide();
  graph_ymax_edit->hide();
  clear_after_start_check = check(main_panel, "clear_after_start_check", "Clear after start", true);
  clear_after_start_check->hide();
  ranges->addWidget(clear_after_start_check);
  v->addLayout(ranges);
}

void Trobot_odo_form::build_right_panel() {
  right_panel = panel(this, "right_panel");
  auto* v = new QVBoxLayout(right_panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  Panel_right_odo = panel(right_panel, "Panel_right_odo");
  Panel_right_odo->hide();
  robot_odo_checkboxes = panel(right_panel, "robot_odo_checkboxes");
  auto* odo = new QVBoxLayout(robot_odo_checkboxes);
  show_odo_path_check = check(robot_odo_checkboxes, "show_odo_path_check", "Show ODO track", true);
  show_ekf_path_check = check(robot_odo_checkboxes, "show_ekf_path_check", "Show EKF track", false);
  show_realsense_path_check = check(robot_odo_checkboxes, "show_realsense_path_check", "Show Realsense track", false);
  odo->addWidget(show_odo_path_check);
  odo->addWidget(show_ekf_path_check);
  odo->addWidget(show_realsense_path_check);
  robot_odo_checkboxes->hide();

  panel_robot_buttons = panel(right_panel, "panel_robot_buttons");
  auto* rb = new QVBoxLayout(panel_robot_buttons);
  rb->setContentsMargins(2, 2, 2, 2);
  run_forever_check = check(panel_robot_buttons, "run_forever_check", "Run forever", false);
  setka_align_check = check(panel_robot_buttons, "setka_align_check", "Snap to grid", true);
  run_after_upload_check = check(panel_robot_buttons, "run_after_upload_check", "Run after upload", false);
  show_roviks_track_check = check(panel_robot_buttons, "show_roviks_track_check", "Show roviks track", false);
  for (QWidget* w : std::initializer_list<QWidget*>{run_forever_check, setka_align_check, run_after_upload_check,
                                                     show_roviks_track_check})
    rb->addWidget(w);

  panel_robot_buttons_path = panel(right_panel, "panel_robot_buttons_path");
  // This panel and the two empty ones below are filled by other pieces through add_piece, which
  // needs the layout.
  new QVBoxLayout(panel_robot_buttons_path);
  panel_robot_buttons_path->layout()->setContentsMargins(0, 0, 0, 0);

  panel_robot_buttons_run = panel(right_panel, "panel_robot_buttons_run");
  auto* run = new QHBoxLayout(panel_robot_buttons_run);
  run->setContentsMargins(0, 0, 0, 0);
  run_pause_continue_button = form_button(panel_robot_buttons_run, "run_pause_continue_button", "Run");
  stop_button = form_button(panel_robot_buttons_run, "stop_button", "Stop");
  run->addWidget(run_pause_continue_button);
  run->addWidget(stop_button);

  robot_buttons_panel = panel(right_panel, "robot_buttons_panel");
  new QVBoxLayout(robot_buttons_panel);
  robot_buttons_panel->layout()->setContentsMargins(0, 0, 0, 0);
  panel_ext_button1 = panel(right_panel, "panel_ext_button1");
  new QVBoxLayout(panel_ext_button1);
  panel_ext_button1->layout()->setContentsMargins(0, 0, 0, 0);

  for (QWidget* w : std::initializer_list<QWidget*>{Panel_right_odo, robot_odo_checkboxes, panel_robot_buttons,
                                                     panel_robot_buttons_path, panel_robot_buttons_run,
                                                     robot_buttons_panel, panel_ext_button1})
    v->addWidget(w);
  v->addStretch(1);
}

void Trobot_odo_form::build_status_panel() {
  Panel6 = panel(this, "Panel6");
  Panel6->setFixedWidth(kStatusPanelWidth);
  auto* outer = new QVBoxLayout(Panel6);
  outer->setContentsMargins(0, 0, 0, 0);
  panel_right_robot = panel(Panel6, "panel_right_robot");
  auto* v = new QVBoxLayout(panel_right_robot);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(1);
  // Adds a caption with its value label underneath and returns the label. The calls below
  // therefore also fix the order from top to bottom.
  auto value = [&](const char* caption, const char* name) {
    v->addWidget(new QLabel(caption, panel_right_robot));
    auto* l = named(new QLabel(panel_right_robot), name);
    v->addWidget(l);
    return l;
  };
  fw_version_value = value("Firmware", "fw_version_value");
  fw2_version_value = value("Firmware 2", "fw2_version_value");
  supply_voltage_value = value("Supply voltage, V", "supply_voltage_value");
  supply_current_value = value("Supply current, A", "supply_current_value");
  power_left_value = value("Power left, %", "power_left_value");
  power_right_value = value("Power right, %", "power_right_value");
  speed_left_value = value("Speed left, m/s", "speed_left_value");
  speed_right_value = value("Speed right, m/s", "speed_right_value");
  speed_robot_value = value("Speed min, m/s", "speed_robot_value");
  odo_path_left_value = value("Odo path left, m", "odo_path_left_value");
  odo_path_right_value = value("Odo path right, m", "odo_path_right_value");
  // The robot speed, PID and power-output controls go here.
  auto* settings = panel(panel_right_robot, "panel_right_robot_settings");
  new QVBoxLayout(settings);
  settings->layout()->setContentsMargins(0, 0, 0, 0);
  v->addWidget(settings);
  v->addStretch(1);
  // The name of the whole panel leads to this inner one, so a piece's controls land below the
  // odometry values and above the stretch instead of at the very end.
  containers_["panel_right_robot"] = settings;
  outer->addWidget(panel_right_robot);
}

// Translates a container's name into the widget that takes the pieces, which is not always the
// widget of that name: "Panel4" gives the program area inside the splitter. An unknown name gives
// nullptr, and add_piece then refuses.
QWidget* Trobot_odo_form::container(const std::string& name) const {
  if (name == "Panel4") return program_area;
  if (name == "panel_robot_buttons_path") return panel_robot_buttons_path;
  if (name == "robot_buttons_panel") return robot_buttons_panel;
  if (name == "panel_ext_button1") return panel_ext_button1;
  const auto it = containers_.find(name);
  return it == containers_.end() ? nullptr : it->second;
}

bool Trobot_odo_form::add_piece(const std::string& name, QWidget* widget, robot_window_part* part) {
  QWidget* box = container(name);
  // A refused piece is not registered either, so its ticks would not run; the caller learns of it
  // from the result.
  if (!box) return false;
  if (widget) box->layout()->addWidget(widget);
  // A piece may add several widgets but is registered once, otherwise each tick would reach it
  // repeatedly. Only the plain pointer is kept, so the piece must live as long as the window can
  // call it.
  if (part && std::find(parts_.begin(), parts_.end(), part) == parts_.end()) parts_.push_back(part);
  return true;
}

// ---- Opening, binding, closing ----

void Trobot_odo_form::open_robot_panel(bool hide_stop, bool opened_by_program, bool keep_in_background) {
  // With no robot bound the window does not open at all.
  if (robot_address_ < 0) return;
  // Remembers who opened the window: close_unless_kept closes it only when the program did. Each
  // opening sets this anew.
  kept_open_ = !opened_by_program;
  request_events_layout();
  stop_button->setVisible(!hide_stop);
  // Has to be read before show(), which makes the window visible.
  const bool was_hidden = !isVisible();
  if (isMinimized()) showNormal();
  show();
  // Only a window that was hidden comes to the front; one already in view, or asked to stay in the
  // background, does not take the focus. The first opening is left out too.
  if (was_hidden && !first_open_ && !keep_in_background) {
    raise();
    activateWindow();
  }
  apply_vertical_range();
  // Each opening starts a new sweep and keeps only the left field of the earlier points.
  clear_graph();
  // The order counts: the default place comes first, the saved values replace what they can, and
  // the result is then fitted to the screen. set_expanded comes last because it uses the stored
  // width that the earlier steps set. expanded_ is already true by then, so that resizing shows
  // the status panel at its full width.
  if (first_open_) {
    expanded_ = true;
    place_default();
    apply_saved_position();
    keep_on_screen();
    set_expanded(true);
    first_open_ = false;
  }
  lay_out_events_area();
  // The pieces take their share last: the program parse, the frozen look of the editor,
  // the button indicators.
  for (robot_window_part* p : parts_) p->window_opened();
}

void Trobot_odo_form::set_robot(int32_t address) {
  // The motor lines belong to one robot. They are emptied together with the list, so the cached
  // texts and the shown items do not drift apart; binding the same robot again keeps them.
  if (address != robot_address_) {
    status_listbox->clear();
    motor_lines_.clear();
  }
  robot_address_ = address;
  panel_robot_buttons_run->setEnabled(address >= 0);
  panel_robot_buttons_path->setEnabled(address >= 0);
  panel_robot_buttons_run->update();
  panel_robot_buttons_path->update();
  robot_control_devices& d = *robot_control_links().devices;
  // Pieces hear of the binding only when the address has a device record, but they hear of it
  // again even if the address is unchanged.
  if (d.device_list_exists() && d.robot_record_exists(address))
    for (robot_window_part* p : parts_) p->robot_bound(address);
  setWindowTitle(QString::fromStdString("Control panel for robot " + std::to_string(address)));
}

void Trobot_odo_form::close_unless_kept(bool keep) {
  // Three things keep the window as it is: the caller's wish, being hidden already, and having
  // been opened by the operator.
  if (keep || !isVisible() || kept_open_) return;
  close();
}

void Trobot_odo_form::set_expanded(bool on) {
  expanded_ = on;
  // The grip would have nothing to drag once the list is hidden.
  if (QSplitterHandle* h = Splitter1->handle(1)) h->setVisible(on);
  short_full_size_button->setText(on ? "Reduce" : "Expand");
  if (on) {
    Panel6->setFixedWidth(kStatusPanelWidth);
    status_listbox->show();
    resize(stored_width_, height());
    // The monitor the window's corner is on holds its right edge.
    if (QScreen* s = QGuiApplication::screenAt(frameGeometry().topLeft() + QPoint(15, 15))) {
      const QRect g = s->geometry();
      const QRect f = frameGeometry();
      // Moves the window left by what sticks out: with a right edge at 1950 on a monitor that ends
      // at 1919, by 31 pixels.
      if (f.right() > g.right()) move(pos().x() - (f.right() - g.right()), pos().y());
    }
  } else {
    Panel6->setFixedWidth(0);
    const int list_width = status_listbox->width();
    status_listbox->hide();
    // The reduced width leaves out graph, status panel and list: a right panel of 150, Panel4 of
    // 400 and a list of 220 give 334. stored_width_ is not touched, so expanding brings the old
    // width back.
    resize(right_panel->width() + Panel4->width() - list_width + 4, height());
  }
  mode_button->hide();
  request_events_layout();
}

void Trobot_odo_form::place_default() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const int screen_width = s ? s->geometry().width() : 1024;
  resize(875, 732);
  stored_width_ = 875;
  // On a screen 1920 wide the left edge goes to 1920 - 875 - 32 = 1013, as long as the resize gave
  // the full 875.
  move(screen_width - width() - 32, 161);
}

void Trobot_odo_form::keep_on_screen() {
  // The probe lies 15 pixels inside the corner, so a window slightly past the screen's edge still
  // finds its monitor. If that fails, the window's own screen or the primary one is used.
  const QScreen* s = QGuiApplication::screenAt(frameGeometry().topLeft() + QPoint(15, 15));
  if (!s) s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // resize() takes the size without the frame, while the screen has to hold the window with it.
  // With a 30-pixel frame and 728 pixels available, the inside gets at most 698.
  const int frame_height = frameGeometry().height() - height();
  if (frameGeometry().height() > area.height()) resize(width(), std::max(minimumHeight(), area.height() - frame_height));
  const int overhang = frameGeometry().bottom() - area.bottom();
  // Worked out after the height was reduced. The window moves up by the overhang but not past the
  // top of the area, so its title bar stays within reach.
  if (overhang > 0) move(pos().x(), std::max(area.top(), pos().y() - overhang));
}

void Trobot_odo_form::apply_saved_position() {
  const global_params& p = gparams();
  // Only a position whose corner lies on a monitor now: a monitor may have gone.
  if (!QGuiApplication::screenAt(QPoint(p.robot_win_left + 30, p.robot_win_top + 30))) return;
  QPoint at = pos();
  // Each of the four values is checked alone, so one that was not saved leaves its default without
  // losing the others.
  if (p.robot_win_left < kNotSet) at.setX(p.robot_win_left);
  if (p.robot_win_top < kNotSet) at.setY(p.robot_win_top);
  move(at);
  QSize size = this->size();
  if (p.robot_win_width2 < kNotSet) {
    size.setWidth(p.robot_win_width2);
    // The stored width is set along with the size, because set_expanded(true) resizes to it right
    // afterwards.
    stored_width_ = p.robot_win_width2;
  }
  if (p.robot_win_height2 < kNotSet) size.setHeight(p.robot_win_height2);
  resize(size);
}

void Trobot_odo_form::save_position() {
  // While reduced, the last expanded width is saved in place of the current one, otherwise the
  // next start would open the full layout at the reduced width.
  if (expanded_) stored_width_ = width();
  global_params& p = gparams();
  p.robot_win_left = pos().x();
  p.robot_win_top = pos().y();
  p.robot_win_width2 = stored_width_;
  p.robot_win_height2 = height();
  try {
    save_global_params();
  } catch (const std::exception&) {
    // The next move tries again; the position is kept in memory meanwhile.
  }
}

void Trobot_odo_form::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Each move pushes the deadline half a second ahead, and timer3_tick saves once it has passed. A
  // drag is thus written once it comes to rest and not at every step. Moves while hidden are not
  // the operator's and do not count.
  if (isVisible()) position_save_at_ = mono_now() + kPositionSaveDelay;
}

void Trobot_odo_form::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!isVisible()) return;
  position_save_at_ = mono_now() + kPositionSaveDelay;
  const int spare = event->size().width() - right_panel->width() - program_area->width();
  // Even the reduced layout shows the status panel if there is room: a width of 700 with a right
  // panel of 150 and a program area of 300 leaves 250, which is more than 200.
  Panel6->setFixedWidth(expanded_ || spare > 200 ? kStatusPanelWidth : 0);
}

bool Trobot_odo_form::eventFilter(QObject* watched, QEvent* event) {
  // Only noted here; the captions are placed later from timer3_tick, and the event itself goes on
  // to the panel.
  if (watched == Panel4 && event->type() == QEvent::Resize) request_events_layout();
  // toggle() emits toggled, so clicking the shape changes graph_.shown just as clicking the check
  // box does.
  if (event->type() == QEvent::MouseButtonRelease)
    for (int g = 0; g < kGraphGroupCount; ++g)
      if (watched == graph_shapes[size_t(g)]) graph_checks[size_t(g)]->toggle();
  if ((watched == graph_ymin_edit || watched == graph_ymax_edit) && event->type() == QEvent::Wheel) {
    const int direction = static_cast<QWheelEvent*>(event)->angleDelta().y() < 0 ? -1 : 1;
    tintedit_wrap& w = watched == graph_ymin_edit ? *ymin_wrap_ : *ymax_wrap_;
    // The step comes from the wrapper's present value: at 100, one notch up gives 105. The range
    // is applied at once, and that may pull the minimum down to the maximum.
    w.set_value(robot_telemetry_graph::wheel_step(w.value(), direction));
    apply_vertical_range();
    // Marks the event as handled, so the edit does not act on the wheel a second time.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void Trobot_odo_form::set_mode(bool mode2) {
  mode2_ = mode2;
  mode_button->setText(mode2 ? "Mode 2" : "Mode 1");
  // The two lists are opposites: mode 2 shows the graph with its odometry boxes and range edits,
  // mode 1 the program, run controls and captions. A widget in neither list keeps its state.
  for (QWidget* w : std::initializer_list<QWidget*>{odo_graph, robot_odo_checkboxes, graph_ymax_edit, graph_time_edit,
                                                     graph_ymin_edit})
    w->setVisible(mode2);
  for (QWidget* w : std::initializer_list<QWidget*>{Panel4, panel_robot_buttons_run, panel_robot_buttons_path,
                                                     label_caption_left, label_caption_status, panel_robot_buttons})
    w->setVisible(!mode2);
}

// ---- Status and run state ----

void Trobot_odo_form::show_status_unknown() {
  for (QLabel* l : {fw_version_value, fw2_version_value, supply_voltage_value, supply_current_value, power_left_value,
                    power_right_value, odo_path_left_value})
    l->setText("n/d");
  // The robot speed edit belongs to the commands piece; it shows "n/d" as well.
  if (auto* speed = findChild<QLineEdit*>("wanted_speed2_edit")) speed->setText("n/d");
}

void Trobot_odo_form::set_button_colour(QPushButton* b, std::optional<tcolor> colour) {
  // No colour clears the style sheet and gives the button back its normal look. An optional is
  // needed because 0 is a real colour, black. The property holds the number itself, so the colour
  // can be read back without parsing the style sheet.
  b->setStyleSheet(colour ? "background-color: " + colour_css(*colour) : QString());
  b->setProperty("face_colour", colour ? QVariant(uint(*colour)) : QVariant());
}

void Trobot_odo_form::apply_run_face() {
  const run_button_face face = run_button_face_of(run_state_);
  run_pause_continue_button->setText(face.caption);
  set_button_colour(run_pause_continue_button, face.colour);
}

void Trobot_odo_form::set_run_state(int32_t state, bool from_telemetry) {
  // The guard holds back every caller and not just telemetry, so a command has to set its new
  // state before it calls guard_run_state.
  if (mono_now() < guard_until_) return;
  if (from_telemetry) {
    // run_state_ still holds the state from before this report. Starting from stopped, the first
    // running report only changes the state; the second finds it running with
    // telemetry_was_running_ still false, and clears the graph. Resetting clear_on_start_ keeps
    // this to one clearing per request.
    if (run_state_ == run_running && !telemetry_was_running_ && clear_on_start_) {
      clear_on_start_ = false;
      clear_graph();
    }
    telemetry_was_running_ = run_state_ == run_running;
  }
  // An unchanged state ends here, after the telemetry bookkeeping, which must happen for each
  // report that passes the guard.
  if (state == run_state_) return;
  run_state_ = state;
  apply_run_face();
}

void Trobot_odo_form::guard_run_state() { guard_until_ = mono_now() + kCommandGuard; }

void Trobot_odo_form::set_robot_status(const robot_status_report& s) {
  fw_version_value->setText(QString::fromStdString(s.firmware.empty() ? "n/d" : s.firmware));
  fw2_version_value->setText(QString::fromStdString(s.firmware2.empty() ? "n/d" : s.firmware2));
  supply_voltage_value->setText(QString::fromStdString(fixed(s.supply_voltage, 2)));
  supply_current_value->setText(QString::fromStdString(fixed(s.supply_current, 2)));
  power_left_value->setText(QString::number(s.left_power));
  power_right_value->setText(QString::number(s.right_power));
  // Passed as telemetry, so this is the path on which the guard and the clearing at the start take
  // effect.
  set_run_state(run_state_from_status(s.status_flags, s.lidars_stopped), true);
  // Undoes the disabling that timer3_tick does after a silence.
  set_log_button_enabled(true);
  // This time stamp makes telemetry_fresh true and puts off the timeout by another 3 s.
  telemetry_time_ = mono_now();
}

void Trobot_odo_form::show_power_labels(float supply_voltage, int32_t left_power, int32_t right_power,
                                        int32_t left_speed, int32_t right_speed) {
  // telemetry_time_ is left alone here, so these records neither count as a fresh status nor put
  // off the timeout.
  supply_voltage_value->setText(QString::fromStdString(fixed(supply_voltage, 1)));
  power_left_value->setText(QString::number(left_power));
  power_right_value->setText(QString::number(right_power));
  speed_left_value->setText(QString::number(left_speed));
  speed_right_value->setText(QString::number(right_speed));
}

void Trobot_odo_form::note_telemetry() { telemetry_time_ = mono_now(); }

bool Trobot_odo_form::telemetry_fresh() {
  // Zero means that no status has come yet or that the last one timed out. It needs its own test,
  // because a clock that has only just started could make 0 look recent.
  return telemetry_time_ > 0 && mono_now() - telemetry_time_ < kStatusTimeout;
}

void Trobot_odo_form::set_log_state(bool running) {
  // The state is remembered here and also passed on to the commands piece, which shows it.
  log_running_ = running;
  robot_control_links().commands->set_log_state(running);
}

void Trobot_odo_form::set_log_button_enabled(bool on) {
  // The log button belongs to the commands piece.
  if (auto* b = findChild<QWidget*>("startstop_log_button")) b->setEnabled(on);
}

void Trobot_odo_form::show_robot_parameters() { robot_control_links().commands->show_robot_parameters(); }

void Trobot_odo_form::set_progress_text(const std::string& text) {
  progress_label->setText(QString::fromStdString(text));
}

void Trobot_odo_form::set_panels_enabled(bool on) {
  // These are the panels that act on the robot; the graph, the lists and the bottom buttons stay
  // usable while it reboots or is silent.
  for (QWidget* w : std::initializer_list<QWidget*>{panel_robot_buttons_run, panel_robot_buttons_path,
                                                     panel_robot_buttons, robot_buttons_panel, panel_ext_button1})
    w->setEnabled(on);
}

// ---- Telemetry graph ----

void Trobot_odo_form::add_telemetry_sample(const robot_telemetry_sample& s) {
  if (freeze_button->isChecked()) {
    // Without this, the time spent frozen would count as elapsed: 20 s of freezing would pass the
    // default 15 s and start a new sweep at the first sample afterwards. The labels stand still as
    // well, because the return comes before them.
    graph_.drop_sample();
    return;
  }
  if (s.robot_address != robot_address_) return;
  speed_left_value->setText(QString::fromStdString(fixed(s.left_speed, 3)));
  speed_right_value->setText(QString::fromStdString(fixed(s.right_speed, 3)));
  // The slower wheel stands for the whole robot, in the same way as in the graph's speed
  // difference.
  speed_robot_value->setText(QString::fromStdString(fixed(std::min(s.left_speed, s.right_speed), 3)));
  odo_path_left_value->setText(QString::fromStdString(fixed(s.left_path_m, 3)));
  odo_path_right_value->setText(QString::fromStdString(fixed(s.right_path_m, 3)));
  // The labels above follow each sample of this robot, but the graph takes samples only while the
  // robot runs and the window is visible. Address 255 is excepted from the running condition.
  if (!(run_state_ == run_running || robot_address_ == 255) || !isVisible()) return;
  const int32_t count = graph_.add_sample(s, mono_now());
  update_label->setText(QString::number(count));
  // The colour alternates with the count, blue for odd and green for even, so arriving samples
  // show as a flicker even when the lines hardly move.
  update_label->setStyleSheet("background-color: " + colour_css(count % 2 ? 0xFF0000 : 0x008000));
  redraw_graph();
}

void Trobot_odo_form::redraw_graph() { odo_graph->redraw(); }

void Trobot_odo_form::clear_graph() {
  graph_.clear();
  // Matches the graph's counter, which clear() has just set back to 0.
  update_label->setText("0");
  redraw_graph();
}

void Trobot_odo_form::apply_vertical_range() {
  graph_.y_min = ymin_wrap_->value();
  graph_.y_max = ymax_wrap_->value();
  graph_.fix_vertical_range();
  // The edit is written only if the minimum was really pulled down, for example from 60 to a
  // maximum of 50. Otherwise the operator's entry is left as it is.
  if (graph_.y_min != ymin_wrap_->value()) ymin_wrap_->set_value(graph_.y_min);
  // A repaint is enough, because the ranges are not part of the cached series.
  odo_graph->update();
}

std::string Trobot_odo_form::save_picture() {
  return save_window_picture(*this, odo_folder() + "odo_graph_", picture_counter_);
}

// ---- Events log and motor log list ----

void Trobot_odo_form::post_event(tmessages_list_item* map_slot, tmessages_list_item* slot, const std::string& text,
                                 double seconds, tcolor colour) {
  // The window's own list takes the message in any case, while the map's list gets it only with a
  // slot of its own and only if that list exists. Posting to the same slot again renews the
  // message.
  events_.post_message(slot, text, seconds, colour);
  if (map_slot)
    if (tmessages_list* map = robot_control_links().map->left_messages())
      map->post_message(map_slot, text, seconds, colour);
}

void Trobot_odo_form::clear_event(tmessages_list_item* map_slot, tmessages_list_item* slot) {
  // Either slot may be null, so a message can be cleared in the window, on the map or in both.
  if (slot) events_.clear_message(slot);
  if (map_slot)
    if (tmessages_list* map = robot_control_links().map->left_messages()) map->clear_message(map_slot);
}

void Trobot_odo_form::show_motor_log(const tmotors_log& log) {
  // A log that arrives while the window is hidden or frozen is dropped and not kept for later.
  if (!isVisible() || freeze_button->isChecked()) return;
  show_motor_snapshot(snapshot_of(log));
}

void Trobot_odo_form::show_motor_snapshot(const motor_log_snapshot& log) {
  // The list is empty at first and after clear_events or a change of robot. All the lines are then
  // made at once, so the loop below can count on an item for each index.
  if (status_listbox->count() != kMotorLogLines) {
    motor_lines_.clear();
    status_listbox->clear();
    for (int i = 0; i < kMotorLogLines; ++i) status_listbox->addItem(QString());
  }
  // The earlier lines go in with the new log, which is why every place that empties the list
  // empties motor_lines_ too.
  write_motor_log_lines(motor_lines_, log);
  for (int i = 0; i < kMotorLogLines; ++i) {
    const QString text = QString::fromStdString(motor_lines_[size_t(i)]);
    // Items whose text is unchanged are left alone, which spares needless repaints as logs keep
    // arriving.
    if (status_listbox->item(i)->text() != text) status_listbox->item(i)->setText(text);
  }
}

void Trobot_odo_form::queue_motor_log(const tmotors_log& log) {
  // A copy, not the log itself: the record's handler (and its log) may be replaced
  // before the next tick.
  queued_log_ = snapshot_of(log);
}

void Trobot_odo_form::clear_events() {
  status_listbox->clear();
  motor_lines_.clear();
  // A negative address has no device whose stored log could be emptied; the list is cleared all
  // the same.
  if (robot_address_ >= 0) robot_control_links().devices->clear_motors_log(robot_address_);
}

void Trobot_odo_form::robot_state_messages() {
  const robot_state_report r = robot_state_of(robot_address_, *robot_control_links().devices);
  // Without a robot handler the slots are not touched, and a message already posted runs out after
  // its 3 s. With one, the call every 500 ms keeps renewing a message for as long as its cause
  // lasts.
  if (!r.robot_handler) return;
  if (r.rebooting)
    post_event(nullptr, &reboot_slot_, r.reboot_text, kStateMessageSeconds, kRebootColour);
  else
    clear_event(nullptr, &reboot_slot_);
  if (r.tracking_text.empty())
    clear_event(nullptr, &tracking_slot_);
  else
    post_event(nullptr, &tracking_slot_, r.tracking_text, kStateMessageSeconds, kTrackingColour);
}

void Trobot_odo_form::lay_out_events_area() {
  // The list and the caption panel sit in different branches of the window, so the position goes
  // up to the window first and from there down into the panel.
  const QPoint list_left = status_listbox->mapTo(this, QPoint(0, 0));
  const int left = panel_top->mapFrom(this, list_left).x();
  // The splitter lets the list be dragged down to nothing, in which case its caption is hidden
  // along with it.
  const bool list_shown = status_listbox->isVisibleTo(this) && status_listbox->width() >= 1;
  label_caption_status->move(left + 8, 2);
  label_caption_status->setVisible(list_shown);
  progress_label->move(left + status_listbox->width() + 16, 2);
  // Kept at the right edge, but not left of 0 when the panel is narrower than the label.
  udp_connected_label->move(std::max(0, panel_top->width() - udp_connected_label->sizeHint().width() - 4), 2);
}

void Trobot_odo_form::udp_indicator() {
  // Follows the robot chosen on the map, which may differ from the one this window is bound to. A
  // negative number gives an empty state and hides the label.
  const int32_t robot = robot_control_links().map->current_robot();
  const robot_udp_link_state s = robot < 0 ? robot_udp_link_state{} : robot_control_links().udp->link_state(robot);
  // Heard 12 s ago shows lime, 45 s ago yellow, and 60 s or more hides the label. A server that
  // has never heard its robot reports 1e9 s and is hidden as well.
  if (s.server && s.heard_seconds_ago < 30) {
    udp_connected_label->setStyleSheet("background-color: " + colour_css(kLime));
    udp_connected_label->show();
    // download_asked keeps the request from being repeated at each call while the robot stays
    // connected.
    if (!s.download_asked) robot_control_links().udp->start_download(robot);
  } else if (s.server && s.heard_seconds_ago < 60) {
    udp_connected_label->setStyleSheet("background-color: " + colour_css(kYellow));
    udp_connected_label->show();
  } else {
    udp_connected_label->hide();
  }
}

// ---- Timers ----

void Trobot_odo_form::timer1_tick() {
  if (!isVisible()) return;
  if (queued_log_) {
    // The log is taken out of the queue before the freeze test, so one that comes due during a
    // freeze is discarded and does not appear later. Only the newest queued log is here, since
    // each new one replaces the last.
    const motor_log_snapshot log = std::move(*queued_log_);
    queued_log_.reset();
    if (!freeze_button->isChecked()) show_motor_snapshot(log);
  }
  for (robot_window_part* p : parts_) p->tick_timer1();
}

void Trobot_odo_form::timer2_tick() {
  const bool visible = isVisible();
  // The pieces go first, so a message they post in this tick is already in the list rendered
  // below.
  for (robot_window_part* p : parts_) p->tick_timer2(visible);
  if (visible) {
    events_.rebuild();
    events_.render(*alarm_memo_left, kRenderedEvents);
  }
  // The robot edition brings the program to the front once, when it has started.
  static int robot_profile_ticks = 0;
  // The counter is tested first and goes up last, so it counts only ticks under this profile and
  // stops at 2, about a second after the timer starts. Being static, it is shared by all windows
  // of this class, and the one attempt is used up even when there is no parent window.
  if (robot_profile_ticks < 2 && dynamic_cast<const tvodudoduz_profile_kubrel2*>(&current_profile()) &&
      ++robot_profile_ticks == 2) {
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (main) {
      if (main->isMinimized()) main->showNormal();
      main->raise();
      main->activateWindow();
    }
  }
}

void Trobot_odo_form::timer3_tick() {
  const bool visible = isVisible();
  // Every second tick comes once a second, the pace of the UDP label and of the pieces that ask
  // for it.
  const bool second_tick = (++timer3_count_ % 2) == 0;
  robot_state_messages();
  // Zero means nothing is waiting. It is reset before saving, so that a move coming later sets a
  // new deadline.
  if (position_save_at_ > 0 && mono_now() >= position_save_at_) {
    position_save_at_ = 0;
    save_position();
  }
  if (telemetry_time_ > 0 && mono_now() - telemetry_time_ > kStatusTimeout) {
    // The reset makes the timeout act once per silence; the next status starts it anew. The stop
    // is not passed as telemetry, so the memory of the last reported run state is left as it was.
    telemetry_time_ = 0;
    show_status_unknown();
    set_run_state(run_stopped, false);
    set_log_button_enabled(false);
  }
  // Placing is repeated over a few ticks after a request, since the layout may not have its final
  // sizes at the first one.
  if (events_layout_ticks_ > 0) {
    --events_layout_ticks_;
    lay_out_events_area();
  }
  for (robot_window_part* p : parts_) p->tick_timer3(visible, second_tick);
  if (second_tick) udp_indicator();
  // Only the blinking and the enabling of the panels follow, and both can wait until the window is
  // seen again.
  if (!visible) return;
  if (!expanded_) {
    blink_lime_ = !blink_lime_;
    // In the reduced layout the button switches between lime and its normal look at each tick, as
    // a reminder that part of the window is hidden.
    set_button_colour(short_full_size_button, blink_lime_ ? std::optional<tcolor>(kLime) : std::nullopt);
  } else if (blink_lime_) {
    // Reached once after expanding, and only if the blinking stopped on lime.
    blink_lime_ = false;
    set_button_colour(short_full_size_button, std::nullopt);
  }
  // Runs at each visible tick, so the panels come back by themselves when the reboot, silence or
  // firmware write ends. With no robot bound, the disabling done by set_robot stays in force.
  if (robot_address_ >= 0) set_panels_enabled(!robot_panels_blocked(robot_address_, *robot_control_links().devices));
}

// ---- What other parts read ----

bool Trobot_odo_form::run_forever() const { return run_forever_check->isChecked(); }
bool Trobot_odo_form::snap_to_grid() const { return setka_align_check->isChecked(); }
bool Trobot_odo_form::run_after_upload() const { return run_after_upload_check->isChecked(); }
bool Trobot_odo_form::show_roviks_track() const { return show_roviks_track_check->isChecked(); }
bool Trobot_odo_form::show_odo_path() const { return show_odo_path_check->isChecked(); }
bool Trobot_odo_form::show_ekf_path() const { return show_ekf_path_check->isChecked(); }
bool Trobot_odo_form::show_realsense_path() const { return show_realsense_path_check->isChecked(); }
// The box is created ticked and hidden, so this answers true until code changes it.
bool Trobot_odo_form::clear_after_start() const { return clear_after_start_check->isChecked(); }

}  // namespace vz
