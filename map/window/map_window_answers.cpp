/*
 * Adapters through which map and device code questions and steers the map window without holding
 * it. Each call looks up the form, view or robots list anew and tests it for null, so a call made
 * while the window is absent is harmless: commands are dropped and queries give a neutral answer
 * such as false, -1 or an empty path. Repaints are mostly asked for by raising the form's
 * repaint_requested flag, not by painting on the spot. A few answers come from global objects
 * instead (floors, submaps, settings, the screen transform) and need no window.
 */
#include "map/window/map_window_answers.h"

#include "app/widgets/page_switch.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/records/robots_list.h"
#include "map/data/floors_model.h"
#include "map/data/submap_model.h"
#include "map/editors/map_editors.h"
#include "map/engine/map_view_transform.h"
#include "map/view/track_visibility.h"
#include "map/engine/repaint_request.h"
#include "map/view/device_item.h"
#include "map/view/map_buttons.h"
#include "map/view/polled_positions.h"
#include "map/view/map_view.h"
#include "map/view/map_view_links.h"
#include "map/window/map_point_popup.h"
#include "map/window/map_window.h"

namespace vz {

// Gives the x position of the page picked by the flag, or -1 when there is no form.
int map_window_page_left(Tvodudoduz_graph_form* form, bool maps) {
  if (!form) return -1;
  return maps ? form->maps_page().x() : form->submaps_page().x();
}

// The three message methods each post through their own helper (info_, left_, right_), so the same
// text may stand in several lists independently.
void map_view_link_on_map_window::info_message(const std::string& text, int seconds, uint32_t colour) {
  if (auto* f = form_()) info_.put(f->info_messages_list(), text, seconds, colour);
}

void map_view_link_on_map_window::left_panel_message(const std::string& text, int seconds, uint32_t colour) {
  if (auto* f = form_()) left_.put(f->messages_left(), text, seconds, colour);
}

void map_view_link_on_map_window::right_panel_message(const std::string& text, int seconds, uint32_t colour) {
  if (auto* f = form_()) right_.put(f->messages_right(), text, seconds, colour);
}

// The caller gives only the text, not the panel, so both side lists are asked to clear it. The
// info list is left alone.
void map_view_link_on_map_window::clear_panel_message(const std::string& text) {
  if (auto* f = form_()) {
    left_.clear(f->messages_left(), text);
    right_.clear(f->messages_right(), text);
  }
}

// A visible floor has a floor plan.
bool map_view_link_on_map_window::floor_plan_shown() { return floors_list().has_floorplan(); }

// The selection belongs to the submaps, not to the window, so this answers without a form too; -1
// means nothing is selected.
int32_t map_view_link_on_map_window::selected_submap() {
  const tsubmap* s = main_submaps().selected();
  return s ? s->id() : -1;
}

bool map_view_link_on_map_window::stream_capture_on() {
  auto* f = form_();
  return f && f->stream_capture_on();
}

// Only an address above zero counts as control: with 0 or -1 stored in the form the answer is
// false.
bool map_view_link_on_map_window::robot_control_on() {
  auto* f = form_();
  return f && f->controlled_robot() > 0;
}

// Raises a flag and does not paint, so several requests made before the flag is next handled add
// up to one.
void map_view_link_on_map_window::request_redraw() {
  if (auto* f = form_()) f->repaint_requested = true;
}

void map_view_link_on_map_window::imu_fail_flags(bool accelerometer, bool gyroscope) {
  if (auto* f = form_()) f->set_imu_fail_labels(accelerometer, gyroscope);
}

void map_view_link_on_map_window::show_on_map_flag(int32_t address, bool shown) {
  // The device records tell their flag at every periodic check: a flag told again leaves
  // the map as it is drawn, and asks no frame.
  if (track_visible(address) == shown) return;
  // The new flag is stored before the frame is asked for, so that the frame draws it. With no form
  // the flag is still stored and only the request is dropped.
  set_track_visible(address, shown);
  request_redraw();
}

void map_view_link_on_map_window::set_robot_demo_state(int state) {
  if (auto* f = form_()) f->robot_demo().state = state;
}

// The current monotonic time goes along with the duration, so the wait is measured from this call
// and is not moved by changes of the wall clock.
void map_view_link_on_map_window::set_robot_demo_pending(double seconds) {
  if (auto* f = form_()) f->robot_demo().set_pending(seconds, mono_now());
}

void map_view_link_on_map_window::stream_capture_off() {
  if (auto* f = form_()) f->stream_capture_off();
}

void map_view_link_on_map_window::apply_devices_coordinates_pack(const devices_coordinates_pack& pack) {
  // The vz:: prefix is needed: inside this method the bare name would find the one-argument member
  // and hide the free function that takes the view.
  if (trobot_map_view* view = view_()) vz::apply_devices_coordinates_pack(*view, pack);
}

// The window has no robot demo panels option yet: a modem in robot mode keeps the top
// panel only.
void map_view_link_on_map_window::lock_side_panels() {
  if (auto* f = form_()) {
    for (side_panel p : {side_panel::left, side_panel::right, side_panel::bottom}) f->set_panel_hidden(p, true);
    // The top panel is shown explicitly because it may have been hidden before the call.
    f->set_panel_hidden(side_panel::top, false);
  }
}

void map_view_link_on_map_window::start_stream_capture() {
  if (auto* f = form_()) f->start_stream_capture();
}

void map_view_link_on_map_window::show_notice(const std::string& text, int seconds, uint32_t colour,
                                              int size) {
  if (auto* f = form_()) f->show_notice2(text, "", seconds, colour, size);
}

void map_view_link_on_map_window::unfreeze_screen() {
  // The form offers a toggle, so the frozen test must come first: without it, a call on a running
  // screen would freeze it. The current zoomable setting is handed back unchanged.
  if (auto* f = form_(); f && f->freeze().frozen()) f->toggle_screen_freeze(f->freeze().zoomable());
}

int32_t map_view_link_on_map_window::current_robot_number() {
  auto* f = form_();
  return f ? f->controlled_robot() : -1;
}

void map_view_link_on_map_window::set_current_robot_number(int32_t robot_address) {
  if (auto* f = form_()) f->set_controlled_robot(robot_address);
}

int32_t map_view_link_on_map_window::popup_device_address() {
  auto* f = form_();
  return f ? f->popup_device() : -1;
}

void map_view_link_on_map_window::bring_device_to_front(int32_t address) {
  if (trobot_map_view* view = view_()) view->bring_device_to_front(address);
}

// The repaint is flagged before the view is looked up, so a missing view does not cancel it. The
// two buttons are tested separately, as either may be absent.
void map_view_link_on_map_window::modem_modes_read() {
  // The freeze and the visibility switches may have changed with the modem's answer.
  if (auto* f = form_()) f->repaint_requested = true;
  trobot_map_view* view = view_();
  if (!view) return;
  if (view->mirror_beac) view->mirror_beac->update_icon();
  if (view->submap_m1m2) view->submap_m1m2->update_icon();
}

// The item stays in the view and is only marked hidden. Its dot_ring is emptied as well, so that
// old contents do not come back when the position is shown again. An unknown address changes
// nothing.
void map_view_link_on_map_window::hide_device_item(int32_t address) {
  trobot_map_view* view = view_();
  tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
  if (!item) return;
  item->position_hidden = true;
  item->dot_ring.clear();
}

// A reference must be returned even without a form, so the headless_ lists stand in for the
// form's. Ask again for each use: a reference taken while there was no form still names the
// headless list after a form appears.
tmessages_list& check_window_on_map_window::left() {
  auto* f = form_();
  return f ? f->messages_left() : headless_.left();
}

tmessages_list& check_window_on_map_window::right() {
  auto* f = form_();
  return f ? f->messages_right() : headless_.right();
}

tmessages_list& check_window_on_map_window::info() {
  auto* f = form_();
  return f ? f->info_messages_list() : headless_.info();
}

// Only the form's lists are rendered; without a form, messages in the headless ones stay undrawn
// by this call.
void check_window_on_map_window::render_messages() {
  if (auto* f = form_()) f->render_message_lists();
}

bool check_window_on_map_window::stream_capture_on() {
  auto* f = form_();
  return f && f->stream_capture_on();
}

void check_window_on_map_window::show_notice(const std::string& text, int seconds, uint32_t colour,
                                             int size) {
  if (auto* f = form_()) f->show_notice2(text, "", seconds, colour, size);
}

void check_window_on_map_window::show_robot_panels(bool shown) {
  if (Tvodudoduz_graph_form* f = form_()) f->set_robot_path_view(shown);
}

// Without a form the answer is false, so an absent window is not reported as a missing connection.
bool check_window_on_map_window::usb_connection_missing() {
  auto* f = form_();
  return f && f->no_usb_hint();
}

void check_window_on_map_window::device_counters(const std::string& awake, const std::string& active) {
  if (auto* f = form_()) f->set_device_counters(awake, active);
}

void check_window_on_map_window::clear_tracks_and_marks() {
  if (auto* f = form_()) f->clear_tracks_and_marks();
}

// The stamp is read from the shared screen transform, and the method below clears that same stamp;
// neither depends on the window being open.
double check_window_on_map_window::view_change_time() { return screen_transform().change_stamp(); }

void check_window_on_map_window::clear_view_change_time() { screen_transform().clear_change_stamp(); }

namespace {

// Maps a panel number to a side: 1 is right, 2 is bottom, and everything else is top, so 0, 3 and
// -1 all give top. The left panel cannot be reached by number.
side_panel side_of(int panel) {
  return panel == 1 ? side_panel::right : panel == 2 ? side_panel::bottom : side_panel::top;
}

}  // namespace

int32_t map_window_view_on_map_window::view_plane() {
  trobot_map_view* view = view_();
  return view ? view->transform().view_plane() : 0;
}

void map_window_view_on_map_window::post_message(int slot, const std::string& text, double seconds,
                                                 uint32_t colour) {
  if (auto* f = form_()) f->post_status(slot, text, seconds, colour);
}

void map_window_view_on_map_window::show_notice(const std::string& line1, double seconds, uint32_t colour) {
  // The cast drops the fraction: 2.9 seconds becomes 2, and 0.5 becomes 0.
  if (auto* f = form_()) f->show_notice2(line1, "", int(seconds), colour, 12);
}

void map_window_view_on_map_window::redraw() {
  if (auto* f = form_()) f->repaint_requested = true;
}

void map_window_view_on_map_window::stream_capture_off() {
  if (auto* f = form_()) f->stream_capture_off();
}

// Nothing is computed here; the call only asks for a new frame.
void map_window_view_on_map_window::recalc_left_buttons() { redraw(); }

// The curve cells are drawn from the settings at every paint.
void map_window_view_on_map_window::refresh_curve_buttons() { redraw(); }

// Robot control opens on the controlled robot, else on the first active one.
void map_window_view_on_map_window::prepare_robot_control() {
  if (auto* f = form_()) f->select_first_robot();
}

// The virtual pen is the network's first awake mobile beacon: the menu item switches its
// drawing (or says the pen is not ready) and shows whether it draws.
void map_window_view_on_map_window::virtual_pen_click() {
  if (trobots_list* list = list_()) list->toggle_virtual_pen();
}

// The state is asked from the robots list each time and not remembered here, so the check mark
// follows the list.
bool map_window_view_on_map_window::virtual_pen_checked() {
  trobots_list* list = list_();
  return list && list->virtual_pen_ready(false);
}

// Without a form a panel counts as shown, unlike the other yes-or-no queries here, which then
// answer false.
bool map_window_view_on_map_window::panel_shown(int panel) {
  auto* f = form_();
  return !f || !f->slides()[side_of(panel)].hidden();
}

// The form stores hidden, not shown, hence the inversion: shown = true with panel 1 calls
// set_panel_hidden(right, false).
void map_window_view_on_map_window::set_panel_shown(int panel, bool shown) {
  if (auto* f = form_()) f->set_panel_hidden(side_of(panel), !shown);
}

bool zone_edit_links_on_map_window::shift_pressed() {
  auto* f = form_();
  return f && f->shift_pressed();
}

bool zone_edit_links_on_map_window::ctrl_pressed() {
  auto* f = form_();
  return f && f->ctrl_pressed();
}

// Only the view is tested for null, so its submaps link must be set whenever a view exists.
bool zone_edit_links_on_map_window::map_frozen() {
  trobot_map_view* view = view_();
  return view && view->links().submaps->frozen();
}

bool zone_edit_links_on_map_window::zones_frozen() { return gparams().zones_frozen; }

bool zone_edit_links_on_map_window::active_robot_exists() {
  trobots_list* list = list_();
  return list && list->first_active_robot() != nullptr;
}

void zone_edit_links_on_map_window::show_notice(const std::string& text, int seconds, color_t colour,
                                                int size) {
  if (auto* f = form_()) f->show_notice(text, seconds, colour, size);
}

void zone_edit_links_on_map_window::post_message(int slot, const std::string& text, int seconds,
                                                 color_t colour) {
  auto* f = form_();
  if (!f) return;
  // Taken by reference so that the item created below is stored in slots_, which stays its owner;
  // the list is handed a bare pointer.
  auto& item = slots_[slot];
  // The item is made on the first post to a slot and reused afterwards: two posts to slot 2 hand
  // the list the same item, while posts to 2 and 3 hand it two.
  if (!item) item = std::make_unique<tmessages_list_item>(-1, 0, false);
  f->messages_left().post_message(item.get(), text, seconds, colour);
}

void zone_edit_links_on_map_window::open_vertex_popup(tdrawitem_polygon_points& editor, int index) {
  if (auto* f = form_()) f->set_point_popup(vertex_popup(editor, index));
}

// Falls back to white when there is no form to ask.
color_t zone_edit_links_on_map_window::background_colour() {
  auto* f = form_();
  return f ? f->background_colour() : 0xFFFFFF;
}

// Returns a copy, so changing the result does not touch the editor. An empty result means either
// an empty path or no waypoint editor yet; the caller cannot tell which.
std::vector<tmove_program_item> map_state_view_on_map_window::waypoint_path() {
  trobot_map_view* view = view_();
  return view && view->editors && view->editors->waypoints ? view->editors->waypoints->points
                                                            : std::vector<tmove_program_item>{};
}

// Replaces the whole path, so an empty vector clears it. Without a waypoint editor the points are
// dropped, not kept for later. No repaint is asked for here; repaint() below does that.
void map_state_view_on_map_window::set_waypoint_path(const std::vector<tmove_program_item>& points) {
  trobot_map_view* view = view_();
  if (view && view->editors && view->editors->waypoints) view->editors->waypoints->points = points;
}

void map_state_view_on_map_window::post_message(const std::string& text, double seconds) {
  if (auto* f = form_()) f->post_command_message(true, command_message::state_history, text, seconds, 0xFF0000);
}

void map_state_view_on_map_window::repaint() { request_map_repaint(); }

// True only if the picture was really written: a missing form, a missing map image and a failed
// save all give false. The format is fixed, so a path ending in .jpg still receives PNG data, and
// the path is read as UTF-8.
bool player_map_window_on_map_window::save_map_picture(const std::string& path) {
  auto* f = form_();
  return f && f->map_image() && f->map_image()->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace vz
