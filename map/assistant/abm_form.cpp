/*
 * Carries a map build from the operator's button to the finished map. A press of the recording
 * button clears the track and starts recording; incoming samples join the track and go to the
 * walking checks; the build thread then drives init_build, rerecord_clusters, solver_step and
 * publish until finish_build puts the result on the map. The step, heights and icon colours live
 * in the assistant's window state, which the timer, the button and the build calls share. Where
 * step_lock is held together with solver_lock or the track's lock it is taken first; another order
 * could block two threads against each other.
 */
#include "map/assistant/abm_form.h"

#include <algorithm>
#include <cmath>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "live/realtime/realtime_player.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

constexpr double kSecondsPerDay = 86400;
// Every notice stays 5 s on the map and 8 s in the messages panel.
constexpr double kNoticeSeconds = 5;
constexpr double kMessageSeconds = 8;
constexpr int32_t kNoticeFont = 20;
// Device 0 may be inactive this long while recording before the recording and build stop.
constexpr double kModemLostSeconds = 5;
// The located track's smoothers: samples fitted forwards and backwards, the jump filter,
// and their output lists.
constexpr int32_t kSmoother1Forward = 3, kSmoother1Backward = 5, kSmoother1Jump = 50;
constexpr int32_t kSmoother2Forward = 10, kSmoother2Backward = 10, kSmoother2Jump = 0;
constexpr int32_t kSmootherCapacity = 6000;
// A jump longer than this (metres) restarts the smoother when the cluster changed.
constexpr float kSmootherRestart = 1.0f;
// Ticks at the map's edge before the map follows the walker.
constexpr int32_t kEdgeTicks = 6;
// What the solver's hold counts start from once the operator stopped recording.
constexpr int32_t kHoldAfterRecording = 50;

bool radio_address(int32_t a) { return a >= 0 && a <= 255; }

double seconds_between(double from, double to) { return (to - from) * kSecondsPerDay; }

// Hours, minutes and seconds of a span of days.
std::string elapsed_text(double days) {
  // Rounds to whole seconds and turns a negative span into 0. 3725.4 s becomes 3725, shown as
  // 1:02:05; the hours run on past 24.
  const int64_t s = std::max<int64_t>(0, std::llround(days * kSecondsPerDay));
  return std::to_string(s / 3600) + ":" + int_to_str_pad2(int(s / 60 % 60)) + ":" + int_to_str_pad2(int(s % 60));
}

std::string three_digits(int32_t n) {
  std::string s = std::to_string(n);
  return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}

}  // namespace

// The clock's seconds become days, so a deadline s seconds ahead is abm_now() + s /
// kSecondsPerDay.
double abm_now() { return kUnixEpochDays + mono_now() / kSecondsPerDay; }

tsimulate_map_logic::tsimulate_map_logic(tabm_assistant& a) : assistant(a) {}

// The thread ends before the state its calls reach goes.
tsimulate_map_logic::~tsimulate_map_logic() { end_thread(); }

// Frees the thread objects at once, unlike stop_build, so it must not run inside a call the thread
// itself made.
void tsimulate_map_logic::end_thread() {
  if (thread_) thread_->stop();
  thread_.reset();
  retired_.clear();
}

// ---- opening and the table ----

bool tsimulate_map_logic::open_assistant() {
  if (links.map->map_frozen()) return false;
  links.devices->refresh_selected_device();
  abm_window_state& w = state();
  // Runs once per object: closing and reopening the window keeps the heights, marks, merges and
  // smoothers already there.
  if (!opened_once_) {
    opened_once_ = true;
    last_glide.fill(0);
    w.step = 0;
    assistant.conversion.reset();
    // A value not above -100 means that no height was entered, and beacon_height then uses a
    // default.
    w.heights.fill(-100500);
    assistant.solver.placed.fill(false);
    w.icon_colours.fill(kAbmIconNoData);
    assistant.merged.clear();
    pending_.pending = false;
    w.build_start = 0;
    build_stopped = false;
    tick_enabled_ = true;
    smoother1 = std::make_unique<trealtime_player>(kSmoother1Forward, kSmoother1Backward, kSmoother1Jump,
                                                   kSmootherCapacity);
    smoother2 = std::make_unique<trealtime_player>(kSmoother2Forward, kSmoother2Backward, kSmoother2Jump,
                                                   kSmootherCapacity);
  }
  save_to_file({});
  w.visible = true;
  links.devices->enable_modem_auto_build();
  return true;
}

double tsimulate_map_logic::beacon_height(int32_t address, bool mobile) const {
  // An entered height wins: 2.5 is returned as it is, while -100 or the initial -100500 falls
  // through to the mobile or stationary default. An address outside 0 to 255 also gets the
  // default, without touching the table.
  if (radio_address(address) && assistant.window.heights[size_t(address)] > -100)
    return assistant.window.heights[size_t(address)];
  return mobile ? gparams().abm_default_rovik_height : gparams().abm_default_beacon_height;
}

void tsimulate_map_logic::set_beacon_height(int32_t address, double z) {
  if (radio_address(address)) state().heights[size_t(address)] = z;
}

bool tsimulate_map_logic::placed(int32_t address) const {
  return radio_address(address) && assistant.solver.placed[size_t(address)];
}

int32_t tsimulate_map_logic::icon_colour(int32_t address) const {
  return radio_address(address) ? assistant.window.icon_colours[size_t(address)] : kAbmIconNoData;
}

void tsimulate_map_logic::reset_address_marks() {
  assistant.solver.placed.fill(false);
  state().icon_colours.fill(kAbmIconNoData);
}

tabm_beacons_cluster* tsimulate_map_logic::set_reference_beacon(int32_t address) {
  tabm_beacons_cluster* k = clusters().cluster_of_beacon(address);
  if (k) k->reference_address = address;
  return k;
}

void tsimulate_map_logic::reactivate_current_cluster() {
  if (state().step == 5 || state().step == 6) activate_cluster(clusters().current_cluster);
}

void tsimulate_map_logic::drop_beacon(int32_t address) {
  links.devices->set_absent(address);
  links.map->remove_device_item(address);
  clusters().remove_beacon_everywhere(address);
}

void tsimulate_map_logic::form_closed() {
  save_to_file({});
  assistant.form_closed();
  state().visible = false;
}

// ---- notices ----

void tsimulate_map_logic::post_notice(const std::string& text, int32_t colour, double, int32_t kind) {
  // The text of one notice is short: at most 255 characters, as every notice line.
  pending_ = {text.substr(0, 255), colour, kind, true};
}

namespace {

// The counter moves when the stage title changes, not per notice, so the notices of one stage
// share a number. A change to an empty title counts too: starting from 0, the titles A, empty and
// B give "A001. ", no prefix, and "B003. ".
std::string notice_prefix(tsimulate_map_logic& f) {
  f.clusters().update_stage_title();
  const std::string& title = f.state().stage_title;
  if (title != f.last_stage_title) {
    f.last_stage_title = title;
    ++f.instruction_counter;
  }
  return title.empty() ? std::string() : title + three_digits(f.instruction_counter) + ". ";
}

}  // namespace

void tsimulate_map_logic::show_instruction(const abm_instruction_lines& l) {
  const std::string prefix = notice_prefix(*this);
  if (l.line1.empty()) return;
  // The map prefers line3 and line4 when line3 is set, while the messages panel below gets line1
  // and line2 without the stage number.
  if (l.line3.empty())
    links.map->show_notice(prefix + l.line1, l.line2, kNoticeSeconds, l.colour, l.font_size);
  else
    links.map->show_notice(prefix + l.line3, l.line4, kNoticeSeconds, l.colour, l.font_size);
  std::string message = l.line1;
  // "Walk" and "Turn left" become "Walk. Turn left"; "Walk." gets no second full stop. back() is
  // valid because line1 was found non-empty above.
  if (!l.line2.empty()) message += (message.back() == '.' ? "" : ".") + std::string(" ") + l.line2;
  links.map->post_message(message, kMessageSeconds, l.colour);
}

void tsimulate_map_logic::show_pending_notice() {
  if (!pending_.pending) return;
  const std::string prefix = notice_prefix(*this);
  links.map->show_notice(prefix + pending_.text, {}, kNoticeSeconds, pending_.colour, kNoticeFont);
  pending_.pending = false;
}

// ---- timers ----

void tsimulate_map_logic::keep_walker_in_view() {
  // Follows the walker only in steps 3 and 5 to 11 and while no view animation runs. An early
  // return leaves edge_ticks_ as it is, so the count goes on after an animation.
  const int32_t step = state().step;
  if (links.map->view_animating() || !(step == 3 || (step >= 5 && step <= 11)) || walker_address < 1) return;
  bool at_edge = false;
  if (!links.map->item_at_edge(walker_address, at_edge)) return;
  bool came_back = false;
  if (at_edge) {
    ++edge_ticks_;
  } else {
    came_back = edge_ticks_ > 0;
    edge_ticks_ = 0;
  }
  // The seventh tick at the edge is the first to pass, about 0.9 s at 125 ms a tick. The count is
  // not cleared here, so the view is centred again at later ticks while the walker stays at the
  // edge. Coming back needs only one earlier edge tick and fires once.
  if (edge_ticks_ > kEdgeTicks || came_back) {
    clusters().add_focus(walker_address);
    assistant.links.map_view->center_map_view();
  }
}

void tsimulate_map_logic::tick() {
  if (!tick_enabled_) return;
  const double t = abm_now();
  abm_window_state& w = state();
  keep_walker_in_view();
  // 0 means no deadline. It is cleared before the focus call, so a deadline acts once and a new
  // one set during that call is not undone.
  if (w.focus_deadline != 0 && w.focus_deadline < t) {
    w.focus_deadline = 0;
    if (tabm_beacons_cluster* k = clusters().cluster_by_id(w.focus_cluster))
      k->focus_on_cluster();
    else
      assistant.links.map_view->center_map_view();
  }
  // Holds the time the loss was first seen, 0 while the modem is active. It is kept up when not
  // recording too, so a loss that began before the recording counts in full.
  if (modem_lost_since_ == 0) {
    if (!links.devices->modem_active()) modem_lost_since_ = t;
  } else if (links.devices->modem_active()) {
    modem_lost_since_ = 0;
  }
  if (w.recording) {
    if (modem_lost_since_ != 0 && seconds_between(modem_lost_since_, t) > kModemLostSeconds) {
      // Leaves before the instruction tick, so no instruction acts on the modem-lost step during
      // this same tick.
      stop_recording(true);
      recording_text_.clear();
      return;
    }
    recording_text_ = elapsed_text(t - record_start) + "  Recorded: " + std::to_string(track.size());
    if (button_down_) assign_all(false);
  } else {
    recording_text_.clear();
  }
  {
    // step_lock is recursive, so an instruction may call activate_cluster, which takes it again on
    // the same thread.
    std::lock_guard hold(step_lock);
    links.steps->instruction_tick(*this);
  }
  if (w.visible) links.map->request_redraw();
}

void tsimulate_map_logic::tick_1s() { clusters().collect_beacons_from_devices(); }

// ---- track recording ----

void tsimulate_map_logic::start_track_record() {
  record_start = abm_now();
  track.clear();
}

void tsimulate_map_logic::assign_all(bool writing) {
  const abm_assign_limits limits = abm_assign_limits::from_settings();
  for (const auto& k : clusters().clusters)
    assign_samples(writing, *k, clusters(), track.items, state().icon_colours, limits);
}

void tsimulate_map_logic::track_button(bool down, bool with_sender) {
  button_down_ = down;
  abm_window_state& w = state();
  if (down) {
    reset_address_marks();
    start_track_record();
    clusters().reset_for_rerecord();
    w.raw_packets.clear();
    links.map->clear_cluster_track();
    assistant.links.map_view->clear_located_track();
    w.recording = true;
    links.devices->select_first_active_rovik();
    // build_start is 0 after stop_build and at the first opening, and a press then starts a build.
    // A press during a running build only records anew and leaves its thread alone.
    if (w.build_start == 0 && with_sender) {
      assign_all(true);
      start_build(true);
    }
    return;
  }
  w.recording = false;
  assign_all(false);
  if (!with_sender) return;
  start_build(false);
  for (const auto& k : clusters().clusters) {
    k->solver.hold_factor = kHoldAfterRecording;
    if (k->solved) k->solver.hold_countdown = kHoldAfterRecording;
  }
}

void tsimulate_map_logic::stop_recording(bool with_build_stop) {
  // with_sender is false, so the release does not start a build that the lines below would stop
  // again.
  track_button(false, false);
  if (!with_build_stop) return;
  stop_build();
  state().step = kAbmStepModemLost;
}

void tsimulate_map_logic::handle_sample(const tauto_build_map_real_distances_item& sample, bool not_recording) {
  tsimulate_record_track_item record = make_track_record(sample, gparams().abm_default_rovik_height);
  int32_t index = -1;
  {
    std::lock_guard hold(track.lock());
    if (!not_recording) index = track.append(record);
  }
  // A recorded sample is passed on as the entry in the track itself, so what the checks change in
  // it is kept. Otherwise they get the local record, which ends with this call, and index -1.
  tsimulate_record_track_item& taken = index >= 0 ? track.items[size_t(index)] : record;
  links.checks->take_sample(*this, taken, index, not_recording);
}

void tsimulate_map_logic::handle_orientation(int32_t mobile_address, uint64_t, const tquaternion& q) {
  links.checks->track_heading(*this, mobile_address, q);
}

// ---- clusters ----

void tsimulate_map_logic::reset_cluster_for_build(tabm_beacons_cluster& k, bool first) {
  tabm_solver::reset_cluster(k);
  k.busy = false;
  k.track_view.clear();
  k.linked_samples.clear();
  k.samples.clear();
  k.accepted_samples.clear();
  k.saved_track_view.clear();
  for (auto& s : k.cluster_slots) s.address = 0;
  k.slot_status = 2;
  k.finished = {false, false};
  k.mirror_check.set_state(0);
  k.location_streak = 0;
  k.rotated = first;
  k.track_box = {};
  k.solution_applied = false;
  k.visit_marks.clear();
  k.cross_marks.clear();
  // These last three belong to the whole build, not to k: resetting a single cluster also restarts
  // the build clock and lets finish_build act again.
  state().build_start = abm_now();
  build_stopped = false;
  approach_beacon = -1;
}

void tsimulate_map_logic::activate_cluster(int32_t id) {
  tsubmaps_list& submaps = auto_build_submaps();
  // Done before the cluster look-up, so a submap with this id goes even when no cluster has the id
  // any more.
  if (tsubmap* s = submaps.find_submap(id)) submaps.remove_submap(s);
  tabm_beacons_cluster* k = clusters().cluster_by_id(id);
  if (!k) return;
  {
    std::lock_guard hold(step_lock);
    {
      std::lock_guard track_hold(track.lock());
      invalidate_cluster_distances(*k, track.items);
    }
    for (tabm_cluster_beacon& b : k->beacons) {
      b.approached = b.confirmed = false;
      if (radio_address(b.address)) {
        assistant.solver.placed[size_t(b.address)] = false;
        state().icon_colours[size_t(b.address)] = kAbmIconNoData;
      }
    }
    k->walk_points.clear();
    reset_cluster_for_build(*k, clusters().count() > 0 && &clusters().at(0) == k);
  }
  links.checks->consume_samples(*this);
}

// ---- the located track's smoothers ----

bool tsimulate_map_logic::feed_smoothers(int32_t cluster_id, int32_t address, const tvector_3d& p, uint64_t time,
                                         int32_t index) {
  if (!smoother1) return false;
  const float restart = cluster_id != last_fed_cluster_ ? kSmootherRestart : 0.0f;
  last_fed_cluster_ = cluster_id;
  bool ok = false;
  smoother1->add_point(address, float(p.x), float(p.y), float(p.z), 0, false, int64_t(time), ok, index, restart);
  return ok;
}

// ---- the build ----

void tsimulate_map_logic::start_build(bool rerecord) {
  for (const auto& [address, mobile] : links.map->device_items()) {
    if (address < 1 || address > 255) continue;
    const double h = beacon_height(address, mobile);
    // A later set_beacon_height changes only the heights table; build_heights follows when
    // start_build next copies it.
    state().build_heights[size_t(address)] = h;
    links.map->set_item_height(address, h);
  }
  // A running build goes on with its clusters as they are: only its clock restarts and
  // re-recording ends.
  if (thread_ && !rerecord) {
    state().build_start = abm_now();
    thread_->set_rerecord(false);
    return;
  }
  // A running thread with re-record is ended first: a new build starts from its own
  // initialisation, and nothing of the old one runs after it.
  if (thread_) thread_->stop();
  thread_ = std::make_unique<tauto_build_map_thread>(*this, *links.gui, rerecord);
}

void tsimulate_map_logic::stop_build() {
  // 0 lets the next press of the recording button start a build; build_stopped makes finish_build
  // ignore further reports once the thread is gone.
  state().build_start = 0;
  build_stopped = true;
  if (!thread_) return;
  thread_->stop();
  // Freed later: stop_build may run inside one of the thread's own calls.
  retired_.push_back(std::move(thread_));
  assistant.links.map_view->clear_trial_path();
}

void tsimulate_map_logic::init_build() {
  track.clear();
  auto_build_submaps().clear(false);
  instruction_counter = 0;
  last_stage_title.clear();
  for (int32_t i = 0; i < clusters().count(); ++i) reset_cluster_for_build(clusters().at(i), i == 0);
  clusters().restart_requested = false;
  links.checks->reset(*this);
  clusters().clear_merges();
  walker_address = -1;
}

void tsimulate_map_logic::rerecord_clusters() {
  const abm_assign_limits limits = abm_assign_limits::from_settings();
  // A negative id stands for no single cluster: then each of them is assigned and copied.
  const int32_t current = clusters().current_cluster;
  for (const auto& k : clusters().clusters) {
    if (current >= 0 && k->id != current) continue;
    assign_samples(true, *k, clusters(), track.items, state().icon_colours, limits);
    copy_linked_track(*k);
  }
}

void tsimulate_map_logic::solver_step(bool rerecord_pass) {
  // If the solver concludes the build during this turn, stop_build moves the running thread to
  // retired_, where it stays alive while this call unwinds.
  retired_.clear();
  assistant.solver.rerecord = rerecord_pass;
  std::lock_guard hold(step_lock);
  std::lock_guard solver_hold(solver_lock);
  assistant.solver.solver_step(abm_now());
}

void tsimulate_map_logic::publish() {
  if (apply_flag) {
    // Cleared before the call, so a request raised while applying is kept for the next cycle.
    apply_flag = false;
    links.located->apply_solution(*this);
  } else {
    links.located->update_located_track(*this);
  }
}

void tsimulate_map_logic::finish_build(int32_t id) {
  // The solver reports every cluster whose allowance ran out; the first report concludes
  // the build, and a build that already concluded is not concluded again.
  if (!thread_ && build_stopped) return;
  tabm_beacons_cluster* k = clusters().cluster_by_id(id);
  bool ok = k && finish_cluster(*k);
  for (const auto& other : clusters().clusters) {
    // After the first failure the remaining clusters are skipped, and the build ends in step 16
    // instead of 14.
    if (other.get() == k || !ok) continue;
    ok = finish_cluster(*other);
  }
  for (const auto& c : clusters().clusters)
    if (c->mirror_check.state != 6) c->mirror_check.set_state(0);
  state().step = ok ? kAbmStepBuilt : kAbmStepFailed;
  clusters().clear_focus();
  assistant.links.map_view->set_focus_addresses({}, 0);
  assistant.links.map_view->center_map_view();
}

bool tsimulate_map_logic::finish_cluster(tabm_beacons_cluster& k) {
  bool r = false;
  if (k.solved) {
    r = true;
    // The solution must contain all slot addresses: slots 4, 7 and 9 against a solution of 4, 7
    // and 8 give false. The origin, axis and track view below are saved even then.
    for (const tabm_cluster_slot& slot : k.cluster_slots) {
      const bool in_solution = std::any_of(k.solution.begin(), k.solution.end(), [&](const tabm_cluster_candidate& c) {
        return c.address == slot.address;
      });
      r = r && in_solution;
    }
    k.saved_origin = assistant.conversion.origin;
    k.saved_axis_point = assistant.conversion.axis_point;
    k.saved_track_view = k.track_view;
  }
  k.finished = {r, true};
  // For the second and later clusters the thread is already gone, and this only sets the two flags
  // again.
  stop_build();
  const bool merged = apply_merged_result(k);
  return merged && r;
}

bool tsimulate_map_logic::apply_merged_result(tabm_beacons_cluster& k) {
  tabm_cluster_result result;
  for (size_t j = 0; j < 3; ++j) {
    result.beacons[j].address = k.cluster_slots[j].address;
    for (const tabm_cluster_candidate& c : k.solution)
      if (c.address == k.cluster_slots[j].address) assistant.conversion.to_map(result.beacons[j].position, c.position);
  }
  result.track = k.track_view;
  tauto_build_map_merged& merged = assistant.merged;
  if (!merged.build(result)) return false;
  for (const tabm_located_beacon& b : merged.beacons) {
    if (!radio_address(b.address)) continue;
    // Comes before the placement: the demo item is first put at 0, 0 and then moved to the built
    // position.
    if (links.devices->device_inactive(b.address)) make_demo_beacon(b.address);
    // Placement runs for address 0 as well, but only addresses from 1 up are marked as placed.
    if (links.map->place_built_beacon(b.address, b.position) && b.address >= 1)
      assistant.solver.placed[size_t(b.address)] = true;
  }
  return true;
}

void tsimulate_map_logic::make_demo_beacon(int32_t address) {
  links.devices->make_demo_beacon(address);
  links.map->place_demo_beacon(address, {0, 0, gparams().abm_default_beacon_height});
}

}  // namespace vz
