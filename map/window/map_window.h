// The map window: the main window's workspace. It holds the map image (the map view
// rendered into the back buffer and copied, with the window's overlays on top), the two
// message lists above it, the side panel on the left and the device bar below; its main
// timer redraws the map when asked and slides the side panels, its slower timers run the
// notice, the hint, the typed values and the housekeeping.
#pragma once

#include <QPointer>

#include <map>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/messages/messages_list.h"
#include "map/data/submap_geometry.h"
#include "map/engine/bmp_buf.h"
#include "map/engine/map_panel.h"
#include "map/view/map_view.h"
#include "map/view/map_view_links.h"
#include "map/control/map_controls.h"
#include "map/control/robot_demo.h"
#include "map/window/cell_picture.h"
#include "map/window/map_axis_setup.h"
#include "map/window/distance_grad_check.h"
#include "map/window/keyboard_shortcuts.h"
#include "map/window/map_window_links.h"
#include "map/window/map_point_popup.h"
#include "map/window/map_window_logic.h"
#include "map/window/toolbar_cells.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QCheckBox;
class QLabel;

class QVBoxLayout;

class QScrollArea;

namespace vz {

class abm_progress_tree_view;
class messages_panel;
class page_switch;
class tenumcombo_wrap;
class tintedit_wrap;
class Tvodudoduz_graph_form;

// The keys held, followed through the application's key events: the map window's keys
// unless a test sets others.
key_state_source& application_keys();

// The widget the map is painted on; its input goes to the window.
class tmap_image : public QWidget {
 public:
  explicit tmap_image(Tvodudoduz_graph_form& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  Tvodudoduz_graph_form& form_;
  bool moved_since_press_ = false;
};

// The message kinds the window's commands post, each with a slot of its own.
enum class command_message : int {
  robot_not_selected,
  robot_ext_control,
  stream_disabled,
  file_refused,
  scaling,
  robot_search,
  second_instance,
  rate_check,
  clock_check,
  long_path,
  state_history,
  beacon_drag,
  map_origin,
  test_unit,
  frequency_warning,
  distance_copied,
  beacons_autodetect,
  line_load,
  count
};

class Tvodudoduz_graph_form : public QWidget, public map_panel, public map_window_link {
 public:
  Tvodudoduz_graph_form(trobot_map_view& view, const map_window_links& links = {}, QWidget* parent = nullptr);
  ~Tvodudoduz_graph_form() override;

  // After every window exists: the map view's fixed items are made (once).
  void finish_creation();
  // The device list's bar takes the bottom panel's place (the window owns it from then on).
  void set_device_bar(QWidget* bar);
  // The robot bar goes to the top of the left panel, shown while the build profile shows
  // the robots panel (the window owns it from then on).
  void set_robot_bar(QWidget* bar);
  // The page controls of the submap tabs and the super-map tiles: placed over the map's
  // bottom right, at the device bar's page switch, and shown while their bar has more than
  // fits. Their left edges bound the rows of buttons.
  page_switch& submaps_page();
  page_switch& maps_page();
  void place_page_controls();

  // ---- Timers (the ticks are public so the owner and the tests can step them) ----
  void timer_main_tick();
  void timer_30ms_tick();
  void timer_100ms_tick();
  void timer_500ms_tick();
  // A fall of device 0's time from reset is its restart: a reset sent to it is done.
  void watch_main_unit_uptime();
  void timer_3s_tick();
  void frame_timer_tick();
  // The main timer's interval from the refresh-rate setting.
  void map_refresh_set();
  // Arriving data asks for a frame: painted at once after a quiet spell, else as soon as
  // the refresh rate allows, without waiting for the main timer's beat.
  void request_data_repaint();
  // The single-shot timer of the next data frame (inactive when none is due).
  const QTimer* frame_timer() const { return frame_timer_; }
  const QTimer* click_timer() const { return timer_30ms_; }
  int main_interval_ms() const;
  // The main timer's tick, for the owner's redraw test: true when the map image was asked
  // to repaint.
  bool last_tick_invalidated() const { return last_tick_invalidated_; }
  // Frames asked for by arriving data, and whole-map paints (the clock's own repaint is
  // not one): a script compares them with the positions drawn to tell a map that keeps up.
  uint64_t data_frames_asked() const { return data_frames_asked_; }
  uint64_t map_paints() const { return map_paints_; }
  // The keys the shortcuts read (the application's key events unless a test sets others).
  void set_keys(key_state_source* keys) { keys_ = keys; }

  // ---- Window operations ----
  void request_map_resize();
  // Start-up asks for the stored view: the first half-second tick after start-up applies
  // it, once the map image has its size.
  void request_view_restore() { view_restore_pending_ = true; }
  // The test bench's Wi-Fi stage: after this many 500 ms ticks the bench hears that the
  // modem's scan had its time.
  void set_bench_stage_countdown(int half_seconds) { bench_stage_countdown_ = half_seconds; }
  int bench_stage_countdown() const { return bench_stage_countdown_; }
  void fit_map_image();
  void toggle_screen_freeze(bool zoomable);
  const screen_freeze& freeze() const { return freeze_; }
  void clear_map(bool silent);
  // The map's tracks and every device's track dots and timed marks go, with no notice (the
  // map clear's own share, and the system check's when no device has been awake a while).
  void clear_tracks_and_marks();
  // The two device counters under the floors: awake and active devices, each as
  // "mobile/other".
  void set_device_counters(const std::string& awake, const std::string& active);
  std::string awake_devices_text() const;
  std::string active_devices_text() const;
  void show_notice2(const std::string& line1, const std::string& line2, int seconds, uint32_t colour, int size);
  const map_notice& notice() const { return notice_; }
  void extend_notice(int seconds) { notice_.extend(seconds); }
  side_panels& slides() { return slides_; }
  int panel_size(side_panel p) const;
  // Sets a panel's slide and keeps the four in the settings.
  void set_panel_hidden(side_panel p, bool hidden);
  bool full_map_switch();
  // The splitter under the messages lists: a drag to y (window pixels) sets their height;
  // the end of the drag keeps it in the settings.
  void splitter_drag(int y);
  void splitter_moved();
  void poll_keyboard_shortcuts();
  void run_shortcut(shortcut s);
  // Shift+F2 .. Shift+F6: a unit of the kind becomes the selected device and goes onto the
  // test bench; without one the right list says so for 5 s.
  void test_unit_of_kind(test_unit_kind kind);
  // Ctrl+T: the dots timeout asked for in an input box (one box at a time).
  void dots_timeout_enter();
  // The box's answer: a whole number 1..999 becomes the dots timeout; anything else is
  // ignored. True when it was taken.
  bool dots_timeout_answer(const std::string& text);
  // "Another vodudoduz instance executing" in the left list while another copy runs.
  void warn_second_instance();
  // The action timers' check of a program that never reached a modem, and the delay
  // subscriber whose interval is the wait before the hint.
  static constexpr int32_t kNoModemCheckSubscriber = 25, kNoModemDelaySubscriber = 26;
  void check_no_modem_state();
  // The system check posts "Not found USB connection." while it is set.
  bool no_usb_hint() const { return no_usb_hint_; }
  void set_no_usb_hint(bool on);
  // The floors panel shows exactly while device 0 is a modem.
  void refresh_floors_panel_visibility();

  // ---- The left panel's value boxes: dots timeout, refresh rate, robot power ----
  enum value_box { dots_timeout_box, refresh_rate_box, robot_power_box, value_box_count };
  QLineEdit* value_edit(value_box b) const;
  // The box took the focus (its typed value is then followed by the 100 ms tick).
  void track_value_edit(value_box b);
  // The 100 ms look at the followed box; force applies it at once.
  void check_value_edit(bool force);
  int robot_power() const;
  void map_refresh_change(int rate);
  void dots_timeout_change(int seconds);
  int map_refresh_rate() const { return refresh_rate_; }
  int dots_timeout() const { return dots_timeout_; }
  tmessages_list& messages_left() { return *messages_left_; }
  tmessages_list& messages_right() { return *messages_right_; }
  tmessages_list& info_messages_list();
  // The list box the information messages list renders into.
  messages_panel* info_messages_box() const;
  // Both lists into their list boxes now (the system check's last step).
  void render_message_lists();
  // Posts the main window's line of the slot (0 its notices, 1 and 2 the IMU hints; any
  // other slot counts as 0) for its lifetime (seconds).
  void post_status(int slot, const std::string& text, double seconds, uint32_t colour);
  bool map_shown() const;
  const std::string& device_label_text() const { return device_label_; }
  void logo_click();
  pixel_t map_background() const { return map_background_; }
  void set_map_background(pixel_t background);

  // ---- In-cell editor ----
  // The visible toolbar cell whose press area holds the point.
  std::optional<toolbar_cell> cell_at(int x, int y) const;
  void open_cell_editor(int kind, int x, int y);
  void commit_cell_editor();
  void cancel_cell_editor();
  QLineEdit* cell_editor() const { return cell_edit_; }
  int cell_edit_kind() const { return cell_edit_kind_; }

  // ---- Input of the map image (panel pixels) ----
  void map_mouse_down(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void map_mouse_move(int x, int y, Qt::MouseButtons buttons);
  void map_mouse_up(int x, int y);
  void map_click(Qt::KeyboardModifiers mods);
  void map_double_click(int x, int y, Qt::KeyboardModifiers mods);
  void map_wheel(int x, int y, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void map_resized_to(int width, int height);
  // The last place the mouse moved to over the map, in panel pixels; false before any.
  bool mouse_position(int& x, int& y) const;
  // The choice of the coordinate system's beacons (the axis set-up button).
  map_axis_setup& axis_setup() { return axis_setup_; }
  void paint_map(QPainter& p);
  // A paint of part of the map image: the clock's own repaint draws only its line.
  void paint_map(QPainter& p, const QRect& area);
  bool repaint_requested = false;
  // While set, a paint draws over the last picture instead of clearing the back buffer
  // first (a drawing run that builds its picture over many paints).
  bool keep_picture = false;
  // The back buffer shades the played dots by how often each pixel is hit in one frame, at
  // the saturation per pass (percent); off: plain dots.
  void set_playback_fade(bool on, int percent);
  bool click_taken() const { return click_taken_; }
  bool delayed_click_pending() const { return click_.pending(); }
  tmap_image* map_image() const { return map_image_; }

  // ---- map_panel ----
  int client_width() const override;
  int client_height() const override;
  bool progress_tree_visible() const override;
  int progress_tree_left() const override;
  int progress_tree_width() const override;
  // The map-build assistant's progress tree at the map's top-left corner.
  abm_progress_tree_view* progress_tree() const { return progress_tree_; }
  void place_progress_tree();

  // ---- map_window_link ----
  bool exists() override { return true; }
  bool shift_pressed() override;
  bool ctrl_pressed() override;
  bool panning() override { return panning_; }
  color_t background_colour() override;
  void set_view_plane_tint(color_t tint) override;
  void view_plane_notice(const std::string& text) override;
  void show_notice(const std::string& text, int seconds, color_t colour, int size) override;
  void show_map_hint(bool show, const std::string& text, int hint_id) override;
  void cancel_map_hint() override;
  bool left_button_down() override;
  void request_floor_plan_rebuild(int) override { repaint_requested = true; }

  // ---- Stream capture of the main port ----
  bool stream_capture_on() const;
  // The button's click (after the button changed its state).
  void stream_capture_button_click();
  // Another part of the program turns capture off; the button keeps its state.
  void stream_capture_off();
  void start_stream_capture();
  // Does nothing while the advanced view is on, capture was started for a device on USB, or
  // capture is off.
  void stop_stream_capture();
  // Capture off for a while: the 500 ms tick turns it on again once the seconds have passed
  // (nothing while capture is off).
  void pause_stream_capture(double seconds);

  // What "Load map" does with the file: 0 "New" replaces the map, 1 "Merge" adds to it.
  int32_t load_map_option() const;
  // Another window needs the modem's line: capture goes off through its button, as the
  // operator switches it off (nothing while capture is off).
  void release_stream_capture();
  bool stream_auto_started = false;  // capture started for a device detected on USB
  QPushButton* stream_capture_button() const { return stream_capture_button_; }

  // ---- A left press on a device of the map (outside map editing) ----
  // Remembered at once, so that a double click within 1 s wakes the device or puts it to
  // sleep; reported to the modem by the half-second tick once no whole-map move and no
  // submap-parameter write of device 0 waits (a report in between would cross them).
  void note_device_press(int32_t address);
  // The press not reported yet; -1 when none.
  int32_t pending_device_press() const { return pending_device_press_; }

  // ---- Device popup ----
  // The popup device's menu at a pixel of the map image (nothing without the device). With
  // `robot` the menu is the robot's of the robot address (a robot's item on the map).
  void open_device_popup(int32_t address, int x, int y, bool robot = false);
  // The same menu at a point of the screen (a device bar's button).
  void open_device_popup_at(int32_t address, QPoint global, bool robot = false);
  // The map point becomes the map's (0,0).
  void set_map_origin_at(const tvector_3d& at);
  void submap_track_colour_click();
  // The folders the device popup's upload dialogs remember, and where each starts.
  std::map<popup_item, std::string> upload_folders_;
  static std::string upload_default_folder(popup_item item);
  static constexpr tcolor kDefaultTrackColour = 0xFF0000;
  // The menu as decided for the device, without showing it; null without the device.
  QMenu* build_device_popup(int32_t address, bool robot = false);
  void device_popup_click(int32_t address, popup_item item);
  int32_t popup_device() const { return popup_device_; }
  // The uploads of the popup, once their file was chosen.
  void upload_file(int32_t address, popup_item item, const std::string& path);
  // A device file transfer that was refused: why, in the left message panel.
  void tell_upload_refusal(const std::string& file_name, const std::string& refusal);

  // ---- Point popup ----
  // The zone or waypoint editor that took a right press names the point; the press then
  // opens that point's menu. Every press forgets the last one.
  void set_point_popup(const point_popup_context& c) { point_popup_ = c; }
  const point_popup_context& point_popup() const { return point_popup_; }
  // The menu for the named point, without showing it; null when no point is named.
  QMenu* build_point_popup();
  // The coordinates dialog's OK on the waypoint its menu item was opened for; false when
  // that waypoint is gone or the values are refused.
  bool apply_coordinates_to_waypoint(double x, double y, double z);
  void open_waypoint_coordinates(const point_popup_context& c);
  // The menu of the empty map (a right press that nothing took), without showing it.
  QMenu* build_map_popup();
  // "Background color": the colour dialog, the map previewing the colour being picked; saved,
  // it becomes the map's background and the setting.
  void background_colour_click();
  void preview_background_colour();

  Trobot_shortinf_form* robot_info() const { return links_.robot_info; }
  // The links the window was made with (the program reads which of them stand in).
  const map_window_links& links() const { return links_; }
  // What a press on a device item of the map starts in this window.
  map_device_actions& device_actions() { return *device_actions_; }
  // What the map's wake and search buttons start and read.
  map_control_actions& control_actions() { return *control_actions_; }

  // ---- Drags of beacons and submaps ----
  // What the submap moves and beacon drags do with the view, the devices and this window.
  submap_moves_links& submap_moves();
  // A press on a device item (mode 0) or on one of its per-submap positions (mode 1, the
  // submap's number) may become a beacon drag.
  void beacon_press(int32_t address, int32_t mode, int32_t submap);
  // Where a device moved by the pending drag or turn of the current submap shows.
  bool pending_screen_point(int32_t address, const tvector_3d& map_point, double& x, double& y);
  bool submap_dragging() const { return submap_dragging_; }
  // Ctrl was held at the last press on the map.
  bool ctrl_at_press() const { return ctrl_at_press_; }
  // The Ctrl-drag of the current submap ends: its chain moves and goes to the modem.
  void commit_submap_drag();
  // What the map's freeze, update, build-mode and apply buttons start and read.
  map_freeze_actions& freeze_actions();
  // The wake state of this frame; ends the running transition once its goal is seen.
  int wake_frame(std::string& silent_name, int& silent_count);

  // ---- The administrator's strip above the map (interface mode 2) ----
  // Shown in admin mode, hidden otherwise.
  void show_admin_controls(int interface_mode);
  bool rovik_height_checked() const;
  bool three_points_checked() const;
  bool robot_demo_panels_checked() const;
  bool log_errors_checked() const;
  void set_imu_fail_labels(bool accelerometer, bool gyroscope);
  // The library's traffic error log runs while this window's box or the radio statistics
  // window's is ticked.
  void update_traffic_log();
  QWidget* admin_mode_panel() const { return admin_mode_panel_; }
  // The robot path view: shown by the system check while a robot-like unit is there; turning
  // it off lets go of the controlled robot.
  void set_robot_path_view(bool visible);
  bool us_path_allowed() const;
  bool odometry_path_allowed() const;

  // ---- Robot control ----
  void set_controlled_robot(int32_t address);
  int32_t controlled_robot() const { return controlled_robot_; }
  // False, with the message, when no robot is controlled.
  bool require_robot();
  void robot_manual_motor_control();
  // The motion buttons' presses and releases: the four moves step at once on both, the
  // turns only mark themselves held; every press needs a controlled robot.
  void motion_button_down(QPushButton* button);
  void motion_button_up(QPushButton* button);
  QLabel* robot_select_label() const { return robot_select_label_; }
  void robot_run_click();
  void robot_stop_click();
  // A device becomes the controlled robot (when it can be driven) and the selected device;
  // the robot window opens on it unless keep_closed.
  void open_robot_control(int32_t address, bool keep_closed);
  // The main window's robot menu: with no robot controlled, the first active robot is.
  void select_first_robot();
  // The power box changed: the controlled robot and the robot window take the power.
  void robot_manual_power_changed();
  // "Reset robot" (the manual power applied again first) and "Reset lidars".
  void reset_robot_click(bool lidars);
  QWidget* robot_ctrl_panel() const { return robot_ctrl_panel_; }
  // Ctrl+S and the stop button: the robot window's stop button.
  void stop_robot_through_window();
  // "Focused" while the arrow keys drive the controlled robot.
  void refresh_robot_focus();
  manual_motion::inputs& motion_inputs() { return motion_inputs_; }
  bool send_robot_movement(robot_movement mode, int32_t a = 0, int32_t b = 0);

  // ---- Robot demo ----
  void start_robot_demo_button_click();
  void stop_robot_demo_button_click();
  tdemo_robot_context& robot_demo() { return demo_; }

  // ---- Robot search ----
  // Reads the robot configuration file into its report; false with the reason in the
  // report when the file holds a value that is no number (no search can start then).
  bool read_robot_search(const std::string& path, std::vector<std::string>& report, robot_search_plan& plan);
  void open_robot_config_file();
  robot_search& search() { return search_; }

  // ---- Map control buttons ----
  // The wake button's press: sleep for an awake map, else a targeted wake.
  void wake_map_press();
  int wake_transition() const { return wake_transition_; }
  void search_beacons_press();

  // ---- Device colour and name ----
  // The chosen colour (0x00BBGGRR) for the device or the robot, its dots taking it too.
  void apply_device_colour(int32_t address, bool robot, uint32_t colour, bool use_default);

  // ---- Map files ----
  // Capture off, the map erased in the device, the floor plans freed and the view reset.
  void erase_map_button_click();
  // The floor-plan menu's load, once the file was chosen: a saved floor plan (".dsf", any
  // letter case) or a picture; a file that does not exist is reported and nothing loads.
  void load_floorplan_file(const std::string& path);
  void floors_all_click() { links_.floors->set_all_floors_visible(true), repaint_requested = true; }
  void floors_none_click() { links_.floors->set_all_floors_visible(false), repaint_requested = true; }
  void floors_full_view_click() { links_.floors->full_view(), repaint_requested = true; }
  // Asks for the file, then writes it.
  void save_map_screenshot();
  // The floor panel: a check box per floor with its popup menu (floor plans, settings), and
  // the all / none / full-view buttons.
  void create_floor_panel(QWidget* parent, QVBoxLayout* layout);
  void create_device_counters(QWidget* parent, QVBoxLayout* layout);
  void refresh_floor_panel();
  void open_floor_menu(int floor, const QPoint& at);
  void open_floor_settings(int floor, const QPoint& at);
  // "Save map" and "Load map" under the freeze button.
  void create_map_file_buttons(QWidget* parent, QVBoxLayout* layout);
  void create_load_map_option(QWidget* cell_panel);
  // The main window's picture into the file (".png" added when the name has no dot).
  bool write_screenshot(const std::string& chosen);
  floorplan_scaling& scaling() { return scaling_; }

  // ---- The floor plan under the mouse ----
  // The map menu's floor-plan items (select, glue, two-point scale) for the floor plan under
  // the last right press.
  void add_floorplan_items(QMenu* menu);
  void start_floorplan_scaling();
  // Both points were shown: the real distance between them is asked in a box at the first
  // point, and its answer rescales the top floor plan.
  void ask_scaling_distance();
  void scaling_distance_answer(bool ok, double metres);
  // The cursor over a scaling handle (1..8), the default one otherwise.
  void set_substrate_scale_cursor(int handle);
  // The floor (id) whose floor plan the last press picked up for dragging, 0 for none.
  int dragged_floorplan() const { return dragged_floorplan_; }

  // ---- Flash bands ----
  // The messages lists grow by this many pixels while a band lies across their bottom.
  void set_alarm_reserve(int pixels);
  int alarm_reserve() const { return alarm_reserve_; }
  QWidget* alarm_panel() const { return alarm_panel_; }
  QWidget* top_splitter_widget() const { return splitter_top_; }

  // ---- Alarm lists ----
  // The popup of a row of the left or right list; null for a row outside or empty.
  QMenu* build_alarm_popup(bool left, int row);
  bool eventFilter(QObject* watched, QEvent* event) override;

  // ---- Messages of the commands ----
  void post_command_message(bool left, command_message kind, const std::string& text, double seconds,
                            uint32_t colour);
  std::vector<std::string> message_texts(bool left) const;

  // ---- Toolbar cells, tables, channel panel and status texts painted on the map ----
  toolbar_layout toolbar() const;
  // The map's background colour (#RRGGBB) under the cells.
  uint32_t map_background_rgb() const;
  toolbar_facts gather_toolbar_facts();
  // A press on the cells (button 0 left, 1 right, 2 middle); true when a cell took it.
  bool toolbar_press(int x, int y, int button);
  void toolbar_hover(int x, int y);
  bool clock_shown() const { return clock_shown_; }
  // The window's part of the tables (pages, shown flags, who sits in the rows).
  map_tables_state& tables() { return tables_; }
  // The distance table's cells kept as a picture between paints.
  cell_picture& distance_picture() { return distance_picture_; }
  bool tables_on_top() const { return tables_on_top_; }
  // The distance popup for a pair, as prepared; shown at a point of the map image.
  QMenu* distance_popup() const { return distance_popup_; }
  // The submap menu over a tab (none until first opened).
  QMenu* submap_popup_menu() const { return submap_popup_; }
  void open_submap_menu(const tsubmap_menu& menu, int x, int y);
  void open_distance_popup(int32_t row_address, int32_t column_address, int x, int y);
  // The page menu of the distance table, as it would open now; its items are "Page 1" ..,
  // "Hide mobile" and "Hide all". The choice is stored in the settings.
  QMenu* build_distance_page_popup();
  void distance_page_click(int mode);
  bool sensors_drawn() const { return sensors_drawn_; }
  // The clock line's box (top centre), kept for its own repaint.
  QRect clock_box() const { return clock_box_; }
  // The device item's diagnostic values, shown to the administrator for 5 s.
  void set_diag_values(int amp, int threshold, int zero);
  // Each new value of the rate cell flips its colour.
  void set_rovik_rate_info(int value);
  QRect rate_cell_rect() const { return rate_cell_rect_; }
  // A point of the map image on the screen (a popup opens there).
  QPoint map_point_to_screen(int x, int y) const;
  // ---- Player, recorder and curve cells ----
  map_player_cells& player_cells() { return *player_cells_; }
  // A line in the right messages list's recorder slot (colour word).
  void post_recorder_message(const std::string& text, double seconds, uint32_t colour);
  taffine_transform_screen& map_transform() { return view_.transform(); }
  // The bottom button rows and the top buttons.
  map_rows_overlay& rows_overlay() { return *rows_overlay_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void apply_slide(side_panel p);
  void check_device_state();
  // Paints a requested frame when the pacer allows it, else sets the frame timer for the
  // moment it does. clock_beat: called from the main timer's tick.
  void paint_when_due(bool clock_beat);
  void restore_view_once();
  bool view_restore_pending_ = false, view_restored_once_ = false;
  // While a submap is dragged the parameter panel's commit countdown stays at least this.
  static constexpr int32_t kDragCommitHoldTicks = 10;
  // A no-service cell press: the set is written a moment later with the other changes.
  static constexpr int32_t kNoServiceCommitTicks = 10;
  // The accumulated log of a mobile beacon on the port, read once per address.
  void download_accumulated_log();
  accumulated_log_downloads accumulated_logs_;
  bool no_usb_hint_ = false;
  bool line_overloaded_ = false;  // answers came late behind the stream in the last 3 s
  double no_modem_first_check_ = 0;  // day-based, as the action timers count; 0 before the first check
  void delayed_click_select();
  void paint_notice(QPainter& p);

  trobot_map_view& view_;
  abm_progress_tree_view* progress_tree_ = nullptr;
  map_window_links links_;
  key_state_source* keys_ = nullptr;
  std::unique_ptr<tbmp_buf> back_buffer_;
  std::unique_ptr<tenumcombo_wrap> load_map_option_wrap_;
  std::unique_ptr<tmessages_list> messages_left_, messages_right_;
  // The main window's lines, one per slot: its notices (0), the IMU raw-data hint (1) and
  // the IMU orientation hint (2), so that one never replaces another.
  std::array<std::unique_ptr<tmessages_list_item>, 3> status_slots_;
  std::unique_ptr<tmessages_list_item> view_plane_slot_;

  // Widgets.
  QWidget* alarm_panel_ = nullptr;
  void create_admin_panel(QVBoxLayout* outer);
  QWidget* admin_mode_panel_ = nullptr;
  QCheckBox *z_check_ = nullptr, *xyz3_check_ = nullptr, *log_errs_checkbox_ = nullptr;
  QCheckBox *radio_regs_checkbox_ = nullptr, *robot_demo_panels_ = nullptr;
  QLabel *accel_fail_label_ = nullptr, *gyro_fail_label_ = nullptr;
  QWidget* robot_path_view_panel_ = nullptr;
  QPushButton *us_path_allow_button_ = nullptr, *odometry_path_allow_button_ = nullptr;
  int robot_path_view_ = -1;  // -1 never set
  int alarm_reserve_ = 0;
  QWidget* splitter_top_ = nullptr;
  messages_panel* alarm_memo_left_ = nullptr;
  messages_panel* alarm_memo_right_ = nullptr;
  QWidget* reserved_panel_ = nullptr;
  QScrollArea* reserved_scroll_ = nullptr;  // lets the left panel scroll on a short screen
  QWidget* device_select_panel_ = nullptr;
  QWidget* map_panel_ = nullptr;
  tmap_image* map_image_ = nullptr;
  QLabel* nocon_label_ = nullptr;
  QLabel* devices_active_num_label_ = nullptr;
  QLabel* devices_total_num_label_ = nullptr;
  QPushButton* freeze_button_ = nullptr;
  QWidget* floor_panel_ = nullptr;
  std::vector<map_floor_plans::floor_look> shown_floor_looks_;  // as the panel last drew them
  std::string floorplan_folder_;  // where the floor-plan dialog opened last
  QPushButton* stream_capture_button_ = nullptr;
  // The robot control panel: the robot's caption, the nine motion buttons, run and power.
  QWidget* robot_ctrl_panel_main_ = nullptr;
  QLabel* robot_select_label_ = nullptr;
  QWidget* robot_ctrl_panel_ = nullptr;  // the motion buttons
  QLabel* robot_focus_label_ = nullptr;
  QPushButton *rb_left90_ = nullptr, *rb_forward_ = nullptr, *rb_right90_ = nullptr, *rb_left_ = nullptr,
              *rb_stop_ = nullptr, *rb_right_ = nullptr, *rb_backward_ = nullptr, *robot_run_button_ = nullptr;
  QLineEdit* cell_edit_ = nullptr;
  QTimer *timer_main_ = nullptr, *timer_30ms_ = nullptr, *timer_100ms_ = nullptr, *timer_500ms_ = nullptr,
         *timer_3s_ = nullptr, *frame_timer_ = nullptr;
  frame_pacer pacer_;
  QPointer<QLabel> hint_window_;

  // State.
  side_panels slides_;
  std::array<int, 4> full_size_{143, 0, 57, 53};
  screen_freeze freeze_;
  delayed_click click_;
  map_notice notice_;
  map_hint_service hint_;
  bool map_resized_ = true, main_timer_busy_ = false, first_show_pending_ = true, pictures_pending_ = true;
  bool last_tick_invalidated_ = false;
  uint64_t data_frames_asked_ = 0, map_paints_ = 0;
  bool map_restore_request_ = false;
  bool link_lost_before_ = false;
  bool panning_ = false, click_taken_ = false, click_consumed_ = false;
  int press_x_ = 0, press_y_ = 0;
  double press_offset_x_ = 0, press_offset_y_ = 0;
  int last_w_ = 0, last_h_ = 0;
  int refresh_rate_ = 10, dots_timeout_ = 5;
  int cell_edit_kind_ = 0;
  bool odd_tick_ = false, sleeping_divider_ = false;
  std::optional<double> main_unit_uptime_;  // device 0's time from reset at the last tick
  keyboard_shortcuts shortcuts_;
  bool undo_requested_ = false, dots_box_open_ = false;
  double stream_resume_ = 0;  // mono seconds; 0: nothing due
  bool colour_preview_ = false;  // the background colour dialog is open
  // The once-a-second checks of the 500 ms tick.
  void once_a_second_checks();
  pixel_t map_background_ = kDefaultMapBackground, view_plane_tint_ = 0;
  std::string device_label_;
  bool paint_busy_ = false;

  // Commands of the popups and buttons.
  void create_command_widgets(QWidget* left_panel, QLayout* left_layout);
  void create_value_edits(QWidget* left_panel, QLayout* left_layout);
  std::array<std::unique_ptr<tintedit_wrap>, value_box_count> value_wraps_;
  typed_value_commit typed_;
  int32_t popup_device_ = -1;
  bool popup_robot_ = false;  // the popup device is the robot record of popup_device_
  QPoint popup_at_;  // where the last device or map popup opened, on the screen
  std::unique_ptr<map_device_actions> device_actions_;
  std::unique_ptr<map_control_actions> control_actions_;
  // The half-second tick's steps kept in step with the outside: the distance gradient
  // file, the pending device press and the modem port under the stream capture.
  void distance_grad_file_check();
  void report_device_press();
  void keep_modem_port_open();
  // The double click's toggle of the device pressed less than 1 s before; false when none was.
  bool toggle_pressed_device();
  distance_grad_check grad_check_;
  int32_t device_press_address_ = -1, pending_device_press_ = -1;
  double device_press_time_ = 0;  // mono seconds
  std::unique_ptr<map_freeze_actions> freeze_actions_;
  int32_t controlled_robot_ = -1;
  std::unique_ptr<manual_motion> motion_;
  manual_motion::inputs motion_inputs_;
  int wake_transition_ = 0;
  double wake_deadline_ = 0;  // mono seconds
  floorplan_scaling scaling_;
  robot_search search_;
  tdemo_robot_context demo_;
  map_axis_setup axis_setup_{view_};
  bool mouse_seen_ = false;
  int mouse_x_ = 0, mouse_y_ = 0;
  std::array<std::unique_ptr<tmessages_list_item>, size_t(command_message::count)> command_slots_;

  // Drags of beacons and submaps.
  bool start_submap_drag(int x, int y, Qt::KeyboardModifiers mods);
  void drag_mouse_move(int x, int y, Qt::MouseButtons buttons);
  void drag_mouse_up(int x, int y);
  void beacon_drag_tick();
  std::unique_ptr<submap_moves_links> submap_moves_;
  bool submap_dragging_ = false, submap_commit_due_ = false, ctrl_at_press_ = false;
  int submap_drag_x_ = 0, submap_drag_y_ = 0, last_press_x_ = 0, last_press_y_ = 0;
  double beacon_drop_time_ = 0;  // mono seconds; 0: no drop waiting
  int beacon_drop_x_ = 0, beacon_drop_y_ = 0;

  // The floor plan under the mouse: the two-point scaling's clicks, the press that picks the
  // floor plan up or grips a handle, the handles' hover and drag, the drag that the 100 ms
  // tick applies while the view stands still, and the release that saves it.
  tdrawitem_raster_layer* top_floorplan_layer(int& floor);
  void scaling_press(int x, int y, Qt::MouseButton button);
  bool floorplan_press(int x, int y, Qt::MouseButton button);
  bool floorplan_handles_move(int x, int y, Qt::MouseButtons buttons);
  bool floorplan_movable();
  void floorplan_drag_step();
  void floorplan_mouse_up();
  void floorplan_click_select(int x, int y);
  // The hover hints of the device or the zone point under the cursor.
  void map_point_hints(int x, int y);
  void point_hint(const std::string& text, int id);
  int dragged_floorplan_ = 0, right_clicked_floorplan_ = 0;
  bool floorplan_drag_done_ = true, floorplan_moved_ = false;
  int move_x_ = 0, move_y_ = 0, pan_applied_x_ = 0, pan_applied_y_ = 0;

  // Toolbar cells, tables, channel panel and status texts.
  void paint_toolbar_cells(QPainter& p);
  void paint_tables(QPainter& p);
  void paint_distance_table(QPainter& p);
  void paint_noservice_table(QPainter& p);
  void paint_channel_panel(QPainter& p);
  void paint_selected_alarm(QPainter& p);
  void paint_lidar_list(QPainter& p);
  void paint_scaling_marks(QPainter& p);
  void paint_clock_line(QPainter& p);
  // The clock's text and colour as they read now; the 100 ms beat redraws the clock only
  // when they differ from what was painted last.
  std::string clock_now_text(uint32_t& colour) const;
  void paint_readouts(QPainter& p);
  void paint_diag_values(QPainter& p);
  void paint_rate_and_track_record(QPainter& p);
  bool table_press(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods, bool& corner);
  bool sensor_panel_press(int x, int y, Qt::KeyboardModifiers mods);
  void save_distance_table_settings();
  void distance_popup_click(int item);
  map_tables_state tables_;
  cell_picture distance_picture_;
  bool tables_on_top_ = false, clock_shown_ = true, sensors_drawn_ = false;
  double alarm_hold_until_ = 0;  // mono seconds
  QRect clock_box_;
  std::string painted_clock_text_;
  uint32_t painted_clock_colour_ = 0;
  QMenu* distance_popup_ = nullptr;
  QMenu* submap_popup_ = nullptr;
  QMenu* distance_page_popup_ = nullptr;
  std::pair<int32_t, int32_t> popup_pair_{0, 0};
  std::unique_ptr<tmessages_list_item> role_message_slot_;
  int bench_stage_countdown_ = 0;  // half seconds
  int diag_countdown_ = 0, diag_amp_ = 0, diag_threshold_ = 0, diag_zero_ = 0;  // half seconds
  int rate_cell_value_ = 0;
  bool rate_cell_toggle_ = false;
  QRect rate_cell_rect_;
  std::unique_ptr<tmessages_list_item> player_notice_slot_;
  double last_cells_paint_ = 0;  // mono seconds

  point_popup_context point_popup_;
  point_popup_context coordinates_waypoint_;
  // Player, recorder and curve cells.
  std::unique_ptr<map_player_cells> player_cells_;
  std::unique_ptr<tmessages_list_item> recorder_slot_;
  // The bottom button rows and the top buttons; the notice's blink counter 0..29.
  std::unique_ptr<map_rows_overlay> rows_overlay_;
  int rows_blink_ = 0;
  page_switch *submaps_page_ = nullptr, *maps_page_ = nullptr;
  QWidget* device_bar_pager_ = nullptr;
  void make_page_controls();
  void refresh_page_controls();
};

}  // namespace vz
