// The log player: a loaded CSV position log (its samples in file order, the time-sorted
// timeline, the devices it names) and its replay on the map at the pace it was recorded,
// driven by the player window's control frame and play timer. One object per owner (the
// robot statistics window owns the program's); the shared play state lives in the kernel
// below. Everything runs on the GUI thread.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "live/playback/log_samples.h"
#include "live/playback/playback_links.h"

namespace vz {

struct tlog_rovik_statistics {
  int32_t address = 0;
  std::string name;  // "rovik " and the address
  int64_t values[3] = {0, 0, 0};
};

#pragma pack(push, 1)
struct tlog_rovik_upload_item {
  int32_t time;  // ms after the first sample taken
  int16_t time_shift;
  int32_t x, y, z;  // mm
  uint8_t flags;
};
struct tlog_rovik_upload_item_ext {
  uint32_t time;  // low 32 bits of the line's Unix ms
  uint8_t code;
  uint8_t count;
  uint8_t data[256];
};
#pragma pack(pop)
static_assert(sizeof(tlog_rovik_upload_item) == 19);
static_assert(sizeof(tlog_rovik_upload_item_ext) == 262);

// Driving statistics of one device, in hours: the time since the previous statistics
// sample goes to the category of the robot state the device reports (0 inactivity,
// 1 hold-up, 2 movement, 3 charging) and to the total.
struct driving_statistics {
  double total = 0, movement = 0, hold_up = 0, inactivity = 0, charging = 0;
  double start = 0;     // date-time of the range start
  double previous = 0;  // date-time of the previous sample (the start before the first)
  void reset(double start_time);
  void feed(double time, uint8_t robot_state);
};

// Options of the quiet load.
constexpr int32_t kLoadBuildUploadList = 1;
constexpr int32_t kLoadSilent = 2;

// Device-log lines carry at most this many data bytes.
constexpr int32_t kDeviceLogBytes = 256;

class tlog_roviks {
 public:
  explicit tlog_roviks(player_controls* controls = nullptr);
  virtual ~tlog_roviks();
  tlog_roviks(const tlog_roviks&) = delete;
  tlog_roviks& operator=(const tlog_roviks&) = delete;

  // ---- Loading ----
  bool load_log(const std::string& file_name);
  bool load_log_for_search(const std::string& file_name, int32_t options);
  bool load_device_log_records(const std::string& file_name);
  void read_log_line(std::string_view line);
  void build_timeline();
  void open_log();
  void register_device(int32_t address);
  void sort_devices();
  void clear_devices();

  tlog_array& samples() { return samples_; }
  tlog_array& timeline() { return timeline_; }
  tlog_array& numbered_list(int i) { return numbered_[size_t(i & 255)]; }
  const std::vector<tlog_rovik_statistics>& devices() const { return devices_; }
  const std::string& map_file_path() const { return map_file_path_; }
  const std::string& loaded_file_name() const { return loaded_file_; }
  const std::vector<tlog_rovik_upload_item>& upload_list() const { return upload_list_; }
  const std::vector<tlog_rovik_upload_item_ext>& device_log_records() const { return device_log_records_; }
  const tlog_rovik_upload_item_ext& last_device_log_record() const { return last_device_log_; }
  std::string open_folder;
  // An error that ended a read (a file that exists but could not be read); empty otherwise.
  const std::string& read_error() const { return read_error_; }

  // ---- Track extrapolation (a tuning tool of the multi player window) ----
  void extrapolate_track(int32_t mode, bool feedback, bool drawing, const std::vector<double>& params);
  float evaluate_extrapolation(double w1, double w2, double w3, double w4);

  // ---- Playback ----
  virtual void set_playing(bool on);
  virtual void restart();
  virtual void prepare_load() {}
  virtual void play_ended() = 0;
  virtual bool sample_filter(const tlog_item& sample, uint32_t& display_flags) = 0;
  virtual void set_time_range(double, double) {}
  virtual void show_device_statistics(int32_t address, const driving_statistics&) {}
  virtual void fill_device_filter() { device_filter_[0] = -1; }
  virtual void statistics_begin() {}
  virtual void attach(player_controls* controls);

  player_controls* controls() const { return controls_; }
  bool playing() const { return playing_; }
  // The samples the play since its start stepped over, and how many of them went onto the
  // map: a play that draws none of them shows the operator nothing at all.
  int32_t play_stepped() const { return play_stepped_; }
  int32_t play_drawn() const { return play_drawn_; }
  double current_time() const { return current_time_; }
  int64_t current_time_ms() const { return current_time_ms_; }
  int32_t selection_start() const { return selection_start_; }
  int32_t selection_end() const { return selection_end_; }
  int32_t statistics_mode() const { return statistics_mode_; }
  const driving_statistics& statistics_of(int32_t address) const { return statistics_[size_t(address & 255)]; }

  void play_step(player_controls* timer_owner);
  bool redraw_pending() const;
  void request_redraw(bool on);
  void redraw_track();
  void copy_from(const tlog_roviks& other);
  void select_all();
  void show_range(bool seek);
  void show_position_time();
  void show_log_range();
  void set_statistics_mode(int32_t mode);
  void refresh_statistics(bool force);
  void set_selection(int32_t start, int32_t end);
  int32_t clamp_position();
  void go_to_index(int32_t i);
  void draw_sample(const tlog_item& s, bool show_counter, int32_t decimation, bool time_notice);

  // Buttons and the track bar of the control frame.
  void on_play_pause();
  void on_stop_button();
  void on_step_forward();
  void on_step_back();
  void on_to_start();
  void on_to_end();
  void on_track_bar_change();

 protected:
  std::array<int32_t, 257> device_filter_{};

 private:
  void load_lines(const std::string& file_name, bool progress, bool clear_viewer, bool& failed);
  void parse_line(tlog_item& rec);
  void settle_sources();
  void update_selection_times();
  void reset_play_clock();
  int32_t index_closest_to(double when) const;

  // Loading state.
  std::vector<std::string_view> columns_;
  std::vector<std::string_view> shifted_;
  std::string line_copy_;
  tlog_array samples_;
  tlog_array timeline_;
  std::array<tlog_array, 256> numbered_;
  std::array<int32_t, 256> sequence_{};
  std::vector<tlog_rovik_statistics> devices_;
  std::bitset<256> device_set_;
  std::bitset<256> own_fix_addresses_;
  std::string map_file_path_;
  std::string loaded_file_;
  std::string shown_name_;
  std::string read_error_;
  tlog_rovik_upload_item_ext last_device_log_{};
  bool device_log_read_ = false;
  bool feed_log_view_ = false;  // a load for playing: the log view takes the engine lines
  std::vector<tlog_rovik_upload_item> upload_list_;
  std::vector<tlog_rovik_upload_item_ext> device_log_records_;

  // Playback state.
  player_controls* controls_ = nullptr;
  double current_time_ = 0;
  int64_t current_time_ms_ = 0;
  bool range_guard_ = false;
  bool positioning_ = false;
  int32_t selection_start_ = 0, selection_end_ = 0;
  double selection_start_time_ = 0, selection_end_time_ = 0;
  bool playing_ = false;
  int32_t play_stepped_ = 0, play_drawn_ = 0;
  bool stepping_ = false;
  int32_t statistics_mode_ = 0;
  double last_stats_from_ = -1, last_stats_to_ = -1;
  double created_ = 0;  // mono seconds
  std::array<driving_statistics, 256> statistics_{};
  std::array<int32_t, 256> decimation_counter_{};
};

// ---- The kernel's program-wide state ----
// Players playing, or the map drawing from a loaded log.
bool log_player_active();
tlog_roviks* current_log_player();
// A full load starts drawing from the player: the map's device items are removed.
void player_map_begin();
// A player window closed: the map draws from the live data again.
void player_map_end();
// Program start: nothing plays, nothing is drawn from a player; the busy predicate is
// registered.
void log_player_kernel_init();
// The operator selected a device: the current player's statistics are recomputed.
void log_player_device_selected();

// A device the log names but the program has not identified is taken for the kind the
// log shows it as (30 a stationary beacon, 31 a mobile beacon); false without a device.
bool identify_device_from_log(int32_t address, uint8_t type_code);

// A file name from a loaded log, made safe: its base name inside the folder (nothing
// when it has none or names no file there).
std::string file_inside_folder(const std::string& named, const std::string& folder);

}  // namespace vz
