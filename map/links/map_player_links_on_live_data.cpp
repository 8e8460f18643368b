/*
 * Connects the map's window and view to live data through small adapter objects that mostly
 * forward to the track-curve pick, the recorder and the curve windows. The plug functions store
 * pointers to function-local statics in the links, so those pointers stay valid until program
 * exit. Drawing goes the other way: a player's flush calls the track target, which adds a dot to a
 * path of the current map view and then files that dot in the device item's ring. The two steps
 * share last_dot_, so their order matters.
 */
#include "map/links/map_player_links_on_live_data.h"

#include <algorithm>

#include "base/settings/global_params.h"
#include "base/state/stand_ins.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/system_profile.h"
#include "devices/records/robots_list.h"
#include "live/curves/curve_settings.h"
#include "live/curves/track_curves.h"
#include "live/log/loggers.h"
#include "live/realtime/realtime_player.h"
#include "live/trackers/recorder.h"
#include "map/view/map_view.h"
#include "map/view/map_view_links.h"
#include "map/window/map_window_links.h"

namespace vz {

namespace {

// Holds no state of its own: the pick's device, time and playing flag are read from
// track_curve_pick_state() at every call, so a change made elsewhere shows at the next read.
class player_track_store_on_track_curves : public player_track_store {
 public:
  bool pick_active() override { return track_curve_pick_state().active; }
  int32_t pick_device() override { return track_curve_pick_state().device; }
  int64_t pick_time() override { return track_curve_pick_state().time; }
  bool playing() override { return track_curve_pick_state().playing; }
  void set_playing(bool on) override { track_curve_pick_set_playing(on); }
  void pick_set(int32_t device, int64_t time) override { track_curve_pick_set(device, time); }
  void pick_clear() override { track_curve_pick_clear(); }
  void step(int32_t ring, int32_t direction) override { track_curve_pick_step(ring, direction); }
  void to_start() override { track_curve_pick_to_start(); }
  void to_end() override { track_curve_pick_to_end(); }
  void play_advance(int64_t elapsed_ms) override { track_curve_pick_play(elapsed_ms); }
  int32_t first_device() override { return track_curve_first_device(); }
  int64_t newest_fix_ms(int32_t device) override { return track_curve_newest_fix_ms(device); }
  bool nearest_fix(int32_t device, double x, double y, double radius, int64_t& time) override {
    return track_curve_nearest_fix(device, x, y, radius, time);
  }
  std::vector<curve_point> visible_curve(int32_t device, int32_t window) override {
    std::vector<curve_point> out;
    // A hidden window yields an empty curve before any point is counted or copied.
    if (!us_curve_window_visible(window)) return out;
    const int32_t n = us_curve_point_count(device, window);
    for (int32_t i = 0; i < n; ++i) {
      us_curve_point p;
      // A point that can't be fetched is skipped, so the result may be shorter than the count:
      // with n = 5 and one failed fetch, 4 points come back, still in index order.
      if (us_curve_get_point(device, window, i, p)) out.push_back({p.x, p.y, p.time});
    }
    return out;
  }
};

// Adapts the caller's text measure to the interface recorder_button_texts takes. The pointer is
// borrowed, so the measure must outlive this object; snapshot keeps the adapter on its stack for
// that reason. With no measure, any text counts as fitting.
class recorder_fit_test_on_text_fit : public recorder_fit_test {
 public:
  explicit recorder_fit_test_on_text_fit(recorder_text_fit* fit) : fit_(fit) {}
  bool fits(const std::string& text, bool big_line) override { return !fit_ || fit_->fits(text, big_line); }

 private:
  recorder_text_fit* fit_;
};

class recorder_cells_source_on_recorder : public recorder_cells_source {
 public:
  recorder_snapshot snapshot(recorder_text_fit* fit) override {
    device_recorder& r = recorder();
    // The address is read once and used for the whole snapshot, so the state, captions and hints
    // describe the same device even if the last active one changes later.
    const int32_t address = r.last_active_device();
    recorder_snapshot s;
    s.address = address;
    // A negative address means there is no device to ask; a default status then fills the fields,
    // and the captions and hints below are still built.
    const recorder_status st = address >= 0 ? r.get_status(address) : recorder_status{};
    s.state = st.state;
    s.state_name = recorder_state_name(st.state);
    s.switch_read = st.switch_read;
    s.switch_on = st.switch_on;
    s.write_pending = st.write_pending;
    s.write_timed_out = st.write_timed_out;
    s.drain_measured = st.draining;
    s.rows = st.rows;
    s.last_drain_rows = st.last_drain_rows;
    s.manual = st.manual;
    s.elapsed_s = st.elapsed;
    s.held_s = st.held_seconds;
    s.start_armed = st.start_armed;
    s.drain_bit = st.drain_bit;
    s.pressed = st.pressed;
    s.progress = st.fill;
    s.blink = st.blink;
    recorder_status shown = st;
    // The caption and hint functions get a copy of the status that carries the snapshot's address.
    // This matters for the default status, which was not fetched for any address.
    shown.address = s.address;
    recorder_fit_test_on_text_fit measure(fit);
    s.switch_caption = recorder_switch_caption(shown);
    s.start_stop_caption = recorder_start_stop_caption(shown);
    s.lines = recorder_button_texts(shown, &measure);
    s.switch_hint = recorder_switch_hint(shown);
    s.reset_hint = recorder_reset_hint(shown);
    s.panel_hint = recorder_cell_hint(shown);
    s.start_hint = recorder_start_hint(shown);
    return s;
  }
  bool in_device_list(int32_t address) override {
    trobots_list* list = robots_list();
    // With no device list yet the answer is false, the same as for an address the list doesn't
    // hold.
    return list && list->device_by_address(address) != nullptr;
  }
  // Returns false with a reason in refusal when the device is not found, for example "device 12 is
  // not active" for address 12. Otherwise the namespace function of the same name does the change
  // and gets the same string for its own reason.
  bool set_fusion_block(int32_t address, bool on, int32_t mode, int32_t bits, std::string& refusal) override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
    if (!d) {
      refusal = "device " + std::to_string(address) + " is not active";
      return false;
    }
    if (!vz::set_fusion_block(*d, on, refusal, mode, bits)) return false;
    // Reached only after the change was accepted, so a refused change is not noted as a write.
    recorder().note_write(address);  // the switch row goes out changed
    return true;
  }
  void set_state(int32_t address, int32_t state) override { recorder().set_state(address, state); }
  void arm_start(int32_t address) override { recorder().arm_start(address); }
  void disarm_start(int32_t address) override { recorder().disarm_start(address); }
  bool start_due(int32_t address) override { return recorder().start_due(address); }
  void time_sync_event(const std::string& event) override { modem_time_sync_on_event(robots_list(), event); }
};

class map_live_settings_on_settings : public map_live_settings {
 public:
  // Copies values into the two players instead of linking them, so a later change in gparams()
  // does not reach the players by itself; this has to run again.
  void copy_player_settings() override {
    const global_params& g = gparams();
    trealtime_player& first = rtp_player_1();
    first.forward = g.realtime_player_forward;
    first.backward = g.realtime_player_backward;
    first.jump_percent = g.realtime_player2_jump_filter;
    trealtime_player& second = rtp_player_2();
    second.forward = g.realtime_player2_forward;
    second.backward = g.realtime_player2_backward;
  }
  bool curve_window_visible(int window) override { return us_curve_window_visible(window); }
  void set_curve_window_visible(int window, bool on) override { us_curve_window_set_visible(window, on); }
  std::string curve_window_hint(int window) override { return us_curve_cell_hint(window); }
};

// Every fix the map view is offered is counted for the curve diagnostics; a fresh
// ultrasound fix of a mobile beacon feeds the recorder's motion measure. The map loader is
// not there yet, so no map file is ever being loaded.
class map_position_feed_on_live_data : public map_position_feed {
 public:
  void count(bool mobile, bool ultrasound, bool inertial, bool status_bit3, bool not_current, int special) override {
    us_curves_count_feed(mobile, ultrasound, inertial, status_bit3, not_current, special);
  }
  void motion_check(int32_t address, double x, double y) override { recorder().note_position(address, x, y); }
  bool map_file_loading() override { return false; }
};

// Where a real-time player's flush draws: the map view's ultrasound track paths and the
// device items' dot rings, and the CSV log.
class map_rtp_target : public rtp_track_target {
 public:
  bool device_item(int32_t address) override { return item(address) != nullptr; }
  void adjust_dots(int32_t address) override {
    if (tdrawitem_ultrasound_beacon_calc* it = item(address))
      it->dot_ring.check_capacity(it->fix_period, rtp_player_1().forward + rtp_player_2().forward + rtp_player_2().backward);
  }
  // Adds one dot to the numbered track path of the current view and reports whether a dot was
  // made. It fails with no view, no such path or an address outside 0 to 255, which would not fit
  // the byte passed on.
  bool add_track_dot(int32_t path, int32_t address, const trealtime_player_log_item& p, int32_t colour, float dot_size,
                     int64_t dot_time) override {
    trobot_map_view* view = current_map_view();
    tdrawitem_dotted_path* dots = view ? view->track_path(path) : nullptr;
    // Cleared before the checks, so a refused dot leaves null here and record_dot can't file the
    // previous device's dot under a new address.
    last_dot_ = nullptr;
    if (!dots || address < 0 || address > 255) return false;
    // A negative time is raised to 0 before the unsigned cast; -1 would otherwise turn into
    // 18446744073709551615.
    last_dot_ = dots->add_dot(uint8_t(address), {p.x, p.y, p.z}, color_t(colour), kPlayerDotLifetime, kDotNormal, -1,
                              kDotAlwaysShown, dot_size, uint64_t(std::max<int64_t>(dot_time, 0)), 0.0f);
    return last_dot_ != nullptr;
  }
  // Files the dot of the latest add_track_dot call, whatever address that call had. It must
  // therefore follow the add for the same device, before another dot is added.
  void record_dot(int32_t address, int64_t time) override {
    if (tdrawitem_ultrasound_beacon_calc* it = item(address)) it->dot_ring.add(time, last_dot_);
  }
  void restart_dot_search(int32_t address) override {
    if (tdrawitem_ultrasound_beacon_calc* it = item(address)) it->dot_ring.start_match();
  }
  void move_dot(int32_t address, int64_t time, double x, double y, double z, bool coloured) override {
    if (tdrawitem_ultrasound_beacon_calc* it = item(address)) {
      // The colour flag belongs to the ring as a whole, not to one dot, and is set before the
      // match so that the match runs with the new value.
      it->dot_ring.coloured = coloured;
      it->dot_ring.match(time, {x, y, z});
    }
  }
  void log_point(double when, uint8_t address, int32_t second_source, double x, double y, double z) override {
    log_rtp_rovik(when, address, second_source, x, y, z);
  }

 private:
  static constexpr int32_t kPlayerDotLifetime = 999;
  // Gives null without a current map view or for an address outside 0 to 255; the callers test for
  // that and then do nothing. The view is asked again at every call, so no item pointer is kept
  // between calls.
  static tdrawitem_ultrasound_beacon_calc* item(int32_t address) {
    trobot_map_view* view = current_map_view();
    return view && address >= 0 && address <= 255 ? view->get_or_create_device_item(address, 0) : nullptr;
  }
  // Borrowed from the track path and not owned here. It carries the dot from add_track_dot to
  // record_dot.
  track_dot* last_dot_ = nullptr;
};

}  // namespace

// The target is made at the first call and every caller gets the same object, so flushes of
// different players also share last_dot_. One flush should finish its add and record pair before
// another begins.
rtp_track_target& map_rtp_track_target() {
  static map_rtp_target target;
  return target;
}

// Replaces whatever feed the links held. Calling it again stores the same pointer.
void plug_map_position_feed(map_view_links& links) {
  static map_position_feed_on_live_data feed;
  links.feed = &feed;
}

// Sets three links and leaves the others in the struct as they are.
void plug_map_player_links(map_window_links& links) {
  static player_track_store_on_track_curves player;
  static recorder_cells_source_on_recorder recorder_cells;
  static map_live_settings_on_settings live;
  links.player = &player;
  links.recorder = &recorder_cells;
  links.live = &live;
}

}  // namespace vz
