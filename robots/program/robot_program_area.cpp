/*
 * Keeps a route in step in three forms, the editor's text, the list items_ and the points of the
 * map's waypoint editor, and sends the list or a compiled script to the robot. Text becomes items
 * in parse_program and reaches the map through apply_program_to_map; show_program goes the other
 * way and rewrites the text from the map's points. A waypoint upload advances one call at a time:
 * send_next_path_item sends an item, item_answered notes the outcome, and the next call moves on,
 * repeats the item or ends in finish_item_upload. The timer ticks carry out delayed work, held as
 * mono_now() times where 0 means nothing is due.
 */
#include "robots/program/robot_program_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/robot_program.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/files/file_transfer.h"
#include "robots/language/korlang_program.h"
#include "robots/motion/movement_program.h"
#include "robots/motion/waypoint_language.h"
#include "robots/motion/waypoint_path_files.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/program/program_files.h"
#include "robots/program/robot_program_links.h"

namespace vz {

namespace {

// Measured from the last edit, so continuous typing keeps putting off the parse in tick_timer3.
constexpr double kEditSettleSeconds = 2.0;
constexpr double kRefreshDelaySeconds = 1.0;
constexpr double kBlinkSeconds = 0.5;
constexpr double kProgressShownSeconds = 5.0;
// In seconds; set_point_at_robot ignores a position older than this.
constexpr double kRobotPositionAge = 3.0;
// A robot heard within this time gets its script through the UDP server; past it, upload_script
// writes a device file and download_program does nothing.
constexpr double kUdpHeardSeconds = 60.0;
constexpr double kDemoPendingSeconds = 3.0;
constexpr int32_t kDeadlineItemSent = 8, kDeadlineItemFailed = 6, kDeadlineUploaded = 5;
// Sent as the single item of a program that has no items, so that an empty program also reaches
// the robot.
constexpr uint8_t kProgramItemOutcomeKind = kEmptyProgramKind;
// Takes the place of the waypoint start index when run_movement_from_start is called for an
// uploaded script.
constexpr int32_t kScriptStartArgument = 200;
// Blue sits in the high byte and red in the low one.
constexpr uint32_t kBlueText = 0xFF0000, kRedText = 0x0000FF;
constexpr const char* kScriptListHead = " Load script from file";

const std::vector<std::string> kDemoOut = {"W(-83,474,0)", "W(463,474,0)"};

bool file_exists(const std::string& path) {
  // The error_code overload turns a path that cannot be examined into false instead of an
  // exception.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Keeps the trailing slash, so "a/b.txt" gives "a/"; a bare file name gives an empty string.
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The line of the map's waypoint editor item at index, as the waypoint text reads it.
std::string item_line(const tmove_program_item& item) {
  if (item.kind == kMoveReturn) return "Return";
  return waypoint_item_text(item);
}

// Null when there is no device, no payload, or a payload of another class, so callers need one
// check only.
tuser_payload_robot* robot_payload_of(trobot_vodudoduz_parameters* d) {
  return d ? dynamic_cast<tuser_payload_robot*>(d->user_payload.get()) : nullptr;
}

}  // namespace

// ---- the editors kept as plain lines ----

void program_editor_memory::replace_waypoint_line(int index, const std::string& text) {
  if (index >= 0 && size_t(index) < waypoints.size()) waypoints[size_t(index)] = text;
}

// Setting focused is what makes caret_line() report this line; without the focus it answers -1.
void program_editor_memory::put_caret_on_line(int line, bool select) {
  caret = line;
  focused = true;
  selected = select;
}

// ---- binding and the window's ticks ----

robot_program_area::robot_program_area(robot_window_frame& frame, program_editor_view& view)
    : frame_(frame), view_(view), last_folder_(movement_programs_folder()) {}

void robot_program_area::robot_bound(int32_t robot_address) {
  trobots_list* list = robots_list();
  // A waypoint chosen for another robot means nothing on this one's route.
  if (robot_address != robot_address_) selection_ = {}, selection_from_map_ = false;
  robot_address_ = robot_address;
  if (!list || !list->robot_by_address(robot_address)) return;
  // The path of the program bound so far is stored before program_ is replaced, else edits made
  // since the last store would be left out.
  if (program_) program_->paths.store_current();
  program_ = movement_program_of(robot_address);
  if (!program_) return;
  program_->bind_to_window();
  if (parse_program(0)) {
    apply_program_to_map();
  } else if (tdrawitem_move_points* editor = program_links().map->waypoint_editor()) {
    // Text that does not read leaves no route to draw, so the map is emptied rather than left with
    // the points it showed before.
    editor->clear_points(true);
  }
}

void robot_program_area::window_opened() {
  // An upload in progress goes no further once the window is opened again.
  acknowledged_ = false;
  // Empty text is passed over here: it would parse as a good program without items and so clear
  // the map.
  if (!view_.waypoint_lines().empty() && parse_program(kReportErrors)) apply_program_to_map();
  refresh_frozen_look();
  if (program_) program_->buttons.refresh();
}

void robot_program_area::tick_timer1() {
  robot_program_window_link& window = *program_links().window;
  if (frame_.run_state() == 3 && window.run_button_held()) {
    // Stopped by the lidars: the robot creeps on while the operator holds the button, one
    // position period at a time; the release must not click as well.
    const double rate = window.position_rate_hz() > 0 ? window.position_rate_hz() : 1.0;
    program_links().map->continue_movement(1, int16_t(std::lround(1000.0 / rate)));
    suppress_next_click_ = true;
  }
  if (!start_request_) return;
  // Lowered before the call, so one request starts the program once, even if a new request is
  // raised while the call runs.
  start_request_ = false;
  program_links().map->run_movement_from_start(0, [this](bool ok) {
    if (ok && program_links().window->clear_after_start_checked()) frame_.clear_graph();
  });
}

void robot_program_area::tick_timer2(bool) {
  track_caret();
  const double now = mono_now();
  // The time is cleared before the work is done, so each scheduled refresh happens once.
  if (refresh_at_ != 0 && now >= refresh_at_) {
    refresh_at_ = 0;
    if (program_) program_->buttons.refresh();
  }
  if (progress_clear_at_ != 0 && now >= progress_clear_at_) {
    progress_clear_at_ = 0;
    frame_.set_progress_text("");
  }
}

void robot_program_area::tick_timer3(bool, bool second_tick) {
  const double now = mono_now();
  // The edited text reaches the map once the operator paused typing.
  if (last_edit_ != 0 && now - last_edit_ > kEditSettleSeconds) {
    // Repeated every tick while the text stands: pulling the caret to a line that does not
    // read would keep the operator from moving it anywhere else.
    const uint16_t before = program_checksum(items_);
    const bool ok = parse_program(kKeepCaret);
    const int line = view_.caret_line();
    if (ok && program_checksum(items_) != before && line != last_applied_caret_line_) {
      last_applied_caret_line_ = line;
      apply_program_to_map();
    }
  }
  // Set by schedule_path_upload; upload_program clears it too when it sends waypoints, so a direct
  // upload also settles a pending one.
  if (path_upload_at_ != 0 && now >= path_upload_at_) {
    path_upload_at_ = 0;
    upload_program(program_links().window->run_after_upload_checked());
  }
  if (!second_tick) return;
  // Automatic re-upload: the waypoint program changed since it went to a robot that is
  // on the air; it goes again once the edits have settled for 3 s.
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->find_device_by_address(robot_address_) : nullptr;
  // Without data from the robot, or in script mode, the countdown is dropped, so it starts afresh
  // once the conditions hold again.
  if (!d || !d->user_payload || !d->user_payload->has_data() || advanced_) {
    reupload_at_ = 0;
    return;
  }
  if (last_parse_ok_ && !same_robot_items(items_, uploaded_)) {
    // Each further change restarts the wait: a change seen at 10 s is due at 13 s, but another
    // seen at 12 s moves it to 15 s.
    if (!same_robot_items(items_, last_seen_)) {
      last_seen_ = items_;
      // Unchanged items that still differ from the uploaded ones need a countdown of their own
      // when the earlier one was dropped, for instance while the robot was silent.
      reupload_at_ = now + kScheduledUploadSeconds;
    } else if (reupload_at_ == 0) {
      reupload_at_ = now + kScheduledUploadSeconds;
    }
  }
  if (reupload_at_ != 0 && now >= reupload_at_) {
    reupload_at_ = 0;
    // on_stop_click lowers program_active_, so a re-upload after a stop sends the program without
    // starting it.
    upload_program(program_active_);
  }
}

// ---- what a movement program reads of the window ----

std::vector<std::string> robot_program_area::memo_lines() { return view_.waypoint_lines(); }
void robot_program_area::set_memo_lines(const std::vector<std::string>& lines) { view_.set_waypoint_lines(lines); }
bool robot_program_area::run_forever_checked() { return program_links().window->run_forever_checked(); }
void robot_program_area::set_run_forever_checked(bool checked) {
  program_links().window->set_run_forever_checked(checked);
}

std::vector<tmove_program_item> robot_program_area::waypoint_items() {
  tdrawitem_move_points* editor = program_links().map->waypoint_editor();
  return editor ? editor->points : std::vector<tmove_program_item>{};
}

// ---- the waypoint text and the map ----

bool robot_program_area::parse_program(int options) {
  items_.clear();
  const std::vector<std::string> lines = view_.waypoint_lines();
  last_parse_ok_ = true;
  // Empty text is a valid program with no items; the Run forever box keeps its state in this case.
  if (lines.empty()) return true;
  // While updating is set, run_forever_changed returns at once. Otherwise clearing and ticking the
  // box here would call show_program and rewrite the text in the middle of reading it.
  set_updating(true);
  set_run_forever_checked(false);
  const waypoint_program_reading r = read_waypoint_program(lines, start_index_);
  if (r.run_forever) set_run_forever_checked(true);
  set_updating(false);
  items_ = r.items;
  // Waypoints tied to a button are handed to the robot's program, so its button points follow the
  // text.
  if (program_ && !(options & kNoButtonPoints)) {
    for (const tmove_program_item& it : items_)
      if (it.kind == kMovePoint && button_index(it) >= 0) program_->move_points.put_button_point(it);
  }
  if (r.ok) return true;
  last_parse_ok_ = false;
  // A single unreadable line fails quietly, with neither a message nor a caret move, whatever the
  // options say.
  if (lines.size() > 1) {
    if (options & kReportErrors) program_links().dialogs->error("Can not parse line: \r\n" + r.failed_text);
    if (!(options & kKeepCaret)) {
      const auto at = std::find(lines.begin(), lines.end(), r.failed_text);
      view_.put_caret_on_line(int(at - lines.begin()), false);
    }
  }
  return false;
}

// Replaces the map's points with items_, then lets show_program write the text back in its
// standard form. Call it after a successful parse_program, since it takes items_ as it stands.
void robot_program_area::apply_program_to_map() {
  if (tdrawitem_move_points* editor = program_links().map->waypoint_editor()) {
    editor->clear_points(false);
    for (const tmove_program_item& it : items_) editor->append_record(it, false);
  }
  show_program(false);
  // show_program stores the path as well, but it returns early without a robots list or a map
  // editor; this store covers that case.
  if (program_) program_->paths.store_current();
}

// Rebuilds the waypoint text from the map's points. Along the way it moves button points to where
// their waypoints now stand, so it can change other points of the map editor and not just the
// text.
void robot_program_area::show_program(bool highlight) {
  if (!robots_list()) return;
  tdrawitem_move_points* editor = program_links().map->waypoint_editor();
  if (!editor) return;
  std::vector<std::string> lines;
  int highlight_line = -1;
  for (size_t i = 0; i < editor->points.size(); ++i) {
    // A copy: the button index looked up below goes into the text line, not back into the editor's
    // point.
    tmove_program_item item = editor->points[i];
    // Counted in lines and not in items, because an item with empty text adds no line.
    if (int(i) == editor->current_index) highlight_line = int(lines.size());
    std::string text;
    if (item.kind == kMovePoint) {
      if (program_) {
        int32_t old_x = 0, old_y = 0;
        // A button point follows its waypoint, and so do the other waypoints that stood
        // where it stood.
        if (button_index(item) >= 0 &&
            program_->move_points.move_button_point(item.x, item.y, button_index(item), old_x, old_y)) {
          for (tmove_program_item& other : editor->points)
            if (other.kind == kMovePoint && other.x == old_x && other.y == old_y) {
              other.x = item.x;
              other.y = item.y;
            }
        }
        // The tie to a button is looked up again by position, so a waypoint that no longer stands
        // on a button point is written with index -1.
        tmove_program_item at{};
        button_index(item) = program_->move_points.find_point_at(item.x, item.y, at) ? button_index(at) : -1;
      }
      text = waypoint_point_text(item, int32_t(i));
    } else {
      text = item_line(item);
    }
    if (!text.empty()) lines.push_back(text);
  }
  // The text ends with the state of the box, which parse_program reads back into the box. Code
  // that wants the line gone must clear the box before calling this.
  if (run_forever_checked()) lines.push_back("Run forever");
  const std::vector<std::string> shown = view_.waypoint_lines();
  // With an equal line count only the lines that differ are replaced, and the rest of the editor
  // is left alone; any other count sets the whole text.
  if (shown.size() == lines.size()) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (shown[i] != lines[i]) view_.replace_waypoint_line(int(i), lines[i]);
  } else {
    view_.set_waypoint_lines(lines);
  }
  if (highlight && highlight_line > 0 && frame_.window_visible()) view_.put_caret_on_line(highlight_line, true);
  if (program_) {
    // Each call moves the refresh a second further on, so a burst of changes, such as a dragged
    // waypoint, ends in one refresh from tick_timer2.
    refresh_at_ = mono_now() + kRefreshDelaySeconds;
    program_->paths.store_current();
  }
}

bool robot_program_area::check_robot_script() {
  return compile_robot_script(korlang_program(), config_folder(), view_.script_lines());
}

void robot_program_area::load_demo_path(bool with_return) {
  std::vector<std::string> lines;
  if (with_return) {
    lines = {kDemoOut[0], kDemoOut[1], "RETURN"};
  } else {
    // Five passes over the two points and two closing lines make 12 lines.
    for (int i = 0; i < 5; ++i) lines.insert(lines.end(), kDemoOut.begin(), kDemoOut.end());
    lines.push_back("W(-83,474,0)");
    lines.push_back("W(-80,474,0)");
  }
  view_.set_waypoint_lines(lines);
  if (parse_program(kReportErrors)) apply_program_to_map();
}

void robot_program_area::set_script_lines(const std::vector<std::string>& lines) { view_.set_script_lines(lines); }

void robot_program_area::refresh_frozen_look() { view_.set_frozen_look(program_links().map->zones_frozen()); }

void robot_program_area::set_advanced_language(bool advanced) {
  advanced_ = advanced;
  view_.show_language(advanced);
  program_links().window->set_program_caption(advanced ? "Advanced robot script" : "Robot waypoints path");
  // The folder is scanned on the first switch to the script language only; later switches reuse
  // the list.
  if (advanced && !scripts_scanned_) scan_scripts();
}

void robot_program_area::scan_scripts() {
  scripts_scanned_ = true;
  std::vector<std::string> captions = {kScriptListHead};
  // The empty first path pairs with the heading caption, so the index chosen in the list is also
  // the index into script_paths_.
  script_paths_ = {""};
  for (const robot_script_entry& e : scan_robot_scripts(movement_programs_folder())) {
    captions.push_back(e.caption);
    script_paths_.push_back(e.path);
  }
  view_.set_script_list(captions);
}

// Entry 0, an index out of range and a listed file that is gone all lead to the open dialog. A
// script that loads is shown and then checked at once.
void robot_program_area::choose_script(int index) {
  std::string path;
  if (index > 0 && size_t(index) < script_paths_.size() && file_exists(script_paths_[size_t(index)])) {
    path = script_paths_[size_t(index)];
  } else {
    path = program_links().dialogs->ask_open_file(program_file_kind::robot_script, last_folder_);
    if (path.empty()) return;
    path = program_file_name(path, kRobotScriptExt);
    last_folder_ = folder_of(path);
  }
  std::vector<std::string> lines;
  std::string error;
  if (!file_exists(path)) return;
  if (!load_lines_at(path, lines, error)) {
    program_links().dialogs->error(error);
    return;
  }
  view_.set_script_lines(lines);
  check_robot_script();
}

void robot_program_area::save_program() {
  const program_file_kind kind = advanced_ ? program_file_kind::robot_script : program_file_kind::waypoint_path;
  const std::string ext = advanced_ ? kRobotScriptExt : kWaypointPathExt;
  const std::string proposed = (advanced_ ? "program_" : "path_") + file_stamp_seconds() + ext;
  std::string path = program_links().dialogs->ask_save_file(kind, last_folder_, proposed);
  if (path.empty()) return;
  // The name is settled before the existence check, so the overwrite question concerns the very
  // file that will be written.
  path = program_file_name(path, ext);
  last_folder_ = folder_of(path);
  if (file_exists(path) && !program_links().dialogs->confirm(ml_string(s_msg_file_already_exist_overwrite))) return;
  std::string error;
  if (!save_lines_at(path, advanced_ ? view_.script_lines() : view_.waypoint_lines(), true, error))
    program_links().dialogs->error(error);
}

void robot_program_area::load_program() {
  if (advanced_) return;
  std::string path = program_links().dialogs->ask_open_file(program_file_kind::waypoint_path, last_folder_);
  if (path.empty()) return;
  path = program_file_name(path, kWaypointPathExt);
  last_folder_ = folder_of(path);
  if (!file_exists(path)) return;
  std::vector<std::string> lines;
  std::string error;
  if (!load_lines_at(path, lines, error)) {
    program_links().dialogs->error(error);
    return;
  }
  view_.set_waypoint_lines(lines);
  if (parse_program(kReportErrors)) apply_program_to_map();
  program_links().map->record_path_snapshot();
}

void robot_program_area::waypoint_text_changed() { last_edit_ = mono_now(); }

// Applies typed text at once instead of waiting for the settle time. keyboard_edit_ is raised by
// typed keys alone, so just passing the mouse over the editor does not parse anything.
void robot_program_area::mouse_left_waypoint_editor() {
  if (!keyboard_edit_) return;
  keyboard_edit_ = false;
  if (parse_program(kReportErrors)) apply_program_to_map();
}

// Rebuilds caret_ from nothing on every call, so without the focus it reads line -1 and no
// waypoint selected.
void robot_program_area::track_caret() {
  caret_ = {};
  const int line = view_.caret_line();
  if (line < 0) return;
  const std::vector<std::string> lines = view_.waypoint_lines();
  if (size_t(line) == lines.size()) caret_.past_last_line = true;
  if (size_t(line) >= lines.size()) return;
  caret_.line = line;
  const waypoint_line_reading r = read_waypoint_line(lines[size_t(line)]);
  if (r.kind == waypoint_line_kind::item && r.item.kind == kMovePoint) {
    caret_.waypoint_selected = true;
    // The text holds centimetres and the caret state metres: 463 becomes 4.63.
    caret_.x = value1(r.item) / 100.0;
    caret_.y = value2(r.item) / 100.0;
    waypoint_moved_ = false;
  }
}

void robot_program_area::set_point_at_robot() {
  double x = 0, y = 0, age = 0;
  // A missing or stale position adds nothing.
  if (!program_links().map->robot_position(robot_address_, x, y, age) || age > kRobotPositionAge) return;
  std::vector<std::string> lines = view_.waypoint_lines();
  // Metres are rounded to whole centimetres, so 1.234 is written as 123.
  lines.push_back("W(" + std::to_string(std::lround(x * 100)) + "," + std::to_string(std::lround(y * 100)) + ",0)");
  view_.set_waypoint_lines(lines);
  if (parse_program(0)) apply_program_to_map();
}

// Handles a click by the operator; changes made by the code under set_updating are ignored, as
// they come with their own update of the text.
void robot_program_area::run_forever_changed() {
  if (run_forever_updating_) return;
  show_program(false);
  if (program_) program_->paths.store_current();
}

void robot_program_area::path_number_changed() {
  // Path numbers start at 1 and the stored paths at 0, so path 3 selects entry 2; anything below 1
  // selects the first. The selection comes before the parse, which reads the text in the editor.
  if (program_) program_->paths.select(size_t(std::max(0, view_.path_number() - 1)));
  if (parse_program(0)) {
    apply_program_to_map();
  } else if (tdrawitem_move_points* editor = program_links().map->waypoint_editor()) {
    editor->clear_points(true);
  }
}

// Returns true when the change must not go ahead, having already told the operator; callers just
// return.
bool robot_program_area::refuse_frozen() {
  if (!program_links().map->zones_frozen()) return false;
  program_links().dialogs->error("Zones and path frozen");
  return true;
}

void robot_program_area::reverse_path() {
  if (refuse_frozen()) return;
  if (tdrawitem_move_points* editor = program_links().map->waypoint_editor()) editor->reverse();
  schedule_path_upload();
  if (frame_.run_state() == 1) run_program();
}

void robot_program_area::start_point_step(bool up) {
  if (refuse_frozen()) return;
  tdrawitem_move_points* editor = program_links().map->waypoint_editor();
  if (!editor) return;
  if (up)
    editor->start_from_next();
  else
    editor->start_from_last();
}

// The order matters: the box and the map's points are cleared first, because show_program builds
// the text from both. The upload then parses that text, so in waypoint mode the robot is sent an
// empty program.
void robot_program_area::clear_path() {
  if (refuse_frozen()) return;
  set_updating(true);
  set_run_forever_checked(false);
  set_updating(false);
  if (tdrawitem_move_points* editor = program_links().map->waypoint_editor()) editor->clear_points(true);
  show_program(false);
  upload_program(false);
}

// ---- upload ----

bool robot_program_area::upload_program(bool run_after) {
  if (advanced_) return upload_script(run_after);
  path_upload_at_ = 0;
  // The start index is zero-based, so path number 3 gives 2. It is set before the parse, which
  // takes it as input, and finish_item_upload later starts the run with it.
  start_index_ = uint8_t(std::clamp(view_.path_number() - 1, 0, 255));
  if (!parse_program(kReportErrors)) return false;
  start_item_upload(run_after);
  // Recorded when the upload starts and not when it ends, so tick_timer3 does not see a difference
  // and send the same items again while they are still going out.
  uploaded_ = items_;
  build_odometry_preview();
  std::string error;
  save_last_used_path(view_.waypoint_lines(), error);
  return true;
}

// Resets all upload state before the first send. Index -1 means nothing was sent yet, and the new
// generation number makes answers to an earlier upload be ignored.
void robot_program_area::start_item_upload(bool run_after) {
  if (!robots_list()) return;
  run_after_upload_ = run_after;
  upload_finished_ = false;
  upload_index_ = -1;
  failing_index_ = -1;
  failure_count_ = 0;
  item_failed_ = false;
  acknowledged_ = false;
  ++upload_generation_;
  send_next_path_item();
  program_active_ = true;
}

// Looked up on every call instead of being kept, so callers must handle null each time.
trobot_vodudoduz_parameters* robot_program_area::robot_device() const {
  trobots_list* list = robots_list();
  return list ? list->find_device_by_address(robot_address_) : nullptr;
}

// One step of the waypoint upload, called first by start_item_upload and then for each
// acknowledged item. It repeats a refused item or moves to the next, and ends the upload after the
// last.
void robot_program_area::send_next_path_item() {
  if (sending_) return;
  sending_ = true;
  // Lowers sending_ on every way out, including the early returns. While it is raised, a nested
  // call returns at once, so one item cannot be sent twice or the index moved twice.
  struct lower {
    bool& f;
    ~lower() { f = false; }
  } lower_sending{sending_};

  trobots_list* list = robots_list();
  if (!list) return;
  const int32_t n = int32_t(items_.size());
  program_links().map->set_upload_progress(n, upload_index_ + 1);
  trobot_vodudoduz_parameters_robot* robot = list->robot_by_address(robot_address_);
  if (robot) robot->set_command_deadline(kDeadlineItemSent, 2);
  trobot_vodudoduz_parameters* d = robot_device();
  // Returning here or at the queued request below leaves the index and a noted refusal untouched,
  // so a later call takes up the same step.
  if (!d || !d->is_awake()) return;
  const auto* request = d->find_request<trobot_async_write_movement_control>(kProgramItemSlot);
  if (request && request->is_queued()) return;

  if (item_failed_) {
    // The robot refused the last item: it goes again, a few times at most.
    item_failed_ = false;
    // Refusals are counted per item: the first for an index gives 1, and one for another index
    // starts over. The fourth refusal in a row exceeds kItemRetries, so an item goes out four
    // times at most.
    failure_count_ = upload_index_ == failing_index_ ? failure_count_ + 1 : 1;
    failing_index_ = upload_index_;
    if (failure_count_ > kItemRetries) {
      // No item counts as acknowledged any more, so the upload stops here.
      acknowledged_ = false;
      program_links().dialogs->error(ml_string(s_msg_write_move_prog_write_fail));
      return;
    }
    // Steps back because the index is raised again just below: a refused item 2 goes to 1 and back
    // to 2, and item 0 goes through -1.
    upload_index_ = std::max(-1, upload_index_ - 1);
  }
  ++upload_index_;
  frame_.guard_run_state();

  // The answer may come after another upload has started; comparing generations keeps it from
  // moving the new one.
  const uint32_t generation = upload_generation_;
  const auto done = [this, generation](void*, bool ok) {
    if (generation == upload_generation_) item_answered(ok);
  };
  if (n > 0) {
    while (upload_index_ < n && items_[size_t(upload_index_)].kind == kMoveEmpty) ++upload_index_;
    // Reached after the last item was taken, or when only empty items remain.
    if (upload_index_ >= n) {
      finish_item_upload();
      return;
    }
    const tmove_program_item& it = items_[size_t(upload_index_)];
    // A closing empty item is not counted: two points and an empty one give n = 3 and a count of
    // 2.
    const int32_t count = items_.back().kind == kMoveEmpty ? n - 1 : n;
    const movement_control_command c = program_item_command(
        it.kind, uint8_t(upload_index_), value1(it), value2(it), value3(it), uint8_t(count),
        {it.byte16, uint8_t(it.link), it.bytes24[0], it.bytes24[1], it.bytes24[2], it.bytes24[3]});
    // Lowered before the send, so that an answer arriving during the call is not overwritten.
    acknowledged_ = false;
    send_program_item(*d, c, done);
    program_links().map->set_robot_demo_pending(kDemoPendingSeconds);
  } else if (upload_index_ < 1) {
    acknowledged_ = false;
    send_program_item(*d, program_item_command(kProgramItemOutcomeKind, uint8_t(upload_index_), 0, 0, 0, 0, {}),
                      done);
  } else {
    // The empty program was taken: the upload is over (without this the tick would send
    // nothing, yet renew the run-state guard for ever).
    finish_item_upload();
  }
}

void robot_program_area::item_answered(bool ok) {
  if (ok) {
    acknowledged_ = true;
    return;
  }
  trobots_list* list = robots_list();
  if (trobot_vodudoduz_parameters_robot* robot = list ? list->robot_by_address(robot_address_) : nullptr)
    robot->set_command_deadline(kDeadlineItemFailed, 5);
  // The next polling tick sends the same item again.
  item_failed_ = true;
  acknowledged_ = true;
}

void robot_program_area::finish_item_upload() {
  acknowledged_ = false;
  trobots_list* list = robots_list();
  if (trobot_vodudoduz_parameters_robot* robot = list ? list->robot_by_address(robot_address_) : nullptr)
    robot->set_command_deadline(kDeadlineUploaded, 5);
  upload_finished_ = true;
  // The run starts only after the robot took the last item.
  if (run_after_upload_) program_links().map->run_movement_from_start(start_index_, nullptr);
}

void robot_program_area::build_odometry_preview() {
  tdrawitem_move_points_odo* preview = program_links().map->odometry_preview();
  if (!preview) return;
  preview->clear_program();
  trobot_vodudoduz_parameters* d = robot_device();
  // Distances are left unscaled when no device or payload is known.
  const float scale = d && d->user_payload ? d->user_payload->get_distance_scale() : 1.0f;
  const std::vector<tmove_program_item> points = odometry_preview_points(items_, scale);
  for (const tmove_program_item& p : points) preview->append_program_record(p);
  if (points.empty()) {
    origin_x_ = origin_y_ = origin_heading_ = 0;
    return;
  }
  // A robot that reports its own odometry keeps the origin it has.
  if (!d || (d->user_payload && d->user_payload->has_data())) return;
  // Zeroed first, so a robot that has no place on the map is previewed from the origin.
  origin_x_ = origin_y_ = origin_heading_ = 0;
  robot_program_map_link& map = *program_links().map;
  double x = 0, y = 0, heading = 0;
  if (!map.map_item(robot_address_, x, y, heading)) return;
  // The map gives metres and the preview takes centimetres.
  origin_x_ = x * 100;
  origin_y_ = y * 100;
  // A robot carried by a pair of roviks starts from the middle of the pair, heading as the
  // paired one holds.
  const tdevice_rows& rows = d->rows;
  double px = 0, py = 0, ph = 0;
  if (rows.pairing_mode && rows.pairing_mode->value() != 0 && rows.address_of_paired_rovik &&
      map.map_item(rows.address_of_paired_rovik->value(), px, py, ph)) {
    // The middle of the pair, in centimetres: x of 1.0 and 3.0 gives 200.
    origin_x_ = (x + px) / 2 * 100;
    origin_y_ = (y + py) / 2 * 100;
    origin_heading_ = ph;
  }
}

void robot_program_area::preview_origin(double& x_cm, double& y_cm, double& heading) const {
  x_cm = origin_x_;
  y_cm = origin_y_;
  heading = origin_heading_;
}

void robot_program_area::select_waypoint_from_map(int index, double x, double y, double now) {
  selection_ = {.index = index, .x = x, .y = y, .blink_on = true};
  next_blink_ = now + kBlinkSeconds;
  selection_from_map_ = true;
}

// Turns the blink over at most once per call and counts the next half second from now, so a long
// gap between draws causes one change and not a series of them.
waypoint_selection robot_program_area::waypoint_selection_at(double now) {
  if (now > next_blink_) {
    next_blink_ = now + kBlinkSeconds;
    selection_.blink_on = !selection_.blink_on;
  }
  return selection_;
}

std::string robot_program_area::upload_counters() const {
  // The index is that of the last item sent, counted from 0: 2 out of 5 items reads "3/5", and -1
  // before the first reads "0/5".
  return std::to_string(std::max(0, upload_index_ + 1)) + "/" + std::to_string(items_.size());
}

void robot_program_area::schedule_path_upload() { path_upload_at_ = mono_now() + kScheduledUploadSeconds; }

// Sends the compiled script and not its text, so a script that fails the check is never sent.
// run_after is kept for script_upload_done, which starts the run when the upload succeeded.
bool robot_program_area::upload_script(bool run_after) {
  run_after_upload_ = run_after;
  if (!check_robot_script()) return false;
  const std::vector<uint8_t>& records = korlang_program().records();
  robot_script_servers& servers = *program_links().servers;
  if (servers.heard_age_s(robot_address_) < kUdpHeardSeconds) {
    servers.start_upload(robot_address_, records, view_.script_lines());
    return true;
  }
  // The file goes to the device that carries the robot, as the waypoint items do.
  trobot_vodudoduz_parameters* device = robot_device();
  std::string error;
  if (!device || !start_file_write(*device, script_program_file(records), error)) {
    // Said, not kept quiet: the operator would otherwise wait for an upload that never started.
    script_upload_done(false);
    return false;
  }
  return true;
}

void robot_program_area::show_upload_progress(int32_t total, int32_t done) {
  // Keeps the division below from a zero total.
  if (total <= 0) return;
  char percent[32];
  // done is the index of the piece just sent, counted from 0: 0 of 4 shows 25.0 and 3 of 4 shows
  // 100.0.
  std::snprintf(percent, sizeof percent, "%.1f", (done + 1) * 100.0 / total);
  const std::string text = "Uploading script: " + std::string(percent) + " %";
  program_links().map->info_message(text, 3, 0);
  frame_.set_progress_text(text);
  progress_clear_at_ = mono_now() + kProgressShownSeconds;
}

void robot_program_area::script_upload_done(bool ok) {
  std::string text;
  if (ok) {
    text = "Script uploaded successfully";
    program_links().map->info_message(text, 5, kBlueText);
    if (run_after_upload_) program_links().map->run_movement_from_start(kScriptStartArgument, nullptr);
  } else {
    text = "Script upload failed";
    program_links().map->left_message(text, 5, kRedText);
  }
  frame_.set_progress_text(text);
  progress_clear_at_ = mono_now() + kProgressShownSeconds;
}

// ---- run, pause, continue, stop ----

void robot_program_area::set_run_state_now(int32_t state) {
  program_links().window->release_run_state_guard();
  frame_.set_run_state(state, false);
}

// Starts the waypoint program without an upload when the robot already stores the same one, else
// uploads it and runs it afterwards. A script is uploaded every time.
void robot_program_area::run_program() {
  bool done = false;
  if (!advanced_) {
    // The text as it stands now, not as the last settled parse left it.
    parse_program(0);
    const uint16_t sum = program_checksum(items_);
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list ? list->device_by_address(robot_address_) : nullptr;
    tuser_payload_robot* payload = robot_payload_of(d);
    // -1 stands for an unknown checksum, also for payloads of other kinds, and leads to an upload.
    const int32_t stored = payload && payload->kind() == payload_class::kubrel2 ? payload->get_stored_program_checksum() : -1;
    if (stored >= 0 && stored == sum) {
      // The start itself is left to the next tick_timer1.
      start_request_ = true;
      done = true;
    }
  }
  if (!done) done = upload_program(true);
  if (!done) return;
  // Shown as running as soon as the start is requested or the upload begun, before the robot has
  // confirmed anything.
  set_run_state_now(1);
  frame_.clear_events();
  frame_.guard_run_state();
}

void robot_program_area::on_run_pause_continue_click() {
  // Set by tick_timer1 while the button was held, so the click made by letting go does not pause
  // or restart the robot.
  if (suppress_next_click_) {
    suppress_next_click_ = false;
    return;
  }
  program_links().window->release_run_state_guard();
  switch (frame_.run_state()) {
    case 1:
      set_run_state_now(2);
      program_links().map->pause_movement();
      break;
    case 2:
      set_run_state_now(1);
      program_links().map->continue_movement(0, 0);
      break;
    case 3:
      return;  // stopped by the lidars: the robot goes on only while the button is held
    default:
      run_program();
      break;
  }
  frame_.guard_run_state();
}

void robot_program_area::on_stop_click() {
  // Also keeps a later automatic re-upload from starting the robot again.
  program_active_ = false;
  program_links().map->stop_movement();
  program_links().map->stop_bench_test();
  set_run_state_now(0);
  frame_.guard_run_state();
}

void robot_program_area::download_program() {
  // Scripts are read back through the UDP server alone, so a robot not heard within the limit is
  // not asked.
  if (advanced_ && program_links().servers->heard_age_s(robot_address_) < kUdpHeardSeconds)
    program_links().servers->start_download(robot_address_);
}

}  // namespace vz
