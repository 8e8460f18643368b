// The map window's commands: the main port's stream capture, the device popup and the
// commands it starts, the controlled robot and its manual motion, the wake and search of
// the map's devices, and the screenshot.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <fstream>
#include <iterator>

#include "app/shell/port_menu.h"
#include "app/tools/color_dialog_form.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/file_dialogs.h"
#include "app/widgets/messages_panel.h"
#include "base/messages/message_slots.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/colors.h"
#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "base/util/program_folder.h"
#include "base/util/text_format.h"
#include "devices/blocks/file_parts.h"
#include "map/control/wake_leases.h"
#include "map/data/beacon_drag.h"
#include "map/data/pair_distance_filters.h"
#include "map/data/submap_model.h"
#include "map/files/abs_calibration.h"
#include "map/files/config_file_user.h"
#include "map/view/device_item.h"
#include "map/view/track_dots.h"
#include "map/window/map_side_windows.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

// Seconds a wake or sleep press may take to show its result. wake_map_press adds it to the
// monotonic clock, so a press at 100 s gives a deadline of 190 s. Until then a second press is
// ignored, unless wake_frame has already cleared the transition.
constexpr double kWakeTransitionS = 90;

// Reads the whole file in binary mode, so line ends reach the parsers unchanged. A file that
// cannot be opened gives an empty string, with no separate error. The callers that pass in an
// operator's file therefore check first that it exists.
std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A press on a device item of the map: its popup, its selection and the robot it drives.
// The beacon pick belongs to the map tools, not built yet: it keeps the neutral answers
// (the wiring names it among the stand-ins).
class window_device_actions : public map_device_actions {
 public:
  // The form creates this object and holds it in device_actions_, so the reference to the form
  // stays good for the object's life. The commands object comes from the form's links and must
  // outlive it too.
  window_device_actions(Tvodudoduz_graph_form& form, map_device_commands& commands)
      : form_(form), commands_(commands) {}
  void start_beacon_drag(int32_t address, int32_t mode, int32_t submap) override {
    form_.beacon_press(address, mode, submap);
  }
  void remember_pressed(int32_t) override {}
  void set_clicked(int32_t) override {}
  // Asks the shared submap model, not the form, whether a move of the map is still pending.
  bool map_move_pending() override { return main_submaps().has_pending_map_move(); }
  bool map_edit_state() override { return false; }
  void set_edit_address(int32_t) override {}
  void note_device_press(int32_t address) override { form_.note_device_press(address); }
  void select_device(int32_t address) override { commands_.select_device(address); }
  void open_device_popup(int32_t address, int32_t x, int32_t y) override { form_.open_device_popup(address, x, y); }
  bool robot_of(int32_t address) override { return commands_.robot_of(address); }
  bool robot_selection_blocked() override { return false; }
  void select_robot(int32_t robot_address) override { form_.set_controlled_robot(robot_address); }
  // The trailing true marks the popup as a robot's. That flag travels with the menu items and
  // later decides whose colour the colour item reads and sets.
  void open_robot_popup(int32_t robot_address, int32_t x, int32_t y) override {
    form_.open_device_popup(robot_address, x, y, true);
  }
  int32_t beacon_pick_state() override { return 0; }
  void beacon_pick(int32_t) override {}
  // The popup stays where it was shown until the pointer has left it.
  bool robot_short_info_held() override { return form_.robot_info() && form_.robot_info()->isVisible(); }
  // The point arrives in map image pixels and is turned into a screen position here. Nothing
  // happens when the form has no short info window.
  void show_robot_short_info(int32_t address, int32_t x, int32_t y) override {
    if (Trobot_shortinf_form* info = form_.robot_info()) info->show_for(form_.map_point_to_screen(x, y), address);
  }
  // Both the address and the key must match, so of several items with one address just the one
  // being dragged is reported.
  bool dragged_item(int32_t address, int32_t key) override {
    return beacon_drag().dragged == address && beacon_drag().dragged_key == key;
  }
  bool pending_screen_point(int32_t address, const tvector_3d& map_point, double& x, double& y) override {
    return form_.pending_screen_point(address, map_point, x, y);
  }

 private:
  Tvodudoduz_graph_form& form_;
  map_device_commands& commands_;
};

// Answers the map's own control buttons: whether a modem is on the port, how the wake button looks
// in this frame, and what the wake and search presses do. The wake state itself lives in the form,
// so a press and the drawing work from the same transition.
class window_control_actions : public map_control_actions {
 public:
  window_control_actions(Tvodudoduz_graph_form& form, map_device_commands& commands)
      : form_(form), commands_(commands) {}
  bool modem_on_port() override {
    // The modem is asked for as address 0. Both parts must hold: facts were found for that
    // address, and they describe a modem.
    device_popup_facts f;
    return commands_.popup_facts(0, f) && f.modem;
  }
  int wake_frame(int& transition, std::string& silent_name, int& silent_count) override {
    // The state must be taken before the transition: wake_frame clears a transition that has
    // finished or timed out, and reading it first would draw one more frame as still waiting.
    const int state = form_.wake_frame(silent_name, silent_count);
    transition = form_.wake_transition();
    return state;
  }
  void wake_press() override { form_.wake_map_press(); }
  void search_press() override { form_.search_beacons_press(); }

 private:
  Tvodudoduz_graph_form& form_;
  map_device_commands& commands_;
};

}  // namespace

// Builds the left panel's command buttons and the robot panel, then the objects behind them. The
// alarm lists, the reserved panel and links_.commands must exist beforehand, since all are
// dereferenced here. links_.motion may be null; then motion_ stays empty, and the methods that use
// it test for that.
void Tvodudoduz_graph_form::create_command_widgets(QWidget* left_panel, QLayout* left_layout) {
  stream_capture_button_ = new QPushButton(QStringLiteral("Stream"), left_panel);
  stream_capture_button_->setObjectName("stream_capture_button");
  stream_capture_button_->setCheckable(true);
  left_layout->addWidget(stream_capture_button_);
  // Qt emits clicked after a checkable button has toggled, so the handler finds the new state in
  // isChecked. setChecked does not emit clicked, which is why code that switches the stream itself
  // sets the button and then calls the handler.
  connect(stream_capture_button_, &QPushButton::clicked, this, [this] { stream_capture_button_click(); });
  auto* log_view_button = new QPushButton(QStringLiteral("Button1"), left_panel);
  log_view_button->setObjectName("Button1");
  // Its caption says nothing of what it opens.
  log_view_button->setToolTip(QStringLiteral("Rovik log view"));
  left_layout->addWidget(log_view_button);
  connect(log_view_button, &QPushButton::clicked, this, [this] { links_.device_windows->open_rovik_log_view(); });
  robot_ctrl_panel_main_ = new QWidget(left_panel);
  robot_ctrl_panel_main_->setObjectName("robot_ctrl_panel_main");
  auto* robot_layout = new QGridLayout(robot_ctrl_panel_main_);
  robot_layout->setContentsMargins(0, 0, 0, 0);
  robot_layout->setSpacing(1);
  robot_select_label_ = new QLabel(robot_ctrl_panel_main_);
  robot_select_label_->setObjectName("robot_select_label");
  robot_select_label_->hide();
  robot_layout->addWidget(robot_select_label_, 0, 0, 1, 3);
  // The motion buttons act only while a robot is named above them.
  robot_ctrl_panel_ = new QWidget(robot_ctrl_panel_main_);
  robot_ctrl_panel_->setObjectName("robot_ctrl_panel");
  // Starts disabled because no robot is chosen yet; set_controlled_robot enables it when it can
  // name the robot.
  robot_ctrl_panel_->setEnabled(false);
  auto* motion_layout = new QGridLayout(robot_ctrl_panel_);
  motion_layout->setContentsMargins(0, 0, 0, 0);
  motion_layout->setSpacing(1);
  robot_layout->addWidget(robot_ctrl_panel_, 1, 0, 3, 3);
  // Makes one motion button. Both the press and the release are connected because a move lasts as
  // long as its button is held. The handlers sort out by pointer which buttons they act on, so a
  // new button that should move the robot must be added to their conditions as well.
  auto motion_button = [this, motion_layout](const char* name, const char* caption, int row, int column) {
    auto* b = new QPushButton(QString::fromUtf8(caption), robot_ctrl_panel_);
    b->setObjectName(name);
    b->setFixedSize(30, 24);
    // Rows are given as 1 to 3 while the grid counts from 0, so "forward" at row 1, column 1 lands
    // in the middle of the top row.
    motion_layout->addWidget(b, row - 1, column);
    connect(b, &QPushButton::pressed, this, [this, b] { motion_button_down(b); });
    connect(b, &QPushButton::released, this, [this, b] { motion_button_up(b); });
    return b;
  };
  rb_left90_ = motion_button("rb_left90_button", "\u21B6", 1, 0);
  rb_forward_ = motion_button("rb_forward_button", "\u2191", 1, 1);
  rb_right90_ = motion_button("rb_right90_button", "\u21B7", 1, 2);
  rb_left_ = motion_button("rb_left_button", "\u2190", 2, 0);
  rb_stop_ = motion_button("rb_stop_button", "\u25A0", 2, 1);
  rb_right_ = motion_button("rb_right_button", "\u2192", 2, 2);
  rb_backward_ = motion_button("rb_backward_button", "\u2193", 3, 1);
  // The stop button acts on the completed click; the press and release handlers do not send a
  // movement for it.
  connect(rb_stop_, &QPushButton::clicked, this, [this] { robot_stop_click(); });
  robot_run_button_ = new QPushButton(QStringLiteral("Run"), robot_ctrl_panel_main_);
  robot_run_button_->setObjectName("robot_run_button");
  robot_layout->addWidget(robot_run_button_, 4, 0, 1, 3);
  connect(robot_run_button_, &QPushButton::clicked, this, [this] { robot_run_click(); });
  robot_focus_label_ = new QLabel(robot_ctrl_panel_main_);
  robot_focus_label_->setObjectName("Label_robot_focus");
  robot_focus_label_->hide();
  robot_layout->addWidget(robot_focus_label_, 5, 0, 1, 3);
  // Without a focus policy a plain widget does not take focus by a click. The event filter below
  // relies on the panel being able to hold it while the arrow keys drive the robot.
  robot_ctrl_panel_main_->setFocusPolicy(Qt::ClickFocus);
  robot_ctrl_panel_main_->installEventFilter(this);
  reserved_panel_->installEventFilter(this);
  left_layout->addWidget(robot_ctrl_panel_main_);
  auto* erase = new QPushButton(QStringLiteral("Erase map"), left_panel);
  erase->setObjectName("erase_map_button");
  erase->setToolTip(QStringLiteral("Erase map in modem"));
  left_layout->addWidget(erase);
  connect(erase, &QPushButton::clicked, this, [this] { erase_map_button_click(); });
  // The filter goes on the viewport, since a scrolling Qt view receives its mouse presses there
  // and not on the view itself. eventFilter compares against the same viewports.
  alarm_memo_left_->viewport()->installEventFilter(this);
  alarm_memo_right_->viewport()->installEventFilter(this);
  // Gives each kind of command message one lasting item, numbered from 3800 by its place in the
  // array: kind 0 gets 3800, kind 5 gets 3805. post_command_message finds the item by the same
  // index, so the array must have room for each command_message value.
  for (auto& slot : command_slots_) slot = std::make_unique<tmessages_list_item>(int32_t(&slot - &command_slots_[0]) + 3800, 0, false);
  if (links_.motion) motion_ = std::make_unique<manual_motion>(*links_.motion);
  device_actions_ = std::make_unique<window_device_actions>(*this, *links_.commands);
  control_actions_ = std::make_unique<window_control_actions>(*this, *links_.commands);
}

// ---- Alarm lists ----

QMenu* Tvodudoduz_graph_form::build_alarm_popup(bool left, int row) {
  messages_panel* panel = left ? alarm_memo_left_ : alarm_memo_right_;
  if (row < 0 || row >= panel->line_count()) return nullptr;
  const std::string text = panel->line(row).toStdString();
  if (text.empty()) return nullptr;
  // The row is selected so the operator sees which line the menu is about, and because the copy
  // item below takes the selected line at the moment it is chosen.
  panel->select_line(row);
  auto* menu = new QMenu(this);
  menu->setObjectName(left ? "left_alarms_popup" : "right_alarms_popup");
  if (left) {
    const alarm_row_items items = left_alarm_items(text, ml_string(s_derf_address_duplicate));
    if (items.placement_manual)
      connect(menu->addAction("Show placement manual"), &QAction::triggered, this,
              [this] { links_.shell->open_placement_manual(); });
    if (items.duplicate_groups) {
      for (const duplicate_address_item& item : duplicate_address_items(links_.commands->duplicate_address_groups())) {
        QAction* action = menu->addAction(QString::fromStdString(item.caption));
        // lap_change_address_item, ..._item_a … _item_d, ..._item1, ..._item1a … _item3d
        QString name = "lap_change_address_item";
        // Group 0 adds no digit, so its units need the underscore: group 0 with unit 0 ends in
        // "item_a", group 1 with unit 0 in "item1a". A negative unit adds no letter, which leaves
        // "item1" for group 1.
        if (item.group > 0) name += QString::number(item.group);
        if (item.unit >= 0) name += (item.group == 0 ? "_" : "") + QString(QChar('a' + item.unit));
        action->setObjectName(name);
        // The item is captured by value, because the list it comes from is a temporary that is
        // gone long before the menu entry is chosen.
        connect(action, &QAction::triggered, this,
                [this, item] { links_.commands->change_duplicate_address(item.group, item.unit); });
      }
    }
  } else {
    const alarm_row_items items = right_alarm_items(text);
    if (items.auto_search_disable)
      connect(menu->addAction("Disable auto detect beacons"), &QAction::triggered, this, [] {
        // The setting may have been switched off while the menu was open; then there is nothing to
        // write to the settings.
        if (!gparams().auto_detecting_beacons) return;
        gparams().auto_detecting_beacons = false;
        save_global_params();
      });
    if (items.non_default_notify_lock)
      connect(menu->addAction("Remove notification about non-default beacons"), &QAction::triggered, this,
              [this] {
                links_.commands->lock_non_default_notification();
                // Takes the notice itself off the list, as locking concerns the notification and
                // the line already shown would otherwise be left to its own time.
                messages_right().clear_message(message_slot(kDefaultMixSlot));
              });
  }
  connect(menu->addAction("Copy to clipboard"), &QAction::triggered, this, [panel] {
    const QString line = panel->selected_line();
    if (!line.isEmpty()) QGuiApplication::clipboard()->setText(line);
  });
  return menu;
}

// Watches four widgets: the robot panel and the reserved panel for who owns the arrow keys, and
// the viewports of the two alarm lists for their right-click menus. Presses on the panels are
// noted and passed on; a right press on an alarm list is consumed.
bool Tvodudoduz_graph_form::eventFilter(QObject* watched, QEvent* event) {
  // A press on the robot panel gives the arrow keys to the controlled robot; a press on the
  // left panel's other parts takes them back.
  if (event->type() == QEvent::MouseButtonPress && motion_) {
    if (watched == robot_ctrl_panel_main_) {
      motion_->keys_focus = true;
      robot_ctrl_panel_main_->setFocus();
    } else if (watched == reserved_panel_) {
      motion_->keys_focus = false;
    }
  }
  const bool left = watched == alarm_memo_left_->viewport();
  const bool right = watched == alarm_memo_right_->viewport();
  if ((left || right) && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    // A press on an alarm list with any button also takes the arrow keys away from the robot, so
    // scrolling a list by keyboard does not drive it.
    if (motion_) motion_->keys_focus = false;
    // Returning false lets the list handle its own press, so ordinary selection keeps working.
    if (e->button() != Qt::RightButton) return false;
    messages_panel* panel = left ? alarm_memo_left_ : alarm_memo_right_;
    const QModelIndex index = panel->indexAt(e->position().toPoint());
    // A click below the last row gives an invalid index and is passed as -1, for which no menu is
    // built.
    if (QMenu* menu = build_alarm_popup(left, index.isValid() ? index.row() : -1)) {
      // popup returns at once and the menu lives on, so it has to delete itself when it closes.
      // Otherwise each right click would leave one more menu as a child of the form.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(panel->viewport()->mapToGlobal(e->position().toPoint()));
    }
    // The right press is consumed even when no menu was built, so the list does not react to it.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Messages ----

void Tvodudoduz_graph_form::post_command_message(bool left, command_message kind, const std::string& text,
                                                 double seconds, uint32_t colour) {
  tmessages_list& list = left ? *messages_left_ : *messages_right_;
  list.put_message(command_slots_[size_t(kind)].get(), text, seconds, colour);
  repaint_requested = true;
}

// Copies the texts out of the visible items, so the result stays valid when the list later
// changes.
std::vector<std::string> Tvodudoduz_graph_form::message_texts(bool left) const {
  std::vector<std::string> out;
  for (const tmessages_list_item* item : (left ? messages_left_ : messages_right_)->visible()) out.push_back(item->text);
  return out;
}

// ---- Stream capture ----

bool Tvodudoduz_graph_form::stream_capture_on() const { return stream_capture_button_->isChecked(); }

// Brings the stream and the saved setting in line with the button. It runs after a real click and
// is also called directly by start_stream_capture and release_stream_capture, which set the button
// first.
void Tvodudoduz_graph_form::stream_capture_button_click() {
  // A switch through here counts as a deliberate one. Code that starts the stream automatically
  // must therefore set this flag after the call, not before it.
  stream_auto_started = false;
  const bool on = stream_capture_on();
  if (on) {
    links_.stream->start();
    // The notice that capture was disabled is no longer true once it runs again, so it goes at
    // once instead of staying for its 10 seconds.
    messages_right_->clear_message(command_slots_[size_t(command_message::stream_disabled)].get());
  } else {
    links_.stream->stop();
  }
  gparams().stream_capture = on;
  save_global_params();
  repaint_requested = true;
}

void Tvodudoduz_graph_form::stream_capture_off() {
  if (!stream_capture_on()) return;
  post_command_message(false, command_message::stream_disabled, " Stream capture mode was disabled", 10,
                       kColourOrange);
  links_.stream->stop();
  gparams().stream_capture = false;
  save_global_params();
}

void Tvodudoduz_graph_form::start_stream_capture() {
  // The button has to be checked before the handler runs, as the handler reads the button to
  // decide between start and stop.
  stream_capture_button_->setChecked(true);
  stream_capture_button_click();
}

// A request to stop that yields to the operator's needs: the stream keeps running in the advanced
// view and when it was started automatically. pause_stream_capture goes to release_stream_capture
// directly and is not held by these conditions.
void Tvodudoduz_graph_form::stop_stream_capture() {
  if (gparams().view_advanced || stream_auto_started) return;
  release_stream_capture();
}

void Tvodudoduz_graph_form::pause_stream_capture(double seconds) {
  if (!stream_capture_on()) return;
  // The resume time is noted only when capture was on, thanks to the check above, so a pause
  // cannot turn on a stream that was off. A pause of 5 seconds at clock time 200 gives 205.
  stream_resume_ = mono_now() + seconds;
  release_stream_capture();
}

// Unchecks the button and runs the click handler, so the stream stops and the setting is saved as
// off. Doing nothing when already off avoids a needless stop and settings write.
void Tvodudoduz_graph_form::release_stream_capture() {
  if (!stream_capture_on()) return;
  stream_capture_button_->setChecked(false);
  stream_capture_button_click();
}

// ---- Device popup ----

QMenu* Tvodudoduz_graph_form::build_device_popup(int32_t address, bool robot) {
  device_popup_facts facts;
  if (!links_.commands->popup_facts(address, facts)) return nullptr;
  popup_device_ = address;
  popup_robot_ = robot;
  const device_popup_state state = decide_device_popup(facts);
  auto* menu = new QMenu(this);
  menu->setObjectName("buttons_popup_menu");
  for (int i = 0; i < kPopupItemCount; ++i) {
    // The loop index serves both as the popup_item value and as the index into the state array, so
    // the two must keep the same order and count.
    const popup_item item = popup_item(i);
    const popup_item_state& s = state[size_t(i)];
    if (!s.visible) continue;
    // A caption from the state replaces the fixed one. If both are empty, the visible item is a
    // separator.
    const std::string caption = s.caption.empty() ? popup_item_caption(item) : s.caption;
    if (caption.empty()) {
      menu->addSeparator();
      continue;
    }
    if (item == popup_item::comports) {
      // Made anew each time it opens, so the detected ports and the ticks are current; only
      // then, since listing the ports can wait on an exchange in progress.
      QMenu* ports = menu->addMenu(QString::fromStdString(caption));
      ports->setObjectName("plist_ports_popup");
      connect(ports, &QMenu::aboutToShow, this, [this, ports] { fill_port_menu(*ports, *links_.ports); });
      connect(ports, &QMenu::triggered, this, [this](QAction* a) { port_menu_chosen(a->data().toInt(), *links_.ports); });
      continue;
    }
    QAction* a = menu->addAction(QString::fromStdString(caption));
    a->setData(i);
    a->setEnabled(s.enabled);
    if (s.checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    // Address, robot flag and item are captured with the entry, so the click acts on the device
    // the menu was built for. popup_robot_ is set again because the colour item reads it and
    // another popup may have changed it since.
    connect(a, &QAction::triggered, this, [this, address, robot, item] {
      popup_robot_ = robot;
      device_popup_click(address, item);
    });
  }
  return menu;
}

// Takes a point in map image pixels; open_device_popup_at takes one already in screen coordinates.
void Tvodudoduz_graph_form::open_device_popup(int32_t address, int x, int y, bool robot) {
  open_device_popup_at(address, map_image_->mapToGlobal(QPoint(x, y)), robot);
}

void Tvodudoduz_graph_form::open_device_popup_at(int32_t address, QPoint global, bool robot) {
  QMenu* menu = build_device_popup(address, robot);
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Kept beyond the menu's life: the coordinates window opened by the set position item is placed
  // at this point.
  popup_at_ = global;
  menu->popup(popup_at_);
}

// Carries out a chosen popup item. Items that need a dialog, a window or a check are handled here;
// the rest go to popup_command in the default branch. An upload is split in two: the file is
// chosen here and sent by upload_file, which can also be called with a known path.
void Tvodudoduz_graph_form::device_popup_click(int32_t address, popup_item item) {
  map_device_commands& c = *links_.commands;
  repaint_requested = true;
  // The position and distance items act only on a beacon or mobile beacon that is present
  // and awake: a sleeping one would not answer, and its last distance is stale.
  auto awake_beacon = [&c, address] {
    // The facts are asked for again at the click, because the device may have gone to sleep or
    // left while the menu stood open.
    device_popup_facts f;
    return c.popup_facts(address, f) && f.active && !f.sleeping && (f.beacon || f.rovik);
  };
  // Each upload's dialog opens where its last file was chosen, at first in its own folder.
  auto choose = [this, item](const char* title, const char* filter, const char* ext,
                             const QString& preset = {}) -> std::string {
    // A reference into the map of folders by item, so assigning to it below remembers the folder
    // for the next time. Each item has its own entry, and choosing a config file does not move the
    // folder of the log dialog.
    std::string& folder = upload_folders_[item];
    if (folder.empty()) folder = upload_default_folder(item);
    QString start = QString::fromStdString(folder);
    if (!preset.isEmpty()) start = QDir(start).filePath(preset);
    const QString name = open_file_name(this, title, start, filter);
    // A cancelled dialog leaves the remembered folder unchanged and gives an empty path, which the
    // cases below take as "do nothing".
    if (name.isEmpty()) return {};
    folder = QFileInfo(name).absolutePath().toStdString();
    return add_ext_if_missing(name.toStdString(), ext);
  };
  switch (item) {
    case popup_item::download_map: c.start_file_read(address, 128); return;
    case popup_item::download_handover_log: c.start_file_read(address, 129); return;
    case popup_item::download_settings_dump: c.start_file_read(address, 133); return;
    case popup_item::download_imu_fusion_log: c.start_file_read(address, 135); return;
    case popup_item::download_acc_log:
      // The stream is stopped before the log is read. This path does not go through the click
      // handler, so it does not write the capture setting.
      if (stream_capture_on()) {
        stream_capture_button_->setChecked(false);
        links_.stream->stop();
      }
      c.start_file_read(address, map_device_commands::kAccumulatedLogFile);
      return;
    case popup_item::upload_distance_correction: {
      const std::string path = choose("Open distance calibration file", "*.csv (*.csv);;*.* (*)", ".csv");
      if (!path.empty()) upload_file(address, item, path);
      return;
    }
    case popup_item::upload_config_file: {
      const std::string path = choose("Open config file", "*.ini (*.ini);;*.* (*)", ".ini");
      if (!path.empty()) upload_file(address, item, path);
      return;
    }
    case popup_item::upload_coord_calibration: {
      const std::string path =
          choose("Open coordinates calibration file", "Coordinates calibration (*.ccl);;*.* (*)", ".ccl");
      if (!path.empty()) upload_file(address, item, path);
      return;
    }
    case popup_item::upload_log: {
      // Asked before the dialog opens, so the operator does not choose a file that there is no
      // player to read.
      if (!c.log_player_exists()) return;
      const std::string path = choose("Open log file to play", "Log file (*.csv);;*.* (*)", ".csv");
      if (!path.empty()) upload_file(address, item, path);
      return;
    }
    case popup_item::upload_mobile_beacons: {
      // upload_file repeats this check, so the rule also holds for a call that does not come
      // through the menu.
      if (!c.is_tarnex(address)) return;
      const std::string path =
          choose("Open roviks list file", "Roviks list (*.ini);;*.* (*)", ".ini", QStringLiteral("*roviks*.ini"));
      if (!path.empty()) upload_file(address, item, path);
      return;
    }
    case popup_item::upload_fw:
      // A stream on the main port would keep the queue from taking the write.
      stream_capture_off();
      links_.firmware->open_for_device(address);
      return;
    case popup_item::upload_super_map:
      // Capture is switched off first, and then the command takes the ordinary way.
      stream_capture_off();
      c.popup_command(address, item);
      return;
    case popup_item::robot_clear_path:
      if (require_robot()) links_.device_windows->clear_robot_path(controlled_robot_);
      return;
    case popup_item::robot_run:
      robot_run_click();
      return;
    case popup_item::reset_robot:
      reset_robot_click(false);
      return;
    case popup_item::reset_robot_lidars:
      reset_robot_click(true);
      return;
    case popup_item::open_robot_config_file:
      open_robot_config_file();
      return;
    case popup_item::device_color: {
      uint32_t colour = 0, default_colour = 0;
      Tmy_color_dialog_form* dialog = my_color_dialog_form();
      // Copied now, because the form keeps working while the dialog is open and another popup
      // could change the member before the result is applied.
      const bool robot = popup_robot_;
      if (!dialog || !c.device_colour(address, robot, colour, default_colour)) return;
      if (QWidget* main = window()) dialog->move(main->geometry().topLeft() + QPoint(100, 100));
      // The device shows the colour being picked (the 500 ms tick repaints) until the
      // dialog ends; Close leaves its own colour as it was.
      dialog->set_picked_device(address, robot);
      const bool saved = dialog->execute(tcolor(colour), tcolor(default_colour));
      // The preview ends before the result is applied, whatever the answer was, so the map does
      // not keep drawing the device in the dialog's colour.
      dialog->set_picked_device(-1);
      if (saved) apply_device_colour(address, robot, dialog->selected_color(), dialog->default_chosen());
      repaint_requested = true;
      return;
    }
    case popup_item::rovik_name: {
      bool ok = false;
      const QString name = QInputDialog::getText(this, "Rovik name: ", "Rovik name: ", QLineEdit::Normal,
                                                 QString::fromStdString(c.device_name(address)), &ok);
      // ok tells a confirmed empty name from a cancelled dialog; an empty name that was confirmed
      // is passed on.
      if (ok) c.set_device_name(address, name.toStdString());
      return;
    }
    case popup_item::movement_prog:
      open_robot_control(address, false);
      return;
    case popup_item::preliminary_search_beacon:
      links_.device_windows->open_forced_beacon_search();
      return;
    case popup_item::set_position: {
      if (!awake_beacon()) return;
      // Creates the map item if there is none yet, so a beacon that has not been drawn can still
      // be given a position. Setting the map's zero below only looks for an existing item, since
      // it needs a place already on the map.
      tdrawitem_ultrasound_beacon_calc* at = view_.get_or_create_device_item(address, 0);
      if (at) links_.device_windows->open_coordinates(address, at->map_position(), popup_at_.x(), popup_at_.y());
      return;
    }
    case popup_item::rovik_distance_copy: {
      if (!awake_beacon()) return;
      // The filters are looked up by a one-byte address.
      const float mm = main_pair_distance_filters().last(uint8_t(address));
      // The distance is kept in millimetres and copied in metres with three decimals, so 2345 mm
      // becomes 2.345 and no millimetre is lost.
      const std::string text = float_to_text(double(mm) / 1000.0, 3, false);
      QGuiApplication::clipboard()->setText(QString::fromStdString(text));
      post_command_message(false, command_message::distance_copied, "Copied to clipboard: " + text, 3, 0xFF0000);
      return;
    }
    case popup_item::rovik_pos_av:
      links_.device_windows->open_position_averaging(address);
      return;
    case popup_item::rovik_status:
      links_.device_windows->open_rovik_status(address);
      return;
    case popup_item::calibrate_uwb:
      links_.device_windows->open_distance_calibration(address);
      return;
    case popup_item::set_beacon_to_zero: {
      // The device's place on the map becomes the map's (0,0).
      tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
      if (!item) return;
      set_map_origin_at(item->map_position());
      return;
    }
    case popup_item::default_settings:
      links_.panel->default_settings(address);
      return;
    case popup_item::upload_zones:
      links_.map_files->open_zones_upload(address);
      return;
    default: c.popup_command(address, item); return;
  }
}

// The folder an upload dialog starts in until a file has been chosen for that item. Items without
// a case of their own start in the program's folder.
std::string Tvodudoduz_graph_form::upload_default_folder(popup_item item) {
  switch (item) {
    case popup_item::upload_distance_correction:
    case popup_item::upload_config_file: return config_folder();
    case popup_item::upload_coord_calibration: return calibration_folder();
    case popup_item::upload_log: return logs_folder();
    default: return exe_folder();
  }
}

void Tvodudoduz_graph_form::set_map_origin_at(const tvector_3d& at) {
  // The view plane goes along with the point, since the zero is set for the plane the map is now
  // seen in. The message appears only if the change was accepted.
  if (links_.commands->set_map_origin(view_.transform().view_plane(), at.x, at.y, at.z))
    post_command_message(false, command_message::map_origin, "Map (0,0) point was changed", 10, 0xFF0000);
}

// Sends a chosen file to the device in the form its item needs: straight from the path, as packed
// settings, or cut into parts. Content that cannot be used ends in a message on the left list and
// an early return; a transfer that was refused later is reported by tell_upload_refusal.
void Tvodudoduz_graph_form::upload_file(int32_t address, popup_item item, const std::string& path) {
  map_device_commands& c = *links_.commands;
  // A path that does not exist is dropped silently. A name typed without its extension has had it
  // added by now, so this checks the final name.
  if (!QFileInfo::exists(QString::fromStdString(path))) return;
  std::vector<filet_item> parts;
  std::string error;
  switch (item) {
    case popup_item::upload_distance_correction:
      if (!c.upload_distance_correction(address, path)) {
        const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        post_command_message(true, command_message::file_refused,
                             "Incorrect distance correction file: " + name, 10, kColourRed);
        return;
      }
      break;
    case popup_item::upload_config_file: {
      // The device takes the settings as packed records, not as the file's text.
      tconfig_file_user config;
      const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
      // Two failures are told apart: a file that cannot be read, and one that was read but yielded
      // no settings. Without the second check an empty packet would go on to the upload.
      if (!config.load(path)) {
        post_command_message(true, command_message::file_refused, "Cannot read the config file " + name, 10,
                             kColourRed);
        return;
      }
      if (config.buffer().empty()) {
        post_command_message(true, command_message::file_refused,
                             "No settings in " + name + " (lines of name=value) - nothing sent", 10, kColourRed);
        return;
      }
      tell_upload_refusal(name, c.upload_configuration(address, config.buffer()));
      break;
    }
    case popup_item::upload_coord_calibration:
      abs_calibration().upload_ccl_file(path, address);
      break;
    case popup_item::upload_log: {
      // The CSV log is read by the log player, whose device-log lines become the records
      // the device plays.
      const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
      std::vector<uint8_t> records;
      if (!c.load_log_to_play(path, records)) {
        post_command_message(true, command_message::file_refused, "Not sent: " + name + " - the log could not be read",
                             10, kColourRed);
        return;
      }
      // The log was readable but holds nothing the device can play. It is reported separately from
      // a failed read, so the operator knows the file itself is the wrong kind.
      if (records.empty()) {
        post_command_message(true, command_message::file_refused,
                             "No device log lines (type 54) in " + name + " - nothing sent", 10, kColourRed);
        return;
      }
      // Cutting into parts can fail as well; the reason comes back in error and is shown as it is.
      if (!log_file_parts(records, parts, error)) {
        post_command_message(true, command_message::file_refused, error, 10, kColourRed);
        return;
      }
      tell_upload_refusal(name, c.upload_parts(address, kLogToPlayFile, parts));
      break;
    }
    case popup_item::upload_mobile_beacons: {
      if (!c.is_tarnex(address)) return;
      // Capture is switched off before the upload is prepared, as for the firmware and super-map
      // uploads.
      stream_capture_off();
      if (!line_file_parts(read_text_file(path), parts, error)) {
        post_command_message(true, command_message::file_refused, error, 10, kColourRed);
        return;
      }
      tell_upload_refusal(QFileInfo(QString::fromStdString(path)).fileName().toStdString(),
                          c.upload_parts(address, kMobileBeaconsFile, parts));
      break;
    }
    default: return;
  }
  // Reached by uploads that were handed on. The early returns that post a message have already
  // asked for the repaint through it.
  repaint_requested = true;
}

// A transfer that did not start sent nothing: the operator learns why, not silence.
void Tvodudoduz_graph_form::tell_upload_refusal(const std::string& file_name, const std::string& refusal) {
  // An empty refusal means the transfer was started, so callers can pass the upload's answer
  // straight in without testing it.
  if (refusal.empty()) return;
  post_command_message(true, command_message::file_refused, "Not sent: " + file_name + " - " + refusal, 10,
                       kColourRed);
}

// ---- Robot control ----

void Tvodudoduz_graph_form::set_controlled_robot(int32_t address) {
  controlled_robot_ = address;
  // The last direction belongs to the previous robot and must not carry over to the new one.
  if (motion_) motion_->forget_direction();
  // Told before the check of the device list, so the robot window follows the choice even while
  // there is no list to take the robot's facts from.
  links_.device_windows->robot_controlled(address);
  repaint_requested = true;
  if (!links_.commands->device_list_exists()) return;
  const robot_device_facts robot = links_.commands->robot_device(address);
  robot_select_label_->setText(QString::fromStdString(ml_string(s_gdbf_bc_robot) + std::to_string(address)));
  const bool named = address > 0 && !robot.device0_q58;
  robot_select_label_->setVisible(named);
  robot_ctrl_panel_main_->setVisible(true);
  robot_ctrl_panel_->setEnabled(named);
  if (robot.power_row) {
    // Showing the robot's power is no change of it: set_value tells no one, so nothing is
    // written back.
    value_wraps_[robot_power_box]->set_value(robot.power);
    links_.device_windows->show_robot_power(robot.power);
  }
  links_.device_windows->show_robot_parameters();
}

// Opens the control of a device from its popup. A device without a record is left alone. One that
// is not controllable becomes the current robot and is shown in the robot window, but the
// previously controlled robot stays the one the buttons drive.
void Tvodudoduz_graph_form::open_robot_control(int32_t address, bool keep_closed) {
  const robot_device_facts robot = links_.commands->robot_device(address);
  if (!robot.record) return;
  if (robot.controllable) set_controlled_robot(address);
  // This only informs: the panel still opens, and the message tells the operator which setting is
  // needed for the robot to obey.
  if (robot.ext_control_off)
    post_command_message(false, command_message::robot_ext_control,
                         "To control the robot enable \"General robot control\" in menu "
                         "\"Interfaces/External device control\"",
                         5, kColourBrown);
  links_.commands->make_current_robot(address);
  if (!keep_closed) links_.device_windows->open_robot_panel();
  links_.commands->select_device(address);
  // A controllable device bound the robot window when it became the controlled one.
  if (!robot.controllable) links_.device_windows->robot_controlled(address);
}

// Picks a robot when none is validly chosen. A number from 1 to 254 counts as a choice and is
// kept, so this can be called again without taking the robot from the operator. A negative answer
// means there is no active robot.
void Tvodudoduz_graph_form::select_first_robot() {
  if (controlled_robot_ >= 1 && controlled_robot_ <= 254) return;
  const int32_t robot = links_.commands->first_active_robot();
  if (robot < 0) return;
  set_controlled_robot(robot);
  links_.commands->select_device(robot);
}

// Runs when the operator changes the power box. The new value is stored and shown only for a robot
// that has a record. This is the writing direction; set_controlled_robot goes the other way and
// fills the box without coming here.
void Tvodudoduz_graph_form::robot_manual_power_changed() {
  links_.device_windows->robot_controlled(controlled_robot_);
  if (links_.commands->robot_device(controlled_robot_).record) {
    links_.commands->set_robot_power(controlled_robot_, robot_power());
    links_.device_windows->show_robot_power(robot_power());
  }
}

void Tvodudoduz_graph_form::reset_robot_click(bool lidars) {
  // The robot window's power display is refreshed for a reset of the robot itself; a reset of its
  // lidars does not concern it.
  if (!lidars && links_.commands->robot_device(controlled_robot_).record)
    links_.device_windows->show_robot_power(robot_power());
  // Both kinds of reset go out in one call, with the power now set in the box; the last argument
  // tells them apart.
  links_.commands->reset_robot(controlled_robot_, robot_power(), lidars);
}

void Tvodudoduz_graph_form::motion_button_down(QPushButton* b) {
  // Called here for its message. The step below runs either way and is given the controlled
  // robot's number.
  require_robot();
  // The two 90-degree buttons are left out here; their pressed state is read along with the others
  // whenever robot_manual_motor_control runs.
  if (b == rb_forward_ || b == rb_backward_ || b == rb_left_ || b == rb_right_) robot_manual_motor_control();
}

void Tvodudoduz_graph_form::motion_button_up(QPushButton* b) {
  // The release of a move is sent at once; a turn's is seen by the next main tick.
  if (b == rb_forward_ || b == rb_backward_ || b == rb_left_ || b == rb_right_) robot_manual_motor_control();
}

// The robot window runs and stops the program (its run state and guard follow); without
// that window the map sends the movement command itself.
void Tvodudoduz_graph_form::robot_run_click() {
  // Without a valid robot neither the robot window's program nor the direct command is started;
  // require_robot has already told the operator why.
  if (!require_robot()) return;
  if (!links_.device_windows->run_robot_program(controlled_robot_)) send_robot_movement(robot_movement::run_from_start);
}

void Tvodudoduz_graph_form::robot_stop_click() {
  // The stop is passed on even when no robot is selected, so a stop press is not held back by this
  // check; its effect here is the message.
  require_robot();
  stop_robot_through_window();
}

void Tvodudoduz_graph_form::stop_robot_through_window() {
  // The robot window's stop ends its program run as well; without it the robot is stopped
  // directly.
  if (!links_.device_windows->robot_window_stop()) send_robot_movement(robot_movement::stop);
}

void Tvodudoduz_graph_form::refresh_robot_focus() {
  if (!motion_) return;
  // The keys drive the robot only while this program has the foreground.
  if (!keys_->foreground()) motion_->keys_focus = false;
  robot_focus_label_->setText(motion_->keys_focus ? QStringLiteral("Focused") : QString());
  robot_focus_label_->setVisible(motion_->keys_focus);
}

// The gate for robot commands: valid addresses are 1 to 254. Values such as -1, 0 or 255 post a
// message on the left list and give false.
bool Tvodudoduz_graph_form::require_robot() {
  if (controlled_robot_ >= 1 && controlled_robot_ <= 254) return true;
  post_command_message(true, command_message::robot_not_selected,
                       "Robot is not selected. Select the robot to control", 5, kColourOrange);
  return false;
}

// Gathers the keys, the panel buttons and the power, and hands them to the motion object, which
// decides what to send. It works from the state at this moment, not from the event that led here,
// so it can be run on a press, on a release or from a timer alike.
void Tvodudoduz_graph_form::robot_manual_motor_control() {
  if (!motion_) return;
  // Focus is dropped as soon as another program is in front, so arrow keys typed there do not move
  // the robot. It is not given back when the program returns; a press on the robot panel does
  // that.
  motion_->keys_focus = motion_->keys_focus && keys_->foreground();
  // The values are matched by position: left, right, down, up. The buttons below keep the same
  // order, with backward for down and forward for up, followed by the two 90-degree turns.
  // Swapping two entries would send the robot the wrong way.
  motion_inputs_.keys = {keys_->key_down(Qt::Key_Left), keys_->key_down(Qt::Key_Right), keys_->key_down(Qt::Key_Down),
                         keys_->key_down(Qt::Key_Up)};
  motion_inputs_.map_buttons = {rb_left_->isDown(),    rb_right_->isDown(),   rb_backward_->isDown(),
                                rb_forward_->isDown(), rb_left90_->isDown(), rb_right90_->isDown()};
  motion_inputs_.manual_power = robot_power();
  motion_->step(controlled_robot_, motion_inputs_);
}

// Sends a movement command to the controlled robot and returns the command's answer. It does not
// check the selection, so callers that need a valid robot ask require_robot first.
bool Tvodudoduz_graph_form::send_robot_movement(robot_movement mode, int32_t a, int32_t b) {
  repaint_requested = true;
  return links_.commands->robot_movement_command(controlled_robot_, mode, a, b);
}

// ---- Robot demo ----

void Tvodudoduz_graph_form::start_robot_demo_button_click() {
  if (!links_.commands->robot_demo_ready()) return;
  switch (demo_start(demo_, mono_now())) {
    case demo_start_action::pause: send_robot_movement(robot_movement::pause); break;
    case demo_start_action::resume: send_robot_movement(robot_movement::resume, 0, 0); break;
    case demo_start_action::run: send_robot_movement(robot_movement::run_from_start); break;
  }
}

void Tvodudoduz_graph_form::stop_robot_demo_button_click() {
  if (!links_.commands->robot_demo_ready()) return;
  // The robot is told to stop first, and then the demo state is brought to its stopped form.
  send_robot_movement(robot_movement::stop);
  demo_stop(demo_, mono_now());
}

// ---- Robot search ----

bool Tvodudoduz_graph_form::read_robot_search(const std::string& path, std::vector<std::string>& report,
                                              robot_search_plan& plan) {
  // Cleared first, so a failed read does not leave an earlier plan that could still be started.
  plan = {};
  robot_config_values values;
  std::string error;
  if (!read_robot_config(read_text_file(path), values, error)) {
    report = {"Robot configuration " + path + ": " + error};
    return false;
  }
  // Used when there is no radio link: it knows no profiles, names or texts and gives -1 for the
  // channel. The report can then still be made from the file alone.
  struct no_radio : robot_search_radio {
    bool system_profile(int32_t, int32_t, std::string&, std::vector<std::pair<int32_t, std::string>>&) override {
      return false;
    }
    bool radio_profile_name(int32_t, std::string&) override { return false; }
    std::string modem_profile_text() override { return {}; }
    std::string modem_radio_profile_text() override { return {}; }
    int32_t modem_channel_index() override { return -1; }
  } none;
  report = robot_search_report(values, links_.radio ? *links_.radio : none, plan);
  return true;
}

// Asks for a configuration file, shows what was read from it, and starts the search if the
// operator agrees.
void Tvodudoduz_graph_form::open_robot_config_file() {
  const QString name = open_file_name(this, "Open robot config file", {}, "*.txt (*.txt);;*.* (*)");
  if (name.isEmpty()) return;
  const std::string path = add_ext_if_missing(name.toStdString(), ".txt");
  if (!QFileInfo::exists(QString::fromStdString(path))) return;
  std::vector<std::string> report;
  robot_search_plan plan;
  if (!read_robot_search(path, report, plan)) {
    message_dlg(report.front(), dlg_error, btn_ok);
    return;
  }
  if (report.size() == 1) return;  // no robot in the file: the report is not shown
  std::string text;
  for (const std::string& line : report) text += line + "\n";
  // Cancel is offered only when the plan is complete. Otherwise the dialog is information with a
  // single OK, and the check below keeps that OK from starting a search.
  const int answer = message_dlg(text, dlg_information, plan.complete ? btn_ok | btn_cancel : btn_ok);
  if (plan.complete && answer == res_ok) search_.start(plan, mono_now());
}

// ---- Map control buttons ----

int Tvodudoduz_graph_form::wake_frame(std::string& silent_name, int& silent_count) {
  const wake_view v = links_.commands->device_list_exists() ? wake_map_state_of(links_.commands->wake_devices())
                                                            : wake_view{};
  silent_name = v.silent_name;
  silent_count = v.silent_count;
  // Transition 1 waits for the map to wake and 2 for it to fall asleep. It ends when that state is
  // reached, when the map is silent, since neither state can then be seen, or when the deadline
  // has passed.
  if ((wake_transition_ == 1 && v.state == kMapAwake) || (wake_transition_ == 2 && v.state == kMapAsleep) ||
      v.state == kMapSilent || mono_now() > wake_deadline_)
    wake_transition_ = 0;
  return v.state;
}

// One button for both directions: an awake map is put to sleep, and in any other state its devices
// are woken. The transition, its deadline, the lease and the journal line are set only if
// something was really sent, so after a failed press the button can be used again at once.
void Tvodudoduz_graph_form::wake_map_press() {
  map_device_commands& c = *links_.commands;
  if (!c.device_list_exists()) return;
  // A press while the last one is still being carried out is ignored. Otherwise a second click on
  // a half-woken map could send the opposite command.
  if (wake_transition_ != 0 && mono_now() <= wake_deadline_) return;
  wake_transition_ = 0;
  const wake_view v = wake_map_state_of(c.wake_devices());
  const global_params& g = gparams();
  if (v.state == kMapAwake) {
    if (c.sleep_map_broadcast()) {
      wake_transition_ = 2;
      wake_deadline_ = mono_now() + kWakeTransitionS;
      // The lease is released with -2, where waking writes 20 minutes. It is written after the
      // broadcast has succeeded, so a sleep that was not sent leaves the lease standing.
      write_wake_leases(g.wake_lease_files, exe_folder(), now_local_days(), -2);
      c.journal("WAKE-MAP button: SLEEP MAP pressed - broadcast sleep sent, lease released");
    }
  } else {
    // The answer is the number of devices that were sent a wake. With 0 no transition begins and
    // no lease is written.
    const int n = c.wake_map_devices();
    if (n > 0) {
      wake_transition_ = 1;
      wake_deadline_ = mono_now() + kWakeTransitionS;
      write_wake_leases(g.wake_lease_files, exe_folder(), now_local_days(), 20);
      c.journal("WAKE-MAP button: WAKE UP MAP pressed - targeted wake of " + std::to_string(n) +
                " map devices (no broadcast), 20 min lease written");
    }
  }
  repaint_requested = true;
}

void Tvodudoduz_graph_form::search_beacons_press() {
  // The notice reports whether the search went out, not whether a beacon was found.
  if (links_.commands->search_beacons())
    show_notice("Beacon search sent (once)", 2, kColourGreen, 12);
  else
    show_notice("Beacon search: no modem", 2, kColourRed, 12);
  repaint_requested = true;
}

// ---- Device colour ----

void Tvodudoduz_graph_form::apply_device_colour(int32_t address, bool robot, uint32_t colour, bool use_default) {
  const stored_colour stored = links_.commands->set_device_colour(address, robot, colour, use_default);
  // The colour applied is the stored one, not the one passed in, since with use_default the two
  // can differ. The store also names the addresses whose dots are affected, and paths that do not
  // exist are skipped.
  for (int i = 0; i < trobot_map_view::kDotPaths; ++i)
    if (tdrawitem_dotted_path* path = view_.track_path(i))
      for (uint8_t source : stored.dot_addresses) path->set_source_colour(source, stored.colour);
  repaint_requested = true;
}

// ---- Map files ----

void Tvodudoduz_graph_form::load_floorplan_file(const std::string& path) {
  if (!QFileInfo::exists(QString::fromStdString(path))) {
    message_dlg("File not found: " + path, dlg_error, btn_ok);
    return;
  }
  map_floor_plans& floors = *links_.floors;
  if (is_saved_floorplan_name(path)) {
    floors.load_saved_floorplan(path);
  } else {
    floors.load_floorplan_picture(path);
  }
  // Called after either kind of load, so what depends on the floor plan is brought up to date in
  // one place.
  floors.floorplan_changed();
  repaint_requested = true;
}

// Switches capture off, erases the map and then clears what the window shows of it. If the erase
// is not carried out, the floor plans and the view stay as they are, but capture has been switched
// off by then.
void Tvodudoduz_graph_form::erase_map_button_click() {
  stream_capture_off();
  if (!links_.commands->erase_map()) return;
  links_.floors->remove_all_floorplans();
  view_.reset_map_view();
  repaint_requested = true;
}

// ---- Screenshot ----

void Tvodudoduz_graph_form::save_map_screenshot() {
  const std::string proposed =
      program_subfolder("screenshots") + screenshot_proposed_name(file_stamp_seconds());
  const QString chosen =
      save_file_name(this, "Save screenshot", QString::fromStdString(proposed), "PNG (*.png);;*.* (*)");
  if (chosen.isEmpty()) return;
  // Lets waiting events run, among them the repaint after the file dialog has closed, before the
  // picture is taken.
  QApplication::processEvents();
  write_screenshot(chosen.toStdString());
}

// Saves a picture of the whole top-level window, not just the map, and tells the result in a
// notice. It opens no dialog, so it can also be called with a name that is already known.
bool Tvodudoduz_graph_form::write_screenshot(const std::string& chosen) {
  const std::string name = add_ext_if_missing(chosen, ".png");
  QWidget* main = window();
  // The picture is one pixel smaller each way than the window: 1280 by 800 gives 1279 by 799. The
  // lower limit of 1 keeps the rectangle from being empty in a window of no size.
  const QPixmap shot = main->grab(QRect(0, 0, std::max(main->width() - 1, 1), std::max(main->height() - 1, 1)));
  // The conversion drops the alpha channel. The format is named explicitly, so the content is PNG
  // even if the chosen name ends in another extension.
  if (!shot.toImage().convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(name), "PNG")) {
    show_notice("Screenshot not saved: " + name, 5, kColourRed, 12);
    return false;
  }
  show_notice("Saved " + name, 5, kColourGreen, 12);
  // Shows the notice at once, even if the caller goes on working before it returns to the event
  // loop.
  QApplication::processEvents();
  return true;
}

}  // namespace vz
