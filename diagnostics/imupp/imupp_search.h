// The track search over the channels of one recording. The dead reckoning needs values no
// sensor gives: the orientation at the first sample, and at every restart fix the
// orientation and velocity. A keep-best random search finds them in two stages: first the
// start angles on the beginning of the recording, then each restart fix on the interval it
// opens. The final track then runs every branch with the settled values and blends, at each
// fix, what the branches arrive with. The pacing thread calls one iteration per channel per
// step; everything runs on the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/util/mono_clock.h"
#include "diagnostics/imupp/imupp_channel.h"
#include "diagnostics/imupp/imupp_thread.h"

namespace vz {

// The best cost a search starts from: any cost of a real candidate is below it.
inline constexpr double kImuInitialBestCost = 1.005e11;
// Stage 1's progress is the time since its start against this many seconds.
inline constexpr double kImuStartSearchSeconds = 45.0;
// In stage 2 a step sweeps the channels this many times more.
inline constexpr int32_t kImuRestartSweeps = 20;

// Uniform 0 .. n - 1 and a normal deviate from the program's one generator.
int32_t imu_uniform(int32_t n);
double imu_gauss(double mean, double sd);

// What the search shows in the window after a timer tick.
struct imupp_search_status {
  bool busy = false;
  int32_t stage = 0;              // 0 none, 1 start angles, 2 restart fixes
  std::string progress_text;      // "Stage 1/2", "Stage 2/2" or "Not searching"
  int32_t progress = 0;           // percent
  bool search_button_enabled = false;
  std::string search_button_caption;  // "STOP SEARCH" or "Search track"
  bool record_button_enabled = false;
  bool search_finished_shown = false;  // "Search finished" in place of the progress text
  int32_t pass_count = 0;
};

class imupp_search {
 public:
  // gui: how the pacing thread reaches the GUI thread. clock: seconds (empty: monotonic).
  imupp_search(imupp_window_link& window, imupp_track_display& display, imupp_gui_thread& gui,
               seconds_clock clock = {});
  ~imupp_search();
  imupp_search(const imupp_search&) = delete;
  imupp_search& operator=(const imupp_search&) = delete;

  // One channel per beacon of the recording, in the order the beacons first occur, each
  // with its own samples trimmed, its rests found and its fixes smoothed.
  void prepare_channels(const std::vector<timu_log_item>& recording);

  void start_search(timu_post_processing_channel& channel);
  void start_search_step(timu_post_processing_channel& channel);
  void end_start_search(timu_post_processing_channel& channel);
  void segment_search_step(timu_post_processing_channel& channel);
  void next_restart_fix(timu_post_processing_channel& channel);
  void end_restart_search(timu_post_processing_channel& channel);
  void build_final_track(timu_post_processing_channel& channel);
  void final_track_pass(timu_post_processing_channel& channel);

  // "Search track" / "STOP SEARCH": starts a search over the recording when none runs, else
  // ends every channel's search with a final track.
  void search_stop_button_click(const std::vector<timu_log_item>& recording);
  // The window's 100 ms tick: channels whose start-angle search is done move on to their
  // restart fixes, then the status. recording / samples: the window's recording state.
  imupp_search_status timer_tick(bool recording, int32_t samples);
  imupp_search_status search_status_update(bool recording, int32_t samples);
  // The pacing thread's step (GUI thread).
  void post_processing_step();

  bool busy() const;
  bool thread_running() const { return thread_ != nullptr; }
  timu_process_thread* thread() const { return thread_.get(); }
  int32_t search_stage() const { return search_stage_; }
  bool redraw_needed = false;

  std::vector<std::unique_ptr<timu_post_processing_channel>> channels;

 private:
  double now() const { return clock_ ? clock_() : mono_now(); }
  // The window's thread: made when a channel starts searching, stopped when none searches.
  void ensure_thread();
  void stop_thread_when_idle();
  bool counted(const timu_post_processing_channel& channel);
  void redraw_final_tracks();
  // Keeps the candidate when it beats the best so far (a cost of 0 never does: no fix took
  // part), draws the best track and counts the iteration; true when kept.
  bool keep_if_better(timu_post_processing_channel& channel, double cost, timu_trial& best, const timu_trial& trial,
                      int32_t local_search);
  // searched: the restart fix whose search just ran (-1 none).
  void advance_restart_fix(timu_post_processing_channel& channel, int32_t searched);

  imupp_window_link& window_;
  imupp_track_display& display_;
  imupp_gui_thread& gui_;
  seconds_clock clock_;
  std::unique_ptr<timu_process_thread> thread_;
  // Terminated threads wait here to be joined outside the step that stopped them.
  std::vector<std::unique_ptr<timu_process_thread>> retired_;
  int32_t search_stage_ = 0;
  bool stop_request_ = false;
  bool was_busy_ = false;
  bool search_finished_shown_ = false;
  double last_refresh_ = 0;
  double last_autosave_ = 0;
};

}  // namespace vz
