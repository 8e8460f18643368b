// The map-build assistant window's logic: everything the assistant knows besides the
// cluster model. It holds the recorded track, the operator's step, the per-address table
// of heights, placed flags and icon colours, the notice channel through which every
// instruction reaches the map window, and the pacing thread of the build. The window
// (window/form) shows its read-outs and forwards its buttons and timers here; the model
// reaches it as its window (abm_window). GUI thread only, apart from the pacing thread,
// which only hands calls to the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "map/assistant/abm_assistant.h"
#include "map/assistant/abm_pacing_thread.h"
#include "map/assistant/abm_track_record.h"
#include "map/assistant/abm_window_links.h"

namespace vz {

class trealtime_player;

// Up to four lines of an instruction, its colour (0xBBGGRR) and font size.
struct abm_instruction_lines {
  std::string line1, line2, line3, line4;
  int32_t colour = 0xFF0000;
  int32_t font_size = 20;
};

// Notice kinds: a kind-3 notice gets through while another notice still runs.
constexpr int32_t kAbmNoticeUrgent = 3;
// Steps the completion and the modem loss set.
constexpr int32_t kAbmStepBuilt = 14;
constexpr int32_t kAbmStepFailed = 16;
constexpr int32_t kAbmStepModemLost = 17;
constexpr int32_t kAbmStepBuildRunning = 13;

class tsimulate_map_logic final : public abm_window, public abm_build_steps {
 public:
  explicit tsimulate_map_logic(tabm_assistant& assistant);
  ~tsimulate_map_logic() override;
  tsimulate_map_logic(const tsimulate_map_logic&) = delete;
  tsimulate_map_logic& operator=(const tsimulate_map_logic&) = delete;

  abm_form_links links;
  tabm_assistant& assistant;
  abm_window_state& state() { return assistant.window; }
  tabm_beacons_clusters& clusters() { return assistant.clusters; }

  // ---- opening and the per-address table ----
  // False when the map is frozen (nothing happens); the first opening sets up the tables.
  bool open_assistant();
  bool opened_once() const { return opened_once_; }
  void set_visible(bool visible) { assistant.window.visible = visible; }
  double beacon_height(int32_t address, bool mobile) const;
  void set_beacon_height(int32_t address, double z);
  bool placed(int32_t address) const;
  int32_t icon_colour(int32_t address) const;
  // Every placed flag cleared, every icon red.
  void reset_address_marks();
  tabm_beacons_cluster* set_reference_beacon(int32_t address);
  void reactivate_current_cluster();
  void drop_beacon(int32_t address);
  // Nothing is stored: what the window's Save would write is not settled.
  void save_to_file(const std::string&) {}
  void form_closed();

  // ---- notices ----
  void post_notice(const std::string& text, int32_t colour, double seconds, int32_t kind);
  bool notice_pending() const { return pending_.pending; }
  int32_t pending_notice_kind() const { return pending_.kind; }
  // The notice channel: the instruction on the map and in the messages panel.
  void show_instruction(const abm_instruction_lines& lines);
  // The pending notice on the map; it is then no longer pending.
  void show_pending_notice();
  int32_t instruction_counter = 0;
  std::string last_stage_title;

  // ---- the timers ----
  // The instruction tick (every 125 ms).
  void tick();
  // Newly active stationary beacons join the clusters (every second).
  void tick_1s();
  bool tick_running() const { return tick_enabled_; }
  // What the recording clock shows; empty while not recording.
  std::string recording_text() const { return recording_text_; }

  // ---- track recording ----
  // The recording button went down (start) or up (stop); without sender the build is left alone.
  void track_button(bool down, bool with_sender);
  bool button_down() const { return button_down_; }
  void start_track_record();
  void stop_recording(bool with_build_stop);
  void assign_all(bool writing);
  tsimulate_record_track track;
  double record_start = 0;

  // ---- the located track's smoothers ----
  // Made at the first opening. Only the first is drawn; the second is kept beside it but
  // fed under a switch nothing turns on.
  std::unique_ptr<trealtime_player> smoother1, smoother2;
  // A located position of the walker joins the first smoother, tagged with its sample's
  // index; when the cluster differs from the last call's, a jump of more than a metre
  // starts the smoother's stream over. True once the smoother took it.
  bool feed_smoothers(int32_t cluster_id, int32_t address, const tvector_3d& p, uint64_t time, int32_t index);

  // ---- the build ----
  void start_build(bool rerecord);
  void stop_build();
  bool build_thread_running() const { return thread_ != nullptr; }
  // The pacing thread ends and is joined, the build state left as it is (exit).
  void end_thread();
  bool thread_rerecord() const { return thread_ && thread_->rerecord(); }
  bool finish_cluster(tabm_beacons_cluster& k);
  bool apply_merged_result(tabm_beacons_cluster& k);
  void make_demo_beacon(int32_t address);
  bool build_stopped = false;
  // The walking checks ask for the solved best to be applied next cycle.
  bool apply_flag = false;
  int32_t approach_beacon = -1;
  int32_t confirm_beacon = -1;
  // End of the pause of steps 7, 9 and 11 (date-time).
  double hold_until = 0;
  int32_t walker_address = -1;
  // What the instruction steps make of the recording button: usable, and green in the
  // blink phase of step 2.
  bool track_button_enabled = true;
  bool track_button_green = false;
  std::array<double, 256> last_glide{};
  // The cluster of the mirror check or confirmation walk, the beacon item whose arrows
  // show the mirror check (-1 none), and whether the merge instruction asked the map to
  // follow the pair of clusters being merged.
  int32_t check_cluster = -1;
  int32_t arrow_item = -1;
  bool merge_pair_focus = false;
  // The heading the walking checks follow: of the first mobile beacon located in a
  // cluster, integrated from its orientation packets and set by each straight walk; and
  // the straight walk under way.
  struct walk_point {
    tvector_3d p;
    double time = 0;  // date-time
  };
  struct heading_state {
    int32_t tracked = -1;
    float estimate = 0;
    bool has_estimate = false;
    float last_packet = 0;
    bool has_packet = false;
    float walk_start_heading = 0;
    double walk_start_time = 0;
    std::vector<walk_point> walk;
    int32_t walk_cluster = -1, previous_walk_cluster = -1;
  } heading;

  // The three locks of the window: held around the step machine and the solver turns, the
  // solver and the merge check, and every change of the track (track.lock()).
  std::recursive_mutex step_lock, solver_lock;

  // ---- the model's window (abm_window) ----
  void handle_sample(const tauto_build_map_real_distances_item& sample, bool not_recording) override;
  void handle_orientation(int32_t mobile_address, uint64_t time, const tquaternion& q) override;
  void activate_cluster(int32_t id) override;
  void post_notice(const std::string& text, int32_t colour) override { post_notice(text, colour, 5, 0); }
  void finish_build(int32_t id) override;
  bool fresh_notice_running() override { return links.map->fresh_notice_running(); }

  // ---- the pacing thread's steps (abm_build_steps) ----
  void init_build() override;
  void rerecord_clusters() override;
  void solver_step(bool rerecord_pass) override;
  void publish() override;

 private:
  void keep_walker_in_view();
  // The cluster's build state starts over as at a build's initialisation.
  void reset_cluster_for_build(tabm_beacons_cluster& k, bool first);

  struct pending_notice {
    std::string text;
    int32_t colour = 0;
    int32_t kind = 0;
    bool pending = false;
  };
  pending_notice pending_;
  bool opened_once_ = false;
  int32_t last_fed_cluster_ = -1;
  bool tick_enabled_ = false;
  bool button_down_ = false;
  std::string recording_text_;
  double modem_lost_since_ = 0;
  int32_t edge_ticks_ = 0;
  std::unique_ptr<tauto_build_map_thread> thread_;
  // Stopped threads, freed once none of their calls can be under way.
  std::vector<std::unique_ptr<tauto_build_map_thread>> retired_;
};

}  // namespace vz
