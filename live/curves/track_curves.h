// The track curves: for up to four mobile beacons, the recent history of their positions as
// three time-ordered rings (real fusion frames, ultrasound fixes, restored fusion frames),
// and a pick cursor that freezes the recording and lets the operator step or play through
// the recorded moments. The rings also tell the rest of the program a device's newest frame
// time, whether its stream is live, and an estimate of the device clock now. The loggers
// record; the map, the command files, the modem clock estimate and the radio relay read.
// GUI thread only; no lock.
//
// Every slot could also carry curve states and curve samples per curve channel; nothing in
// the program produces them, so their readers give the empty answers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vz {

struct global_params;

constexpr int kTrackCurveSlots = 4;
constexpr int kTrackFixRingSize = 90000;
constexpr int kTrackCurveChannels = 9;
constexpr int32_t kHeadingAbsent = -32768;

enum track_ring : int32_t { kRingFrames = 0, kRingUsFixes = 1, kRingFilledFrames = 2 };

struct track_fix_record {
  int64_t time = 0;  // device clock, ms
  double x = 0, y = 0, z = 0;
  double vx = 0, vy = 0;             // m/s; 0 for ultrasound fixes
  int32_t heading = kHeadingAbsent;  // tenths of a degree
  int64_t anchor = 0;                // device-clock moment from which the record may be shown
};

// Program-wide values the map window copies from the settings when it paints its overlays;
// until then they hold these defaults.
struct track_curve_params {
  float window_s[6] = {0.18075f, 0.723f, 1.446f, 0.04f, 0.12f, 0.36f};  // channels 0..5
  bool visible_imu[3] = {false, false, false};                         // channels 3..5
  bool visible_vl[3] = {false, false, false};                          // channels 6..8
  int32_t vl_back[3] = {3, 6, 9};
  int32_t vl_forward[3] = {3, 6, 9};
  int32_t vl_grid_ms = 10;
  int32_t vl_law = 2;
  int32_t vl_join_ms = 60;
  int32_t vl_speed_mode = 1;
  int32_t horizon_ms = 0;
  int32_t stale_ms = 500;
  double outlier_radius_m = 0.15;
  int32_t live_timeout_ms = 1000;
  int32_t plan_margin_ms = 25;
  int32_t plan_grid_ms = 12;
  int32_t prediction_mode = 2;
  int32_t body_source = 1;
  int32_t nose_blend_ms = 120;
  double support_order1 = 2.0;
  double support_order2 = 5.0;
};
track_curve_params& track_curve_parameters();
void track_curve_params_copy(const global_params& g);

struct track_curve_pick {
  bool active = false;
  int32_t device = -1;
  int64_t time = 0;
  bool playing = false;  // set by the map window's play cell
  bool end_reached = false;  // the last move to the end landed there; the next one leaves
};
track_curve_pick& track_curve_pick_state();

// ---- Recording ----
// One usable ultrasound fix; arrival_device_time is the device-clock moment of its arrival
// (0 when the fusion time sync is not usable).
void track_curve_record_us_fix(int32_t address, int64_t time, double x, double y, int64_t arrival_device_time,
                               double z);
void track_curve_record_frame(int32_t address, int64_t time, double x, double y, double vx, double vy,
                              int32_t heading, double z);
void track_curve_record_filled_frame(int32_t address, int64_t time, double x, double y, double vx, double vy,
                                     double z);

// ---- Reading ----
int32_t track_curve_fix_count(int32_t address, int32_t ring);
// Record n counted from the oldest; false with a zeroed record when absent.
bool track_curve_get_fix(int32_t address, int32_t ring, int32_t n, track_fix_record& out);
// The first index whose time is not earlier than `time`: store 0 and 1 are the curve sample
// stores (by channel), any other store the fix rings (by ring).
int32_t track_curve_find_time(int32_t address, int32_t store, int32_t channel_or_ring, int64_t time);
int64_t track_curve_newest_fix_ms(int32_t address);
bool track_curve_last_fix(int32_t address, int64_t& device_time, uint64_t& arrival_tick);
int64_t track_curve_frame_age_ms(int32_t address);
bool track_curve_fix_fresh(int32_t address);
// The newest frame of the device heard last, carried forward by the PC tick; true while
// that device is live. The estimate is written also when the answer is false.
bool track_curve_device_clock_now(int64_t& device_ms);
double track_curve_frame_interval(int32_t address);
double track_curve_z_at(int32_t address, int64_t time);
int32_t track_curve_heading_at(int32_t address, int64_t time);
bool track_curve_reached(const track_fix_record& record, int64_t time);
bool track_curve_frame_at_pick(int32_t address, track_fix_record& out, bool& filled);
bool track_curve_nearest_fix(int32_t address, double x, double y, double radius, int64_t& time);
int32_t track_curve_first_device();
int32_t track_curve_device_count();
int32_t track_curve_device_at(int32_t n);
std::string track_curve_channel_name(int32_t channel);
int32_t track_curve_curve_count(int32_t address, int32_t channel);
int32_t track_curve_curve2_count(int32_t address, int32_t channel);
bool track_curve_get_sample(int32_t address, int32_t channel, int32_t n, track_fix_record& out);
bool track_curve_get_sample2(int32_t address, int32_t channel, int32_t n, track_fix_record& out);
// False with the reason: "no rovik", "not a fix curve" or "no fix known yet".
bool track_curve_state_at(int32_t address, int32_t channel, int64_t time, std::string& text);
bool track_curve_polyline(int32_t address, int32_t channel, int64_t time, std::span<double> x, std::span<double> y,
                          std::span<double> t, int32_t& count, double& speed_x, double& speed_y,
                          int64_t& newest_state_time, int32_t& current_index);

// ---- Slots and the pick cursor ----
void track_curve_release(int32_t address);
void track_curve_clear_all();
void track_curve_pick_set(int32_t address, int64_t time);
void track_curve_pick_clear();
void track_curve_pick_step(int32_t ring, int32_t steps);
void track_curve_pick_to_start();
void track_curve_pick_play(int64_t elapsed_ms);
// Play or pause the pick; either clears the end-reached mark.
void track_curve_pick_set_playing(bool on);
// Stops playing; moves the pick to the newest frame unless it was moved there already (the
// end-reached mark) or lies there: then the player ends.
void track_curve_pick_to_end();

}  // namespace vz
